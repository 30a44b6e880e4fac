#pragma once
// Reading PNG files back in tests (stb_image, compiled into each test file that includes this)
// and comparing their pixels.

#include <gmock/gmock.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace testing_support {

struct Rgb {
  int r, g, b;
};
inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// A decoded PNG as RGB pixels; `channels` is how many the file itself has. Empty data when the
// file could not be read.
struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> data;
  Rgb at(int x, int y) const {
    const uint8_t* p = &data[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

inline Image loadPng(const std::filesystem::path& path) {
  Image img;
  uint8_t* pixels = stbi_load(path.c_str(), &img.width, &img.height, &img.channels, 3);
  if (pixels) {
    img.data.assign(pixels, pixels + static_cast<size_t>(img.width) * img.height * 3);
    stbi_image_free(pixels);
  }
  return img;
}

// Each of red, green and blue within `tolerance` of the expected colour's.
MATCHER_P2(NearColor, expected, tolerance, "") {
  return std::abs(arg.r - expected.r) <= tolerance && std::abs(arg.g - expected.g) <= tolerance &&
         std::abs(arg.b - expected.b) <= tolerance;
}

}  // namespace testing_support
