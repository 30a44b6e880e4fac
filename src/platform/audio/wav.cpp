/*
 * Turns WAV bytes into 16-bit PcmData and back. parseWav does the header checking and yields a
 * Layout; decodeWav runs it over a complete buffer and then converts the samples, while
 * readWavInfo may run it over just the start of a file and stops at the Layout, so both judge a
 * file by the same rules. The functions that read files get the size from wavFileSize before they
 * allocate a buffer, and put the file name in front of the parser's messages. Results are handed
 * over only on success, and no state is kept between calls.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Built from single bytes, so neither the host's byte order nor the alignment of `p` matters:
// bytes 34 12 (hex) give 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void set16(uint8_t* p, uint16_t x) {
  p[0] = static_cast<uint8_t>(x & 0xFF);
  p[1] = static_cast<uint8_t>(x >> 8);
}
void set32(uint8_t* p, uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((x >> (8 * i)) & 0xFF);
}

// Clamps before scaling, since a value beyond full scale would not fit in 16 bits: 1.5 becomes
// 32767 and -1.0 becomes -32767, so -32768 is never produced. NaN needs its own test because clamp
// would let it through to lround.
int16_t fromFloat(double x) {
  if (!(x == x)) return 0;  // NaN
  x = std::clamp(x, -1.0, 1.0);
  return static_cast<int16_t>(std::lround(x * 32767.0));
}

// Converts one sample of the given encoding at `p` to 16 bits.
int16_t sampleAt(const uint8_t* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      uint32_t u = le32(p);
      float f;
      // Copying the bits reads them as a float without breaking the aliasing rules.
      std::memcpy(&f, &u, sizeof f);
      return fromFloat(f);
    }
    uint64_t u = static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return fromFloat(d);
  }
  // Wider integers lose their low bytes without rounding. The default case relies on parseWav
  // having let through no integer width but 8, 16, 24 and 32.
  switch (bits) {
    // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
    case 16: return static_cast<int16_t>(le16(p));
    case 24: return static_cast<int16_t>(le16(p + 1));  // the top two of three bytes
    default: return static_cast<int16_t>(le16(p + 2));  // 32: the top two of four bytes
  }
}

}  // namespace

namespace {

// Where the samples of a WAV file are, and how they are encoded.
struct Layout {
  // blockAlign is the bytes of one frame and dataOffset counts from the start of the file;
  // parseWav guarantees that frames * blockAlign bytes from there lie within the file's size.
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t blockAlign = 0, dataOffset = 0, frames = 0;
};

// kMore sets neither the layout nor a message; it asks for another call with more bytes, and can't
// occur when `avail` equals `size`.
enum class Parse { kOk, kError, kMore };

// Walks the chunks of a WAV file of `size` bytes of which the first `avail` are at `data`, and
// checks everything decodeWav needs of it but the sample values: kMore when the headers reach
// past `avail`. The messages are a sentence without the file name.
Parse parseWav(const uint8_t* data, size_t avail, size_t size, Layout& out, std::string& error) {
  if (size > kMaxWavBytes) {
    error = "is larger than " + std::to_string(kMaxWavBytes / (1024 * 1024)) + " MB";
    return Parse::kError;
  }
  if (size >= 12 && avail < 12) return Parse::kMore;
  // The size test comes first, so the comparisons never read past a shorter buffer.
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = "is not a WAV file (no RIFF/WAVE header)";
    return Parse::kError;
  }
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  // Fewer than 8 bytes left can't hold a chunk header, so such a tail is ignored.
  while (pos + 8 <= size) {
    if (pos + 8 > avail) return Parse::kMore;
    const uint8_t* chunk = data + pos;
    const uint32_t chunkSize = le32(chunk + 4);
    const size_t body = pos + 8;
    // Compared by subtraction, which can't wrap because the loop condition keeps body <= size;
    // body + chunkSize could overflow where size_t has 32 bits.
    if (chunkSize > size - body) {
      error = "is truncated: its '" + std::string(reinterpret_cast<const char*>(chunk), 4) + "' chunk claims " +
              std::to_string(chunkSize) + " bytes but only " + std::to_string(size - body) + " remain";
      return Parse::kError;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) {
        error = "has a format chunk of " + std::to_string(chunkSize) + " bytes (at least 16 needed)";
        return Parse::kError;
      }
      // No field beyond byte 40 of the format chunk is read, so a longer one need not be in the
      // buffer completely.
      if (body + std::min<size_t>(chunkSize, 40) > avail) return Parse::kMore;
      const uint8_t* f = data + body;
      format = le16(f);
      channels = le16(f + 2);
      rate = le32(f + 4);
      blockAlign = le16(f + 12);
      bits = le16(f + 14);
      if (format == kFormatExtensible) {
        if (chunkSize < 40) {
          error = "has an extensible format chunk without its sub-format";
          return Parse::kError;
        }
        format = le16(f + 24);  // the first two bytes of the sub-format GUID are the format code
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "has its sample data before the format chunk";
        return Parse::kError;
      }
      const bool intOk = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool floatOk = format == kFormatFloat && (bits == 32 || bits == 64);
      if (!intOk && !floatOk) {
        error = "uses encoding " + std::to_string(format) + " with " + std::to_string(bits) +
                "-bit samples; only uncompressed PCM (8/16/24/32-bit) and float (32/64-bit) are read";
        return Parse::kError;
      }
      if (channels < 1 || channels > 2) {
        error = "has " + std::to_string(channels) + " channels; only mono and stereo are read";
        return Parse::kError;
      }
      if (rate < 1000 || rate > 384000) {
        error = "has a sample rate of " + std::to_string(rate) + " Hz (1000 to 384000 accepted)";
        return Parse::kError;
      }
      const size_t bytesPerSample = bits / 8u;
      // 24-bit stereo needs 3 * 2 = 6 bytes, so samples padded to 4 bytes each are refused.
      // Passing this check also means blockAlign isn't zero, which the division below depends on.
      if (blockAlign != bytesPerSample * channels) {
        error = "has a block size of " + std::to_string(blockAlign) + " bytes where " +
                std::to_string(bytesPerSample * channels) + " are needed";
        return Parse::kError;
      }
      // For example, 10 bytes with a blockAlign of 4 give 2 frames.
      const size_t frames = chunkSize / blockAlign;  // a trailing partial frame is dropped
      if (frames == 0) {
        error = "has no samples";
        return Parse::kError;
      }
      // The first data chunk ends the walk. Its bytes were never touched and may lie past `avail`,
      // which is what lets readWavInfo work from the start of a file.
      out = Layout{format, channels, bits, rate, blockAlign, body, frames};
      return Parse::kOk;
    }
    // A 5-byte chunk whose body is at 20 puts the next header at 26. If the final pad byte is
    // absent, pos ends up one past `size` and the loop simply ends.
    pos = body + chunkSize + (chunkSize & 1u);  // chunks are padded to an even size
  }
  error = haveFormat ? "has no sample data chunk" : "has no format chunk";
  return Parse::kError;
}

// The size of `file`, refusing one too large to read; false with `error` set (naming it).
bool wavFileSize(const std::filesystem::path& file, size_t& size, std::string& error) {
  // The error_code overload reports a missing file through `error` instead of throwing.
  std::error_code ec;
  const auto fileSize = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "can't read " + file.string() + ": " + ec.message();
    return false;
  }
  if (fileSize > kMaxWavBytes) {
    error = file.string() + " is larger than " + std::to_string(kMaxWavBytes / (1024 * 1024)) + " MB";
    return false;
  }
  size = static_cast<size_t>(fileSize);
  return true;
}

}  // namespace

bool decodeWav(const uint8_t* data, size_t size, PcmData& out, std::string& error) {
  Layout l;
  // With the whole file available kMore is impossible, so anything but kOk has set `error`.
  if (parseWav(data, size, size, l, error) != Parse::kOk) return false;
  PcmData pcm;
  pcm.sampleRate = static_cast<int>(l.rate);
  pcm.channels = l.channels;
  pcm.samples.resize(l.frames * l.channels);
  const uint8_t* s = data + l.dataOffset;
  const size_t bytesPerSample = l.bits / 8u;
  // The raw copy is right only where the host stores 16-bit integers low byte first; other hosts
  // go through sampleAt.
  if (l.format == kFormatPcm && l.bits == 16 && std::endian::native == std::endian::little) {
    std::memcpy(pcm.samples.data(), s, pcm.samples.size() * 2);  // already our layout
  } else {
    for (size_t i = 0; i < pcm.samples.size(); ++i, s += bytesPerSample)
      pcm.samples[i] = sampleAt(s, l.format, l.bits);
  }
  out = std::move(pcm);
  return true;
}

bool readWavFile(const std::filesystem::path& file, PcmData& out, std::string& error) {
  size_t size = 0;
  if (!wavFileSize(file, size, error)) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  // A file that has shrunk since its size was taken gives a short read and fails here.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "can't read " + file.string();
    return false;
  }
  std::string why;
  if (!decodeWav(bytes.data(), bytes.size(), out, why)) {
    error = file.string() + " " + why;
    return false;
  }
  return true;
}

bool readWavInfo(const std::filesystem::path& file, WavInfo& out, std::string& error) {
  size_t size = 0;
  if (!wavFileSize(file, size, error)) return false;
  std::ifstream in(file, std::ios::binary);
  // The headers of a usual file are in its first few hundred bytes; one with long chunks before
  // its samples is read whole.
  std::vector<uint8_t> bytes(std::min<size_t>(size, 4096));
  std::string why;
  Layout l;
  // Runs at most twice: on the first 4096 bytes, then on the whole file if parseWav asked for
  // more.
  for (;;) {
    // The rewind matters on the second pass, which reads again from the first byte.
    if (!in || !in.seekg(0) ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      error = "can't read " + file.string();
      return false;
    }
    const Parse p = parseWav(bytes.data(), bytes.size(), size, l, why);
    if (p == Parse::kOk) break;
    if (p == Parse::kError || bytes.size() == size) {
      error = file.string() + " " + why;
      return false;
    }
    bytes.resize(size);
  }
  out = WavInfo{static_cast<int>(l.rate), l.channels, l.frames};
  return true;
}

std::vector<uint8_t> encodeWav(const PcmData& pcm) {
  const uint16_t channels = static_cast<uint16_t>(pcm.channels);
  // Counts whole frames only, so left-over samples of an incomplete frame are not written.
  const size_t count = pcm.frames() * channels;
  const uint32_t dataBytes = static_cast<uint32_t>(count * 2u);
  std::vector<uint8_t> v(44 + static_cast<size_t>(dataBytes));
  uint8_t* h = v.data();
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 100 stereo frames make 400 data bytes, 436
  // here and a 444-byte file.
  set32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  set32(h + 16, 16);
  set16(h + 20, kFormatPcm);
  set16(h + 22, channels);
  set32(h + 24, static_cast<uint32_t>(pcm.sampleRate));
  // Bytes per second: 44100 Hz stereo gives 176400.
  set32(h + 28, static_cast<uint32_t>(pcm.sampleRate) * channels * 2u);
  set16(h + 32, static_cast<uint16_t>(channels * 2u));
  set16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  set32(h + 40, dataBytes);
  // The cast keeps the two's complement bits, so -2 is stored as FE FF.
  for (size_t i = 0; i < count; ++i) set16(h + 44 + 2 * i, static_cast<uint16_t>(pcm.samples[i]));
  return v;
}

bool writeWavFile(const std::filesystem::path& file, const PcmData& pcm, std::string& error) {
  const std::vector<uint8_t> bytes = encodeWav(pcm);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "can't write " + file.string();
    return false;
  }
  return true;
}

}  // namespace engine
