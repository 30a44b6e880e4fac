#pragma once
/// Which of SDL's video and audio drivers to try, chosen from the session's environment rather
/// than by trying each: a driver tried with nothing behind it can print its library's errors
/// (the Wayland client's "XDG_RUNTIME_DIR is invalid", a page of ALSA lines) before the game
/// says anything. SDL_VIDEODRIVER and SDL_AUDIODRIVER, when set, are left to SDL.

#include <filesystem>
#include <string>

namespace engine {

/// What the choice depends on; `probeSessionDrivers()` reads it off this machine.
struct SessionDrivers {
  bool x11 = false;       ///< DISPLAY is set
  bool wayland = false;   ///< WAYLAND_DISPLAY is set
  bool pulse = false;     ///< a PulseAudio server (PULSE_SERVER, or its socket in the runtime folder)
  bool pipewire = false;  ///< a PipeWire server's socket in the runtime folder
  bool soundCard = false; ///< an ALSA playback or capture device under /dev/snd
};

SessionDrivers probeSessionDrivers();

/// The video drivers to try, as SDL_HINT_VIDEODRIVER takes them ("x11,wayland"; X11 first, as
/// SDL itself prefers it); empty when there is no display.
std::string videoDriversFor(const SessionDrivers& s);

/// The audio drivers to try, in SDL's own order (PulseAudio, ALSA, PipeWire); empty when there
/// is neither a sound server nor a sound card.
std::string audioDriversFor(const SessionDrivers& s);

/// Before SDL starts its video (or audio) part: unless SDL_VIDEODRIVER (SDL_AUDIODRIVER) is set,
/// points SDL at the drivers of `videoDriversFor` (`audioDriversFor`) for this machine; false,
/// with the reason in `error`, when there are none. The browser build has one of each: true.
bool selectVideoDrivers(std::string& error);
bool selectAudioDrivers(std::string& error);

/// Whether a folder such as /dev/snd holds an ALSA PCM device (pcmC<card>D<device>[pc]).
bool hasSoundCard(const std::filesystem::path& sndDir);

}  // namespace engine
