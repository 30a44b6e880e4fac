#pragma once
// Reading PNG files back in tests and in the scenario runner (stb_image, compiled into each file
// that includes this).

#include <cstdint>
#include <filesystem>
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

}  // namespace testing_support
