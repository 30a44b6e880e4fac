// The engine demo as a player sees it: the real program, a script, and the screenshot.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "png_support.h"

#include "program_support.h"

namespace fs = std::filesystem;

TEST(DemoScene, ScreenshotShowsTheCupTheGrownBodyInItsZoneAndTheControls) {
  testing_support::ProgramRuns work("demo");
  const fs::path png = work.dir() / "demo.png";
  const auto events = nlohmann::ordered_json::parse(R"([{"t": 0.2, "click": "DropButton"},
    {"t": 0.5, "pointer": "down", "x": 0.62, "y": 0.93}, {"t": 0.6, "pointer": "move", "x": 0.9, "y": 0.93},
    {"t": 0.7, "pointer": "up"}])");
  const auto r = work.play({"--scene", "Demo", "--frames", "72", "--screenshot", png.string()}, events);
  ASSERT_EQ(r.program.status, 0) << r.program.output;

  const testing_support::Image img = testing_support::loadPng(png);
  ASSERT_FALSE(img.data.empty());
  EXPECT_EQ(img.width, 540);
  EXPECT_EQ(img.height, 960);
  EXPECT_EQ(img.channels, 3);  // 24-bit RGB
  using testing_support::NearColor;
  using testing_support::Rgb;
  EXPECT_THAT(img.at(500, 300), NearColor(Rgb{0x1d, 0x23, 0x33}, 6));  // camera background
  EXPECT_THAT(img.at(203, 720), NearColor(Rgb{0xe8, 0xec, 0xf5}, 6));  // the cup's left wall
  EXPECT_THAT(img.at(60, 890), NearColor(Rgb{0xf2, 0xb3, 0x3d}, 6));   // the drop button
  EXPECT_THAT(img.at(270, 921), NearColor(Rgb{0x3a, 0x41, 0x60}, 6));  // the floor
  const Rgb zone = img.at(97, 350);                                    // the zone, tinted while the body is inside
  EXPECT_GT(zone.g, zone.r + 30) << zone.r << "," << zone.g << "," << zone.b;
  EXPECT_THAT(img.at(480, 892), NearColor(Rgb{0xff, 0xff, 0xff}, 6));  // the handle, dragged to the right end
}
