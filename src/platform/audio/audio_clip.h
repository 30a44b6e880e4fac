#pragma once
/// @file
/// AudioClip: one loaded sound, by name.

#include <string>
#include <utility>

#include "platform/audio/wav.h"

namespace engine {

/// A sound loaded into memory: its name, its samples and its length.
///
/// Clips are made and owned by the Audio service (Audio::clip(), Audio::addClip()) and live
/// until it is destroyed; a `const AudioClip*` from it stays valid that long. Immutable.
class AudioClip {
 public:
  AudioClip(std::string name, PcmData pcm) : name_(std::move(name)), pcm_(std::move(pcm)) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  /// The name it was loaded under (the file name without ".wav").
  const std::string& name() const { return name_; }
  /// Length in seconds at normal pitch.
  double length() const { return pcm_.seconds(); }
  /// Frames per second of the stored samples, Hz.
  int sampleRate() const { return pcm_.sampleRate; }
  /// 1 (mono) or 2 (stereo).
  int channels() const { return pcm_.channels; }
  /// Number of sample frames (one value per channel each).
  size_t frames() const { return pcm_.frames(); }
  /// The samples, 16-bit, interleaved by channel.
  const PcmData& pcm() const { return pcm_; }

 private:
  std::string name_;
  PcmData pcm_;
};

}  // namespace engine
