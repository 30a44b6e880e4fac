/*
 * Ties one scene object to at most one voice of the Audio service. The clip name is resolved to a
 * clip in awake() or, after that, in setClip(); play() starts that clip and keeps the voice's id,
 * which the other calls use to stop, query or adjust it. Enabling may start playback and disabling
 * stops it. Loaded fields are checked against the ranges the setters limit to, but are refused
 * rather than clamped.
 */
#include "platform/audio/audio_source.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_source.h"

namespace engine {

// Logs a missing service once per source. Callers that merely stop or query fetch the service
// directly and stay quiet.
Audio* AudioSource::audio() {
  Audio* a = engine().get<Audio>();
  if (!a && !warnedNoService_) {
    warnedNoService_ = true;
    Log::error("AudioSource on '" + gameObject().name() + "': the engine has no Audio service; it stays silent");
  }
  return a;
}

void AudioSource::resolveClip() {
  clip_ = nullptr;
  if (clipName_.empty()) return;
  Audio* a = audio();
  if (!a) return;
  std::string error;
  // Passing `error` keeps the service from logging the failure itself, so it appears once, with
  // the object's name.
  clip_ = a->clip(clipName_, &error);
  if (!clip_) Log::error("AudioSource on '" + gameObject().name() + "': " + error);
}

void AudioSource::awake() {
  // From here on setClip() looks a new name up at once; before, it only stores it.
  awake_ = true;
  resolveClip();
}

void AudioSource::onEnable() {
  if (playOnAwake_) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    Log::warning("AudioSource on '" + gameObject().name() + "': play() on a disabled source does nothing");
    return;
  }
  if (!clip_) return;  // the missing clip was logged when it was looked up
  Audio* a = audio();
  if (!a) return;
  // Playing again restarts the sound instead of layering it; an id that is 0 or already over is
  // ignored.
  a->stop(voice_);
  voice_ = a->play(*clip_, volume_, loop_, pitch_);
}

void AudioSource::stop() {
  if (voice_ == 0) return;
  if (Audio* a = engine().get<Audio>()) a->stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  if (voice_ == 0) return false;
  const Audio* a = engine().get<Audio>();
  return a && a->isPlaying(voice_);
}

double AudioSource::time() const {
  if (voice_ == 0) return 0.0;
  const Audio* a = engine().get<Audio>();
  return a ? a->position(voice_) : 0.0;
}

void AudioSource::setClip(std::string name) {
  // Setting the same name leaves a playing voice running; a different one stops it and does not
  // start the new clip.
  if (name == clipName_) return;
  stop();
  clipName_ = std::move(name);
  if (awake_) resolveClip();
}

void AudioSource::setVolume(float volume) {
  // Kept for later plays as well as applied to the current voice.
  volume_ = Audio::limitVolume(volume);
  if (voice_ != 0)
    if (Audio* a = engine().get<Audio>()) a->setVolume(voice_, volume_);
}

void AudioSource::setPitch(float pitch) {
  // Takes effect at the next play(); a voice already running keeps the pitch it started with.
  pitch_ = Audio::limitPitch(pitch);
}

void registerAudioComponents() {
  // Builds a range-checked setter for a float member; the bounds are inclusive, so volume accepts
  // both 0 and 1.
  auto number = [](const char* field, float lo, float hi, float AudioSource::*member) {
    return [=](AudioSource& s, const Json& j, LoadContext& ctx) {
      if (!j.is_number()) return ctx.fail(std::string("expected a number, got ") + jsonTypeName(j));
      const double v = j.get<double>();
      // Written as a negated "in range" so that NaN, which fails both comparisons, is refused too.
      if (!(v >= lo && v <= hi))
        return ctx.fail(std::string(field) + " must be from " + Json(lo).dump() + " to " + Json(hi).dump() +
                        ", got " + j.dump());
      s.*member = static_cast<float>(v);
    };
  };
  ComponentRegistry::global()
      .add<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clipName_,
             [](AudioSource& s, const Json& j, LoadContext& ctx) {
               if (!j.is_string()) return ctx.fail("expected the name of a clip, got " + jsonTypeName(j));
               std::string name = j.get<std::string>();
               // An empty name is allowed and means no clip; resolveClip() then returns without
               // logging.
               if (!name.empty() && !isPlainName(name))
                 return ctx.fail("clip \"" + name + "\" is not a plain name (a file in assets/audio, without .wav)");
               s.clipName_ = std::move(name);
             },
             "Name of the clip, a file in assets/audio without .wav")
      .field("volume", &AudioSource::volume_, number("volume", 0.0f, 1.0f, &AudioSource::volume_), "Linear gain, 0 to 1")
      .field("loop", &AudioSource::loop_, "Repeat the clip until stopped")
      .field("playOnAwake", &AudioSource::playOnAwake_, "Play from the start each time the source is enabled")
      .field("pitch", &AudioSource::pitch_, number("pitch", Audio::kMinPitch, Audio::kMaxPitch, &AudioSource::pitch_),
             "Playback speed and pitch factor (1 = as recorded), within the audio system's limits")
      .method("Play", &AudioSource::play)
      .method("Stop", &AudioSource::stop);
}

}  // namespace engine
