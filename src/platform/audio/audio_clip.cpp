/*
 * Holds a sound either as samples in memory or as a file measured up front and decoded on demand.
 * Both constructors fix rate, channels and frame count, so length is known before any decoding;
 * pcm() then fills the sample buffer once.
 */
#include "platform/audio/audio_clip.h"

#include <system_error>

#include "platform/audio/ogg.h"
#include "platform/log/log.h"

namespace engine {

// The fields declared before pcm_ are initialized first, so rate, channels and frame count are
// read before `pcm` is moved from. Keep that declaration order.
AudioClip::AudioClip(std::string name, PcmData pcm)
    : name_(std::move(name)),
      sampleRate_(pcm.sampleRate),
      channels_(pcm.channels),
      frames_(pcm.frames()),
      pcm_(std::move(pcm)),
      loaded_(true) {}

AudioClip::AudioClip(std::string name, std::filesystem::path file, const WavInfo& info, bool later)
    : name_(std::move(name)),
      sampleRate_(info.sampleRate),
      channels_(info.channels),
      frames_(info.frames),
      file_(std::move(file)),
      loaded_(false),
      later_(later) {
  pcm_.sampleRate = sampleRate_;
  pcm_.channels = channels_;
}

bool AudioClip::arrived() const {
  std::error_code ec;
  return !later_ || loaded_ || std::filesystem::exists(file_, ec);
}

const PcmData& AudioClip::pcm() const {
  if (loaded_) return pcm_;
  if (!arrived()) return pcm_;  // empty until the file is there
  // Set before reading, so a failed read is final too: later calls return the empty buffer without
  // retrying.
  loaded_ = true;
  PcmData read;
  std::string error;
  const bool ok = file_.extension() == ".ogg" ? readOggFile(file_, read, error) : readWavFile(file_, read, error);
  if (!ok) {
    Log::error("audio clip '" + name_ + "': " + error + "; it plays silently");
  } else if (read.sampleRate != sampleRate_ || read.channels != channels_ || read.frames() != frames_) {
    Log::error("audio clip '" + name_ + "': " + file_.string() + " changed since it was loaded; it plays silently");
  } else {
    pcm_ = std::move(read);
  }
  return pcm_;
}

}  // namespace engine
