#pragma once
/// @file
/// The Audio service: loads clips by name and plays voices, on the sound device (SDL_mixer) in
/// the window build or silently headless. Game code plays sounds through AudioSource components;
/// this service is what they talk to.
///
/// Clock: a voice plays for its clip's length (divided by its pitch) of the engine's unscaled
/// frame clock (GameTime::realTime()), then reports not playing — like a sound card, which does
/// not slow down with the clock speed factor. Headless and in tests the frame clock is the fixed
/// frame time, so the silent backend's state repeats exactly run after run. Both backends keep
/// the same state; the device backend also ends a voice early if the device stopped it.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/scene/system.h"

namespace engine {

class AudioBackend;
class GameTime;

/// How the Audio service starts. The defaults are silent, with no clip folder: only clips added
/// in code exist (installPlatform() passes the game's assets/audio).
struct AudioConfig {
  /// Folder holding the clips as NAME.wav; empty: only clips added in code exist. Clips whose
  /// files arrive while the game runs are listed in its "later.json" (see Audio::clip()).
  std::filesystem::path clipDirectory;
  /// True: open the sound device through SDL_mixer (falling back to silent, with a log line,
  /// when it can't be opened). False: silent, no device touched.
  bool useDevice = false;
  /// Device sample rate, Hz. Each clip is converted to it (16-bit stereo) once per pitch, when
  /// first played at that pitch.
  int deviceRate = 44100;
  /// Device buffer, in frames (1024 at 44.1 kHz is about 23 ms of latency).
  int bufferFrames = 1024;
  /// Voices mixed at once at start; more are added when all are busy, up to maxVoices.
  int voices = 32;
  /// Most voices at once; a play beyond that is kept in the state but not heard.
  int maxVoices = 256;
};

/// Identifies one playback started by Audio::play(); 0 is "none". A finished or stopped voice's
/// id never comes back to life.
using VoiceId = uint64_t;

/// One playback started by Audio::play(), as the run report lists it.
struct PlayRecord {
  std::string clip;      ///< the clip's name
  double startedAt = 0;  ///< Audio::clockSeconds() when it started
  double endedAt = -1;   ///< when it ended or was stopped; -1 while it plays
};

/// Engine service and system (engine.emplace<Audio>(engine.time(), config)). Owned by the
/// Engine, added after the user interface so it is the last system of the frame; it must outlive
/// every AudioSource, which the engine guarantees by unloading the scene before its services.
/// Single-threaded, like the rest of the engine.
class Audio final : public EngineSystem {
 public:
  /// `time` is the engine's clock (it must outlive this service).
  explicit Audio(const GameTime& time, AudioConfig config = {});
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Whether sound reaches a device (false for the silent backend, or after a fallback).
  bool hasDevice() const;
  /// "sdl_mixer" or "silent".
  const char* backendName() const;

  // --- Clips ---

  /// The clip `name`: loaded from <clipDirectory>/NAME.wav on first use, then cached. A name
  /// that is not a plain name, a missing file or a file that is not a readable WAV gives
  /// nullptr; the reason goes into `error` when given, otherwise to Log::error. Failures are
  /// remembered too: the file is not read again.
  /// With no NAME.wav, a clip listed in <clipDirectory>/later.json is made from what the list
  /// says of it: {"NAME": {"file": "NAME.ogg", "rate": HZ, "channels": 1 or 2, "frames": N}}.
  /// It has its length at once and plays silently until its file is there (clipArrived()).
  const AudioClip* clip(std::string_view name, std::string* error = nullptr);
  /// The file of a clip listed in later.json has arrived: its samples are read, and the voices
  /// playing it silently are heard from where they are.
  void clipArrived(std::string_view name);
  /// Adds a clip built in code (tools, tests). Refused (nullptr, Log::error) when the name is
  /// taken or the data is empty or malformed.
  const AudioClip* addClip(std::string name, PcmData pcm);
  /// Adds a clip of `seconds` of silence at 8 kHz mono (tests of timing).
  const AudioClip* addSilentClip(std::string name, double seconds);

  // --- Voices (used by AudioSource) ---

  /// Starts `clip` from its beginning. `volume` is a linear gain, limited to 0..1; `pitch` is a
  /// playback-rate factor, limited to 0.5..2. Returns the new voice.
  VoiceId play(const AudioClip& clip, float volume, bool loop, float pitch = 1.0f);
  /// Stops a voice at once; an id that is over or 0 is ignored.
  void stop(VoiceId voice);
  /// Whether the voice is still playing now.
  bool isPlaying(VoiceId voice) const;
  /// Position in the clip, in seconds of the clip (0 when not playing).
  double position(VoiceId voice) const;
  /// Changes a playing voice's volume (limited to 0..1).
  void setVolume(VoiceId voice, float volume);
  /// Voices playing now.
  size_t playingCount() const;
  /// Stops every voice.
  void stopAll();

  /// The clock voices run on, in seconds (the engine's unscaled frame clock).
  double clockSeconds() const;

  /// The playbacks of this run, oldest first: what was actually started, with or without a
  /// device (the proof of which clips play, in tests and the run report). Keeps the last
  /// kHistoryLimit; older ones are dropped.
  const std::deque<PlayRecord>& history() const { return history_; }
  static constexpr size_t kHistoryLimit = 4096;

  /// Lowest and highest pitch a voice plays at.
  static constexpr float kMinPitch = 0.5f, kMaxPitch = 2.0f;
  /// A volume limited to 0..1 (NaN counts as 0), as voices and sources keep it.
  static float limitVolume(float v) { return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
  /// A pitch limited to kMinPitch..kMaxPitch (NaN counts as 1).
  static float limitPitch(float p) { return p == p ? std::clamp(p, kMinPitch, kMaxPitch) : 1.0f; }

  /// Once a frame: frees the voices that have finished.
  void afterUpdate() override;

 private:
  struct Voice {
    uint32_t generation = 1;
    bool live = false;
    const AudioClip* clip = nullptr;
    float volume = 1, pitch = 1;
    bool loop = false;
    double startedAt = 0;
    int backendVoice = -1;
    uint64_t record = 0;  // sequence number of its PlayRecord
  };
  const Voice* find(VoiceId id) const;
  const AudioClip* laterClip(std::string_view name, std::string& why);
  bool finished(const Voice& v) const;
  void release(Voice& v);

  const GameTime& time_;
  AudioConfig config_;
  std::unique_ptr<AudioBackend> backend_;
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
  std::map<std::string, std::string, std::less<>> failures_;  // name → why it could not load
  std::unique_ptr<nlohmann::json> later_;  // later.json, once read (null when there is none)
  std::vector<Voice> voices_;
  std::vector<uint32_t> freeVoices_;
  std::deque<PlayRecord> history_;
  uint64_t historyEnd_ = 0;  // sequence number after the newest record
};

}  // namespace engine
