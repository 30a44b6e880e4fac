#pragma once
/// @file
/// Layout helpers of the user interface: HorizontalLayout lays the active children of its
/// object out in one centred row, so a row of buttons stays centred when one of them is switched
/// off; GridLayout places an object's children in cells, in pages of a fixed number of rows
/// laid side by side; PageView shows one page of such a grid at a time and slides between pages.

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

class Button;
class Text;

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

/// On a UI object: lays out its children (those with a RectTransform) in a grid of cells, in
/// child order, left to right and top to bottom. With `rowsPerPage` > 0 the cells fill pages of
/// `columns` × `rowsPerPage`; page k lies `pageStride` reference units to the right of page 0.
///
/// Each page's block of columns is centred in the object's rectangle and starts at its top
/// edge. A laid-out child gets top-centre anchors, a centred pivot, `cellSize` as its size and
/// its cell's anchored position; its local position still adds to that, so position tweens and
/// shakes on a child keep working. The layout runs every lateUpdate (children added or removed
/// during the frame are placed before it is drawn) and on layoutNow().
class GridLayout : public Component {
 public:
  glm::vec2 cellSize{160.0f, 160.0f};  ///< "cellSize": reference units
  glm::vec2 spacing{24.0f, 24.0f};     ///< "spacing": reference units between cells (x, y)
  int columns = 5;                     ///< "columns": at least 1
  int rowsPerPage = 0;                 ///< "rowsPerPage": rows of a page; 0 = one page of every row
  float pageStride = 1080.0f;          ///< "pageStride": reference units from one page to the next

  /// Children per page (columns × rowsPerPage), or every child when rowsPerPage is 0.
  int perPage() const;
  /// Pages the current children fill; at least 1.
  int pageCount() const;
  /// The page that child position `index` (from 0) falls on.
  int pageOf(int index) const;
  /// Places the children now.
  void layoutNow();

  void lateUpdate() override { layoutNow(); }
};

/// On a UI object that holds a GridLayout's object (`content`): shows one page of the grid at a
/// time by moving the content one `pageStride` per page, sliding there in `slideTime` seconds.
/// The optional previous / next buttons are made non-interactable at the first / last page and
/// hidden (with the page label) while there is only one page; the page label reads "2 / 3".
/// Pages are counted from 0. The content should be a full view wide (pageStride 1080), so that
/// the other pages lie outside the view: nothing off the view is drawn or hit.
class PageView : public Component {
 public:
  Ref<SceneObject> content;    ///< "content": the object with the GridLayout (required)
  Ref<Button> previousButton;  ///< "previousButton": optional
  Ref<Button> nextButton;      ///< "nextButton": optional
  Ref<Text> pageLabel;         ///< "pageLabel": optional
  float slideTime = 0.3f;      ///< "slideTime": seconds of game clock; 0 jumps

  /// The page shown (or being slid to).
  int currentPage() const { return page_; }
  int pageCount() const;
  /// Slides to `page`, clamped to the pages there are.
  void ShowPage(int page);
  /// Shows `page` at once, without sliding (the first page a screen opens on).
  void ShowPageAtOnce(int page);
  void NextPage() { ShowPage(page_ + 1); }
  void PreviousPage() { ShowPage(page_ - 1); }

  void start() override;
  void update() override;

 private:
  GridLayout* grid() const;
  void place(float offset);
  void refreshControls();

  int page_ = 0;
  float from_ = 0, to_ = 0, shown_ = 0;  // content offsets (reference units)
  float elapsed_ = 0;
};

/// Registers GridLayout and PageView for scene files (part of registerUiComponents()).
void registerLayoutComponents();

}  // namespace engine
