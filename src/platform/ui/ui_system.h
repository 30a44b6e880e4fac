#pragma once
/// @file
/// The user-interface system: pointer dispatch (raycast, press, release, click, enter, exit,
/// drag) at the start of each frame, and drawing of the canvases over the world.
///
/// Order. Drawing walks the enabled canvases on active objects in increasing sortingOrder
/// (ties in creation order) and, under each, the objects depth first in child order (parents
/// before children); every enabled Graphic with a RectTransform is drawn. The pointer hits the
/// raycast target drawn last under it (later sibling, deeper child, higher canvas); a point
/// outside the view (in the letterbox bars) hits nothing. Only
/// canvases without a Canvas ancestor are walked; a nested canvas is part of its parent's tree.
///
/// Dispatch. Input calls dispatchPointer() right after its backend is polled, before the game
/// clock advances. For each change of the primary button in the frame, in order:
///  - down on a raycast target: onPointerDown() to the handlers found from the hit (on the hit
///    object, or its nearest ancestor that has any), remembering the click and drag handlers
///    found from it;
///  - down elsewhere: the press is converted to world coordinates with the main camera and the
///    first collider Physics2D::collidersAtPoint() returns there (triggers included; the one
///    that joined the physics world last) gets onPointerDownOnCollider() on every enabled
///    component of its object. Nothing happens without a main camera or a Physics2D;
///  - up: onPointerUp() to the handlers found from the press target, then onPointerClick() when
///    the click handler found from the release target is the one found at the press.
/// Then a press that has moved 20 reference units from where it went down (or at all, for a
/// drag handler that drags at once) begins a drag (onBeginDrag(), then onDrag() every frame
/// the pointer moves), and the hovered element is updated: onPointerExit() to the objects the
/// pointer left, onPointerEnter() to those it entered (the hit object and its ancestors count
/// as one chain). Finally
/// Input::setPointerOverUI() is set from a raycast at the pointer; a press that went down on a
/// raycast target or into an open window keeps it true until the press is lifted (its frame
/// included), so a click that closes a window on the frame it went down in, or a finger that
/// slides off a button, never reaches the world. Only the primary pointer
/// (the mouse or the first finger) talks to the user interface.
///
/// Modal windows (modal.h). Open windows are drawn after all other UI, in the order they were
/// opened. While one is open, the raycast sees only targets inside the top window, a press
/// that hits none of them reaches neither the UI nor the world, and the pointer counts as over
/// the UI everywhere. After the pointer, a back key (Escape) that went down in the frame is
/// handed to dispatchBack().

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/input.h"
#include "platform/scene/handle.h"
#include "platform/scene/system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace engine {

class Engine;
class DrawContext;
class Screen;

/// Engine system; added after the renderer so the UI is drawn on top. Owned by the Engine.
/// On construction it installs itself as the pointer dispatcher of the engine's Input (if any).
class UISystem final : public EngineSystem, public PointerDispatcher {
 public:
  /// `engine` must outlive this system (it owns it).
  explicit UISystem(Engine& engine);
  ~UISystem() override;

  /// Where render() gets its drawing surface, or nullptr to skip drawing. Without a provider
  /// it is the engine's DrawContext service (the renderer's).
  void setDrawContextProvider(std::function<DrawContext*()> provider) { drawContext_ = std::move(provider); }

  /// One graphic to draw: where (window pixels) and at what scale (pixels per reference unit).
  struct DrawItem {
    Graphic* graphic;
    PixelRect rect;
    float scale;        ///< pixels per reference unit along the smaller scaled axis
    float cornerScale;  ///< the same along the larger one: corners of a bar squeezed to a sliver stay round
  };
  /// Every graphic that would be drawn now, in drawing order, with its rectangle.
  std::vector<DrawItem> drawItems() const;

  /// The topmost raycast target under a window pixel, or nullptr. While a modal window is open,
  /// only targets inside the top one count.
  Graphic* raycast(glm::vec2 pixel) const;
  /// Centre (window pixels) of the first active object named `name` (creation order) that has
  /// a RectTransform under a canvas; nothing when there is none.
  std::optional<glm::vec2> centerOf(std::string_view name) const;

  /// Draws every canvas through `dc` (render() does this with the provider's context).
  void draw(DrawContext& dc) const;

  void dispatchPointer(Input& input) override;
  void render() override;
  void sceneUnloading(Scene& scene) override;

 private:
  void press(const PrimaryTransition& t);
  void release(const PrimaryTransition& t);
  void drag(glm::vec2 at, int pointerId);
  void hover(SceneObject* hit, glm::vec2 at, int pointerId);
  void pressWorld(glm::vec2 pixel);
  const Screen& screen() const;

  Engine& engine_;
  std::function<DrawContext*()> drawContext_;

  // The press in progress.
  bool pressing_ = false;
  Ref<SceneObject> pressHit_;     // the raycast target that was pressed
  Ref<SceneObject> clickObject_;  // where the click handler was found at the press
  Ref<SceneObject> dragObject_;   // where the drag handler was found when the drag began
  glm::vec2 pressAt_{0.0f};
  glm::vec2 lastDragAt_{0.0f};
  bool dragging_ = false;
  bool pressTaken_ = false;  // the last press went to the interface (an element or a window)
  // The hovered chain: the hit object and its ancestors, deepest first.
  std::vector<Ref<SceneObject>> hovered_;
};

/// Adds the UI system to `engine` (call it after the renderer is added, so the UI is drawn on
/// top) and lets a scripted input backend find click targets by name through it.
UISystem& installUi(Engine& engine);

/// Registers Canvas, RectTransform, Image, Text, Button, Slider, GridLayout and PageView (and
/// the enums they use) for scene files. Safe to call more than once.
void registerUiComponents();

}  // namespace engine
