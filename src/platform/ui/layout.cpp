#include "platform/ui/layout.h"

#include <vector>

#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace engine {

void HorizontalLayout::layout() {
  std::vector<RectTransform*> row;
  for (SceneObject* child : transform().children())
    if (child->activeSelf())
      if (RectTransform* rt = child->getComponent<RectTransform>()) row.push_back(rt);
  float width = row.empty() ? 0 : spacing * static_cast<float>(row.size() - 1);
  for (const RectTransform* rt : row) width += rt->sizeDelta.x;
  float x = -width / 2;
  for (RectTransform* rt : row) {
    rt->anchoredPosition.x = x + rt->sizeDelta.x / 2;
    x += rt->sizeDelta.x + spacing;
  }
}

}  // namespace engine
