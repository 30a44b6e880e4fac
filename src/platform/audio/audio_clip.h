#pragma once
/// @file
/// AudioClip: one loaded sound, by name.

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/audio/wav.h"

namespace engine {

/// A sound: its name, its samples and its length.
///
/// Clips are made and owned by the Audio service (Audio::clip(), Audio::addClip()) and live
/// until it is destroyed; a `const AudioClip*` from it stays valid that long. Immutable to its
/// users. A clip of a file is checked and measured from the file's headers when it is made; its
/// samples are read on the first pcm(), which only a sound device asks for, so a run without
/// one never decodes a song.
class AudioClip {
 public:
  /// A clip of samples in memory.
  AudioClip(std::string name, PcmData pcm);
  /// A clip of a WAV file that readWavInfo() accepted as `info`, or of an Ogg Vorbis file
  /// (".ogg") said to hold that. A `later` clip's file may arrive after the clip is made (the
  /// web page fetches its songs once the game runs): until it exists the clip has its length
  /// but no samples, and pcm() looks again on each call.
  AudioClip(std::string name, std::filesystem::path file, const WavInfo& info, bool later = false);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  /// The name it was loaded under (the file name without ".wav").
  const std::string& name() const { return name_; }
  /// Length in seconds at normal pitch.
  double length() const { return static_cast<double>(frames_) / sampleRate_; }
  /// Frames per second of the stored samples, Hz.
  int sampleRate() const { return sampleRate_; }
  /// 1 (mono) or 2 (stereo).
  int channels() const { return channels_; }
  /// Number of sample frames (one value per channel each).
  size_t frames() const { return frames_; }
  /// The samples, 16-bit, interleaved by channel: read from the file on the first call. If the
  /// file can no longer be read as it was when the clip was made, that is logged once and the
  /// samples are empty (the clip plays silently).
  const PcmData& pcm() const;
  /// False while a `later` clip's file has not arrived.
  bool arrived() const;

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  size_t frames_;
  std::filesystem::path file_;  // empty once the samples are in pcm_
  mutable PcmData pcm_;
  mutable bool loaded_;
  bool later_ = false;
};

}  // namespace engine
