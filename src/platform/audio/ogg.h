#pragma once
/// @file
/// Ogg Vorbis reading for the audio clips (the web build ships its songs compressed).
/// Pure functions: no engine, no device, no logging.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/audio/wav.h"

namespace engine {

/// Decodes a whole Ogg Vorbis stream held in memory to 16-bit samples (mono or stereo).
/// Returns false with `error` set (a sentence without the file name) when the data is not a
/// stream of one or two channels this decoder reads; `out` is then untouched.
bool decodeOgg(const uint8_t* data, size_t size, PcmData& out, std::string& error);

/// Reads and decodes an Ogg Vorbis file. Returns false with `error` set (naming the file) when
/// it can't be read or decoded.
bool readOggFile(const std::filesystem::path& file, PcmData& out, std::string& error);

}  // namespace engine
