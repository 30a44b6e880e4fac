/*
 * Gives each default-constructed ImagePixels a fresh id.
 */
#include "platform/render/draw_context.h"

namespace engine {

namespace {
uint64_t nextImageId() {
  static uint64_t n = 0;
  // Increments first, so ids start at 1.
  return ++n;
}
}  // namespace

ImagePixels::ImagePixels() : id_(nextImageId()) {}

}  // namespace engine
