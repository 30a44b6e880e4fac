#pragma once
/// @file
/// AudioSource: the component that plays a sound in a scene.
///
/// Scene files (type "AudioSource"):
///   "clip"        text   name of a clip in assets/audio (without ".wav"); "" for none
///   "volume"      number linear gain, 0 (silent) to 1 (full); default 1
///   "loop"        bool   start again at the end instead of stopping; default false
///   "playOnAwake" bool   play from the start each time the source is enabled; default false
///   "pitch"       number playback-rate factor, 0.5 to 2; default 1 (also shortens or lengthens it)
/// Authored events may call "AudioSource.Play" and "AudioSource.Stop".

#include <string>

#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace engine {

/// Plays one clip at a time through the engine's Audio service.
///
/// The clip is looked up by name when the source wakes up (and on every setClip() after that);
/// a clip that can't be loaded is logged with Log::error, naming the object, and the source
/// then stays silent: play() does nothing. Playback stops when the source is disabled, its
/// object deactivated or destroyed. Not copyable; owned by its scene object.
class AudioSource final : public Component {
 public:
  AudioSource() = default;

  /// Plays the clip from its beginning; restarts it if it is playing. Does nothing (with a
  /// warning) while the source is disabled or not yet awake, or when it has no usable clip.
  void play();
  /// Stops playback; nothing happens when it is not playing.
  void stop();
  /// True from play() until the clip ends (never, when looping) or stop().
  bool isPlaying() const;

  /// The clip's name as set ("" for none), even if it could not be loaded.
  const std::string& clip() const { return clipName_; }
  /// Puts another clip on the source. A different clip stops the current playback; the same
  /// name changes nothing. Looked up at once when the source is awake (error logged if missing).
  void setClip(std::string name);
  /// The loaded clip, or nullptr (none set, not found, not yet awake).
  const AudioClip* clipData() const { return clip_; }
  /// Length of the clip in seconds at normal pitch; 0 without a loaded clip.
  double length() const { return clip_ ? clip_->length() : 0.0; }
  /// Playback position in seconds of the clip; 0 when not playing.
  double time() const;

  /// Linear gain, 0 (silent) to 1 (full).
  float volume() const { return volume_; }
  /// Linear gain, limited to 0..1 (NaN counts as 0). Applies at once to a playing sound.
  void setVolume(float volume);
  /// Whether play() repeats the clip until stop().
  bool loop() const { return loop_; }
  /// Takes effect at the next play().
  void setLoop(bool loop) { loop_ = loop; }
  /// Whether the source plays from the start each time it is enabled.
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool play) { playOnAwake_ = play; }
  /// Playback-rate factor (2 = twice as fast and an octave higher).
  float pitch() const { return pitch_; }
  /// Playback-rate factor, limited to 0.5..2; takes effect at the next play().
  void setPitch(float pitch);

  /// Engine calls. awake(): looks the clip up. onEnable(): plays when playOnAwake.
  /// onDisable() (also before destruction): stops.
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend void registerAudioComponents();
  Audio* audio();
  void resolveClip();

  std::string clipName_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool playOnAwake_ = false;
  float pitch_ = 1.0f;

  const AudioClip* clip_ = nullptr;  // owned by the Audio service
  VoiceId voice_ = 0;
  bool awake_ = false;
  bool warnedNoService_ = false;
};

/// Registers AudioSource for scene files. Called by registerPlatformComponents().
void registerAudioComponents();

}  // namespace engine
