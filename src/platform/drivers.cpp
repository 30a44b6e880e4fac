/*
 * Works out which SDL video and audio drivers suit the current session and hands them to SDL as a
 * hint. A probe of environment variables, sockets and device nodes fills a SessionDrivers, which
 * is turned into a comma-separated list. The select functions must run before SDL starts the
 * matching subsystem, as the hint is read then. Under Emscripten they leave SDL's own choice alone
 * and succeed.
 */
#include "platform/drivers.h"

#include <cstdlib>
#include <system_error>

#include <SDL.h>

namespace engine {
namespace {

// A variable set to an empty string counts as unset.
bool isSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// With an error code, a path that cannot be examined counts as absent instead of throwing.
bool pathExists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

// No leading comma for the first entry: "" and "x11" give "x11", then "wayland" gives
// "x11,wayland".
std::string join(std::string a, const char* b) { return a.empty() ? b : a + "," + b; }

}  // namespace

// ALSA names its PCM nodes like pcmC0D0p, so other entries such as "timer" do not count as a card.
// A missing directory sets `ec` and yields false.
bool hasSoundCard(const std::filesystem::path& sndDir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(sndDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("pcmC", 0) == 0) return true;
  }
  return false;
}

SessionDrivers probeSessionDrivers() {
  SessionDrivers s;
  s.x11 = isSet("DISPLAY");
  s.wayland = isSet("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path run = runtime && *runtime ? runtime : "";
  const char* pulseRuntime = std::getenv("PULSE_RUNTIME_PATH");
  s.pulse = isSet("PULSE_SERVER") || (pulseRuntime && *pulseRuntime && pathExists(std::filesystem::path(pulseRuntime) / "native")) ||
            (!run.empty() && pathExists(run / "pulse" / "native")) || pathExists("/run/pulse/native");
  s.pipewire = isSet("PIPEWIRE_REMOTE") || (!run.empty() && pathExists(run / "pipewire-0"));
  s.soundCard = hasSoundCard("/dev/snd");
  return s;
}

// SDL tries the names from left to right, so X11 goes first when both displays are set.
std::string videoDriversFor(const SessionDrivers& s) {
  std::string drivers;
  if (s.x11) drivers = join(drivers, "x11");
  if (s.wayland) drivers = join(drivers, "wayland");
  return drivers;
}

std::string audioDriversFor(const SessionDrivers& s) {
  std::string drivers;
  if (s.pulse) drivers = join(drivers, "pulseaudio");
  if (s.soundCard) drivers = join(drivers, "alsa");
  if (s.pipewire) drivers = join(drivers, "pipewire");
  return drivers;
}

bool selectVideoDrivers(std::string& error) {
#ifndef __EMSCRIPTEN__
  // A driver named by the user is kept without probing.
  if (isSet("SDL_VIDEODRIVER")) return true;
  const std::string drivers = videoDriversFor(probeSessionDrivers());
  if (drivers.empty()) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // Above the environment's priority: an empty SDL_VIDEODRIVER would otherwise win.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
#else
  (void)error;
#endif
  return true;
}

bool selectAudioDrivers(std::string& error) {
#ifndef __EMSCRIPTEN__
  if (isSet("SDL_AUDIODRIVER")) return true;
  const std::string drivers = audioDriversFor(probeSessionDrivers());
  // An empty list fails here, before any hint is set.
  if (drivers.empty()) {
    error = "no sound server and no sound card found";
    return false;
  }
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
#else
  (void)error;
#endif
  return true;
}

}  // namespace engine
