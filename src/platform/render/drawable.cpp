#include "platform/render/drawable.h"

#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

namespace engine {

void Drawable::onEnable() {
  if (Renderer* r = engine().get<Renderer>()) r->addDrawable(*this);
  onEnabled();
}

void Drawable::onDisable() {
  visible_ = false;
  if (Renderer* r = engine().get<Renderer>()) r->removeDrawable(*this);
  onDisabled();
}

}  // namespace engine
