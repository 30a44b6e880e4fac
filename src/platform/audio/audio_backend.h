#pragma once
/// @file
/// The output side of the Audio service: where playing voices are heard. Used by Audio only;
/// game code never sees a backend. Two exist: silent (no device, in audio.cpp) and SDL_mixer
/// (sdl_mixer_backend.cpp).

#include <memory>
#include <string>

namespace engine {

class AudioClip;
struct AudioConfig;

/// One output. Voices are small integers the backend hands out; the Audio service owns the
/// state of each voice (clip, start time, loop) and tells the backend what to do.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// "silent" or "sdl_mixer".
  virtual const char* name() const = 0;
  /// Starts `clip` from its beginning at `volume` (0..1) and `pitch` (playback-rate factor,
  /// already limited by the caller), `from` seconds into it (a looping voice goes on from its
  /// beginning). Returns the voice (>= 0), or -1 if it can't be heard.
  virtual int start(const AudioClip& clip, float volume, bool loop, float pitch, double from = 0) = 0;
  /// Silences a voice at once.
  virtual void stop(int voice) = 0;
  virtual void setVolume(int voice, float volume) = 0;
  /// True once the device has stopped the voice by itself.
  virtual bool ended(int voice) const = 0;
  /// The voice is over for the Audio service; the backend may reuse its resources (letting the
  /// last few milliseconds already queued play out).
  virtual void release(int voice) = 0;
};

/// Opens the sound device through SDL_mixer. Returns nullptr with `error` set when there is no
/// usable device (no driver, device busy, already open in this process).
std::unique_ptr<AudioBackend> openSdlMixerBackend(const AudioConfig& config, std::string& error);

}  // namespace engine
