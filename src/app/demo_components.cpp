/*
 * Shows a live count of the bodies in an area and drops copies of a template. The counter redraws
 * from one number at its start and after each enter or exit, and the dropper keeps a running count
 * that picks the next sideways offset. Both are registered by name with the fields and methods
 * that data outside the code may use.
 */
#include "app/demo_components.h"

#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/registration.h"

namespace cupful::app {

void DemoTriggerCounter::refresh() {
  // A counter without a label still tints its sprite, and one without a sprite still writes its
  // text.
  if (engine::TextMesh* t = label.get()) t->setText(prefix + std::to_string(inside_));
  if (auto* sprite = getComponent<engine::SpriteRenderer>()) sprite->setColor(inside_ > 0 ? fullColor : emptyColor);
}

void DemoDropper::Drop() {
  engine::SceneObject* copy = engine().instantiate(body.name);
  if (!copy) return;
  const float offsets[] = {0.0f, -0.35f, 0.35f, -0.15f, 0.15f};
  glm::vec3 p = transform().position();
  // Drops 0 to 4 shift by 0, -0.35, 0.35, -0.15 and 0.15, then drop 5 starts again at 0. The count
  // moves only after a copy was made.
  p.x += offsets[drops_++ % 5];
  copy->transform().setPosition(p);
  copy->transform().setLocalScale(glm::vec3(size, size, 1));
}

void registerDemoComponents() {
  auto& r = engine::ComponentRegistry::global();
  r.add<DemoTriggerCounter>("DemoTriggerCounter")
      .field("label", &DemoTriggerCounter::label, "Text that shows the count")
      .field("prefix", &DemoTriggerCounter::prefix, "Words written before the count")
      .field("emptyColor", &DemoTriggerCounter::emptyColor, "Sprite tint while nothing is inside")
      .field("fullColor", &DemoTriggerCounter::fullColor, "Sprite tint while anything is inside");
  r.add<DemoDropper>("DemoDropper")
      .field("body", &DemoDropper::body, "Template copied by Drop()")
      .field("size", &DemoDropper::size, "Scale of each copy")
      .method("Drop", &DemoDropper::Drop)
      .method("SetSize", &DemoDropper::SetSize);
}

}  // namespace cupful::app
