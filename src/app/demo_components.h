#pragma once
/// @file
/// Two small components used only by the engine's Demo scene: a trigger area that counts the
/// bodies inside it, and a dropper that makes copies of a template at its position.

#include "platform/math/color.h"
#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class TextMesh;
class SpriteRenderer;
}  // namespace engine

namespace cupful::app {

/// On a trigger: counts the bodies inside, writes the count into `label` and tints the
/// object's sprite `fullColor` while anything is inside.
class DemoTriggerCounter : public engine::Component {
 public:
  engine::Ref<engine::TextMesh> label;
  std::string prefix = "inside: ";
  engine::Color emptyColor = engine::Color(1, 1, 1, 0.15f);
  engine::Color fullColor = engine::Color(0.3f, 0.9f, 0.5f, 0.35f);

  void start() override { refresh(); }
  void onTriggerEnter(engine::Collider&) override {
    ++inside_;
    refresh();
  }
  void onTriggerExit(engine::Collider&) override {
    --inside_;
    refresh();
  }
  int inside() const { return inside_; }

 private:
  void refresh();
  int inside_ = 0;
};

/// Makes a copy of `body` at its own position (plus a small sideways offset each time), scaled
/// by `size`. `Drop()` and `SetSize(float)` are for buttons and sliders.
class DemoDropper : public engine::Component {
 public:
  engine::TemplateRef body;
  float size = 0.5f;

  void Drop();
  void SetSize(float s) { size = s; }

 private:
  int drops_ = 0;
};

void registerDemoComponents();

}  // namespace cupful::app
