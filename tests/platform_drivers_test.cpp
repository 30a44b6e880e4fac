/*
 * Checks which driver names follow from what a session offers, and when a folder of sound devices
 * counts as holding a sound card. The first test runs a table of flag sets through both list
 * builders; the second grows one scratch folder step by step, so its checks hold only in that
 * order.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/drivers.h"

namespace fs = std::filesystem;
using engine::SessionDrivers;

TEST(PlatformDrivers, TheDriversTriedAreThoseTheSessionHas) {
  struct Case {
    SessionDrivers s;
    const char* video;
    const char* audio;
  };
  // Fields: x11, wayland, pulse, pipewire, soundCard.
  const Case cases[] = {
      {{false, false, false, false, false}, "", ""},
      {{true, false, false, false, false}, "x11", ""},
      {{false, true, false, false, false}, "wayland", ""},
      {{true, true, false, false, false}, "x11,wayland", ""},
      {{false, false, false, false, true}, "", "alsa"},
      {{false, false, true, false, true}, "", "pulseaudio,alsa"},
      {{false, false, false, true, false}, "", "pipewire"},
      {{false, false, true, true, true}, "", "pulseaudio,alsa,pipewire"},
  };
  // Whole strings are compared, so order counts too: pulse, pipewire and a card together must give
  // pulseaudio, then alsa, then pipewire.
  for (const Case& c : cases) {
    EXPECT_EQ(engine::videoDriversFor(c.s), c.video) << c.video << " / " << c.audio;
    EXPECT_EQ(engine::audioDriversFor(c.s), c.audio) << c.video << " / " << c.audio;
  }
}

TEST(PlatformDrivers, ASoundCardIsAPcmDeviceNotJustAControlOrTimer) {
  const fs::path snd = fs::temp_directory_path() / ("cupful-snd-" + std::to_string(::getpid()));
  fs::remove_all(snd);
  EXPECT_FALSE(engine::hasSoundCard(snd));  // no folder at all (a container, a server)
  fs::create_directories(snd);
  std::ofstream(snd / "controlC0");
  std::ofstream(snd / "timer");
  std::ofstream(snd / "seq");
  EXPECT_FALSE(engine::hasSoundCard(snd));
  // The only entry added since the last check, so it alone must turn the answer to true.
  std::ofstream(snd / "pcmC0D0p");
  EXPECT_TRUE(engine::hasSoundCard(snd));
  fs::remove_all(snd);
}
