// The engine demo as a player sees it: the real program, a script, and the screenshot.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "png_support.h"

#include "program_support.h"

namespace fs = std::filesystem;

TEST(DemoScene, ScreenshotShowsTheCupTheGrownBodyInItsZoneAndTheControls) {
  fs::path dir = fs::temp_directory_path() / ("cupful-demo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "script.json") << R"({"events": [{"t": 0.2, "click": "DropButton"},
    {"t": 0.5, "pointer": "down", "x": 0.62, "y": 0.93}, {"t": 0.6, "pointer": "move", "x": 0.9, "y": 0.93},
    {"t": 0.7, "pointer": "up"}]})";
  const fs::path png = dir / "demo.png";
  auto r = testing_support::runCupful("--headless --scene Demo --frames 72 --data-dir " + (dir / "data").string() +
                                      " --script " + (dir / "script.json").string() + " --screenshot " + png.string());
  ASSERT_EQ(r.status, 0) << r.output;

  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info(png.string().c_str(), &w, &h, &channels));
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_EQ(channels, 3);  // 24-bit RGB
  unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
  ASSERT_NE(px, nullptr);
  auto at = [&](int x, int y) {
    const unsigned char* p = px + (y * w + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[i] - want[i]) > 6) return false;
    return true;
  };
  EXPECT_TRUE(near(at(500, 300), {0x1d, 0x23, 0x33}));  // camera background
  EXPECT_TRUE(near(at(203, 720), {0xe8, 0xec, 0xf5}));  // the cup's left wall
  EXPECT_TRUE(near(at(60, 890), {0xf2, 0xb3, 0x3d}));   // the drop button
  EXPECT_TRUE(near(at(270, 921), {0x3a, 0x41, 0x60}));  // the floor
  auto zone = at(97, 350);                              // the zone, tinted while the body is inside
  EXPECT_GT(zone[1], zone[0] + 30) << zone[0] << "," << zone[1] << "," << zone[2];
  auto slider = at(480, 892);                           // the handle, dragged to the right end
  EXPECT_TRUE(near(slider, {0xff, 0xff, 0xff})) << slider[0] << "," << slider[1] << "," << slider[2];
  stbi_image_free(px);
  fs::remove_all(dir);
}
