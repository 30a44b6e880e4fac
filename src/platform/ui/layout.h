#pragma once
/// @file
/// HorizontalLayout: lays the active children of its object out in one centred row, so a row
/// of buttons stays centred when one of them is switched off.

#include "platform/scene/component.h"

namespace engine {

/// After every frame's updates, sets the x of each active child's RectTransform
/// (anchoredPosition, pivot taken as centred) so that the children sit side by side, in child
/// order, `spacing` apart, the row centred on its object. Widths are the children's sizeDelta.x
/// (their anchors are expected to meet); y is left alone. Scene-file name "HorizontalLayout".
class HorizontalLayout final : public Component {
 public:
  /// "spacing": reference units between neighbours.
  float spacing = 40;

  /// Lays the row out now (also done on enable and after each frame's updates).
  void layout();
  void onEnable() override { layout(); }
  void lateUpdate() override { layout(); }
};

}  // namespace engine
