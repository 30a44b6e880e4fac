/*
 * Holds a clip's format and length from construction, and for a file clip puts off reading the
 * samples until pcm() is first called.
 */
#include "platform/audio/audio_clip.h"

#include "platform/log/log.h"

namespace engine {

// Members initialise in declaration order, so the format and frame count are read before pcm is
// moved from.
AudioClip::AudioClip(std::string name, PcmData pcm)
    : name_(std::move(name)),
      sampleRate_(pcm.sampleRate),
      channels_(pcm.channels),
      frames_(pcm.frames()),
      pcm_(std::move(pcm)),
      loaded_(true) {}

AudioClip::AudioClip(std::string name, std::filesystem::path file, const WavInfo& info)
    : name_(std::move(name)),
      sampleRate_(info.sampleRate),
      channels_(info.channels),
      frames_(info.frames),
      file_(std::move(file)),
      loaded_(false) {
  pcm_.sampleRate = sampleRate_;
  pcm_.channels = channels_;
}

const PcmData& AudioClip::pcm() const {
  if (loaded_) return pcm_;
  // Set before reading, so a failed read is not retried and later calls return the same empty
  // samples.
  loaded_ = true;
  PcmData read;
  std::string error;
  if (!readWavFile(file_, read, error)) {
    Log::error("audio clip '" + name_ + "': " + error + "; it plays silently");
  } else if (read.sampleRate != sampleRate_ || read.channels != channels_ || read.frames() != frames_) {
    Log::error("audio clip '" + name_ + "': " + file_.string() + " changed since it was loaded; it plays silently");
  } else {
    pcm_ = std::move(read);
  }
  return pcm_;
}

}  // namespace engine
