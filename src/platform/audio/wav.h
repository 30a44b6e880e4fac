#pragma once
/// @file
/// WAV (RIFF/WAVE) reading and writing for the audio clips.
///
/// Reading accepts uncompressed PCM (8-, 16-, 24- and 32-bit integer, 32- and 64-bit float, also
/// in the "extensible" header), mono or stereo, 1 kHz to 384 kHz, and converts the samples to
/// 16-bit. Anything else — another encoding, a truncated or inconsistent file, no samples — is
/// refused with a message saying what is wrong. Writing produces 16-bit PCM.
/// Pure functions: no engine, no device, no logging.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

/// Decoded sound: 16-bit samples, interleaved by channel (left, right, left, … for stereo).
struct PcmData {
  int sampleRate = 44100;        ///< frames per second, Hz
  int channels = 1;              ///< 1 (mono) or 2 (stereo)
  std::vector<int16_t> samples;  ///< frames × channels values

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  /// Duration in seconds.
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

/// Largest WAV file the reader accepts (bytes); larger files are refused, not truncated.
inline constexpr size_t kMaxWavBytes = 256u * 1024u * 1024u;

/// Decodes a whole WAV file held in memory. Returns false with `error` set (a sentence without
/// the file name) when the data is not a WAV file this reader accepts; `out` is then untouched.
bool decodeWav(const uint8_t* data, size_t size, PcmData& out, std::string& error);

/// Reads and decodes a WAV file. Returns false with `error` set (naming the file) when it can't
/// be read or decoded.
bool readWavFile(const std::filesystem::path& file, PcmData& out, std::string& error);

/// What a WAV file holds, but its samples.
struct WavInfo {
  int sampleRate = 44100;  ///< frames per second, Hz
  int channels = 1;        ///< 1 (mono) or 2 (stereo)
  size_t frames = 0;       ///< sample frames the file holds
};

/// Reads only the headers of a WAV file (its first few kilobytes) and checks it as readWavFile
/// does, with the same messages: a file this accepts, readWavFile decodes, to `frames` frames.
bool readWavInfo(const std::filesystem::path& file, WavInfo& out, std::string& error);

/// Encodes `pcm` as a 16-bit PCM WAV file (44-byte header, then the samples).
std::vector<uint8_t> encodeWav(const PcmData& pcm);

/// Writes `pcm` to `file` as 16-bit PCM WAV. Returns false with `error` set on failure.
bool writeWavFile(const std::filesystem::path& file, const PcmData& pcm, std::string& error);

}  // namespace engine
