#pragma once
/// @file
/// Small builders for the services' own dialogs (rating prompt, advertisement overlay), which
/// are made in code rather than read from scene files. Internal to src/platform/sdk.

#include <string>

#include <glm/glm.hpp>

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine::overlay_ui {

/// Adds a RectTransform to `o` with the given anchors, size and position (reference units).
inline RectTransform& rect(SceneObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size, glm::vec2 at) {
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.sizeDelta = size;
  r.anchoredPosition = at;
  return r;
}

/// A centred-anchor label under `parent`.
inline Text& label(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text, float fontSize,
                   bool bold, glm::vec2 size, glm::vec2 at) {
  SceneObject& o = scene.createObject(name, &parent);
  rect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, size, at);
  auto& t = o.addComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.bold = bold;
  return t;
}

/// A centred-anchor image under `parent`.
inline Image& image(Scene& scene, SceneObject& parent, const std::string& name, ImageShape shape, Color color,
                    glm::vec2 size, glm::vec2 at, float cornerRadius = 24) {
  SceneObject& o = scene.createObject(name, &parent);
  rect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, size, at);
  auto& i = o.addComponent<Image>();
  i.shape = shape;
  i.color = color;
  i.cornerRadius = cornerRadius;
  return i;
}

}  // namespace engine::overlay_ui
