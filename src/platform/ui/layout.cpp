/*
 * Positions interface children in a centred row or in pages of grid cells, and slides between
 * those pages. The two layouts recompute every position from the child list in each lateUpdate(),
 * so they keep no state that could go stale. PageView asks the grid for its page count and stride
 * and moves the whole content object sideways, while the grid places cells relative to that
 * object. ShowPage() sets the slide's ends and update() advances it.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/registration.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/ease.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine {

// ---------------------------------------------------------------- HorizontalLayout

void HorizontalLayout::layout() {
  // Collected first because the total width must be known before anything is placed. Widths 100
  // and 200 with spacing 40 make 340, so the row starts at -170 and the centres land at -120 and
  // 70.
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

// ---------------------------------------------------------------- GridLayout

int GridLayout::perPage() const {
  const int cols = std::max(1, columns);
  if (rowsPerPage > 0) return cols * rowsPerPage;
  // At least 1 even without children, since pageCount() and pageOf() divide by it.
  return std::max(1, static_cast<int>(transform().childCount()));
}

int GridLayout::pageCount() const {
  const int n = static_cast<int>(transform().childCount());
  // Rounds up: 13 children at 10 per page give (13 + 9) / 10 = 2 pages.
  return n == 0 ? 1 : (n + perPage() - 1) / perPage();
}

int GridLayout::pageOf(int index) const { return std::max(0, index) / perPage(); }

void GridLayout::layoutNow() {
  const int cols = std::max(1, columns);
  const int per = perPage();
  const float blockWidth = cols * cellSize.x + (cols - 1) * spacing.x;
  int i = 0;
  for (SceneObject* child : transform().children()) {
    // Counted before the RectTransform check, so a child without one still uses up a cell.
    // Inactive children do too, which keeps positions in step with childCount() and pageOf().
    const int index = i++;
    RectTransform* rt = child->getComponent<RectTransform>();
    if (!rt) continue;
    const int page = index / per, inPage = index % per;
    const int row = inPage / cols, col = inPage % cols;
    rt->anchorMin = rt->anchorMax = {0.5f, 1.0f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = cellSize;
    // With the default sizes and two rows per page, index 16 is page 1, row 1, column 1: x = 1080
    // - 448 + 80 + 184 = 896 and y = -(80 + 184) = -264.
    rt->anchoredPosition = {page * pageStride - blockWidth / 2 + cellSize.x / 2 + col * (cellSize.x + spacing.x),
                            -(cellSize.y / 2 + row * (cellSize.y + spacing.y))};
  }
}

// ---------------------------------------------------------------- PageView

GridLayout* PageView::grid() const {
  SceneObject* o = content.get();
  return o ? o->getComponent<GridLayout>() : nullptr;
}

int PageView::pageCount() const {
  const GridLayout* g = grid();
  return g ? g->pageCount() : 1;
}

void PageView::start() {
  if (!grid())
    Log::warning("PageView on '" + gameObject().name() + "': its content has no GridLayout; it shows one page");
  ShowPageAtOnce(page_);
}

void PageView::ShowPage(int page) {
  page_ = std::clamp(page, 0, pageCount() - 1);
  const GridLayout* g = grid();
  // Starts from the offset now shown, so a page change in mid-slide carries on without a jump.
  from_ = shown_;
  to_ = g ? -page_ * g->pageStride : 0.0f;
  elapsed_ = 0;
  if (slideTime <= 0) place(to_);
  refreshControls();
}

void PageView::ShowPageAtOnce(int page) {
  ShowPage(page);
  // Makes shown_ equal to_, so update() finds no slide left to run.
  place(to_);
}

void PageView::update() {
  // The grid may have lost children since the page was chosen: keep to the pages it has.
  if (page_ > pageCount() - 1) ShowPage(page_);
  refreshControls();
  // The exact comparison is enough because the last step below places to_ itself, not an
  // interpolated value.
  if (shown_ == to_) return;
  elapsed_ += engine().time().deltaTime();
  const float t = slideTime > 0 ? std::min(1.0f, elapsed_ / slideTime) : 1.0f;
  place(t >= 1 ? to_ : from_ + (to_ - from_) * evaluateEase(Ease::OutCubic, t));
}

void PageView::place(float offset) {
  // Recorded even without content, so a slide still comes to its end.
  shown_ = offset;
  if (SceneObject* o = content.get()) {
    glm::vec3 p = o->transform().localPosition();
    p.x = offset;
    o->transform().setLocalPosition(p);
  }
}

void PageView::refreshControls() {
  // Runs on each ShowPage() and update(), so the controls follow a changing child count. It also
  // overwrites whatever other code set on the buttons' `interactable`.
  const int count = pageCount();
  const bool several = count > 1;
  auto set = [&](Button* b, bool interactable) {
    if (!b) return;
    b->gameObject().setActive(several);
    b->setInteractable(interactable);
  };
  set(previousButton.get(), page_ > 0);
  set(nextButton.get(), page_ < count - 1);
  if (Text* label = pageLabel.get()) {
    label->gameObject().setActive(several);
    label->text = std::to_string(page_ + 1) + " / " + std::to_string(count);
  }
}

// The strings are the names scene files use, so renaming a member must leave its string alone.
void registerLayoutComponents() {
  ComponentRegistry& r = ComponentRegistry::global();
  r.add<GridLayout>("GridLayout")
      .field("cellSize", &GridLayout::cellSize, "Size of each cell, reference units")
      .field("spacing", &GridLayout::spacing, "Reference units between cells (x, y)")
      .field("columns", &GridLayout::columns, "Cells in a row, at least 1")
      .field("rowsPerPage", &GridLayout::rowsPerPage, "Rows of a page; 0 makes one page of every row")
      .field("pageStride", &GridLayout::pageStride, "Reference units from one page's left edge to the next");
  r.add<PageView>("PageView")
      .field("content", &PageView::content, "The object with the GridLayout, moved one pageStride per page")
      .field("previousButton", &PageView::previousButton, "Optional button, not interactable on the first page")
      .field("nextButton", &PageView::nextButton, "Optional button, not interactable on the last page")
      .field("pageLabel", &PageView::pageLabel, "Optional text showing \"page / pages\"")
      .field("slideTime", &PageView::slideTime, "Seconds of game clock a page change slides; 0 jumps")
      .method("NextPage", &PageView::NextPage)
      .method("PreviousPage", &PageView::PreviousPage)
      .method("ShowPage", &PageView::ShowPage);
}

}  // namespace engine
