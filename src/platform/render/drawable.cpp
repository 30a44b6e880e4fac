/*
 * Signs a drawable in and out of the renderer around its subclass hooks, and answers visibility
 * from a stored flag.
 */
#include "platform/render/drawable.h"

#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

namespace engine {

void Drawable::onEnable() {
  if (Renderer* r = engine().get<Renderer>()) r->addDrawable(*this);
  onEnabled();
}

bool Drawable::isVisible() const {
  // Outside the renderer there is nothing to bring up to date, so the stored flag stands.
  if (inRenderer_)
    if (Renderer* r = engine().get<Renderer>()) r->refreshVisibility();
  return visible_;
}

void Drawable::boundsChanged() {
  if (!inRenderer_) return;
  if (Renderer* r = engine().get<Renderer>()) r->drawableChanged(*this);
}

void Drawable::onDisable() {
  if (Renderer* r = engine().get<Renderer>()) r->removeDrawable(*this);  // counts it out of its object's view
  visible_ = false;
  onDisabled();
}

}  // namespace engine
