/*
 * Turns Ogg Vorbis data into the PcmData that clips hold. The file reader loads all bytes into
 * memory and passes them to the memory decoder, which writes to the caller's output only after its
 * checks pass.
 */
#include "platform/audio/ogg.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// The decoder is a single file; its own warnings are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace engine {

bool decodeOgg(const uint8_t* data, size_t size, PcmData& out, std::string& error) {
  if (size > kMaxWavBytes) {
    error = "the file is larger than the reader accepts";
    return false;
  }
  int channels = 0, rate = 0;
  short* samples = nullptr;
  // The decoder allocates `samples` with malloc and returns frames per channel, or a negative
  // number on failure. The buffer is ours, so each return below frees it first; free() accepts
  // null.
  const int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &samples);
  if (frames < 0 || !samples) {
    free(samples);
    error = "not an Ogg Vorbis stream the decoder reads";
    return false;
  }
  if (channels < 1 || channels > 2 || rate < 1000 || rate > 384000 || frames == 0) {
    free(samples);
    error = "an Ogg Vorbis stream needs 1 or 2 channels, a rate of 1000 to 384000 Hz and samples";
    return false;
  }
  out.sampleRate = rate;
  out.channels = channels;
  // One value per channel in each frame: 1000 stereo frames copy 2000 samples. Widening both
  // factors first keeps the product out of int arithmetic.
  out.samples.assign(samples, samples + static_cast<size_t>(frames) * static_cast<size_t>(channels));
  free(samples);
  return true;
}

bool readOggFile(const std::filesystem::path& file, PcmData& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "can't open " + file.string();
    return false;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!decodeOgg(bytes.data(), bytes.size(), out, error)) {
    // The decoder knows no file name, so it is put in front here.
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

}  // namespace engine
