/*
 * Draws the UI and turns pointer input into handler calls. Both rest on drawItems(), which
 * flattens the canvas trees into one list in drawing order: draw() runs it forwards and raycast()
 * searches it backwards, so what is seen on top is hit first. dispatchPointer() handles button
 * changes, then dragging, then hover, then the over-UI flag and the back key. A press stores its
 * targets in handles, from which drag() and release() work. The list is rebuilt on each call, so
 * changes made by a handler count at the next raycast.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/input/scripted_input.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/modal.h"
#include "platform/ui/ui_internal.h"

namespace engine {

namespace {

// A press must move this far (reference units) from where it went down to begin a drag.
constexpr float kDragThreshold = 20.0f;

// The nearest object from `from` up its parent chain with an enabled component implementing H.
template <class H>
SceneObject* handlerObject(SceneObject* from) {
  // Returns the object, not the component, because send() then reaches every enabled H on it. A
  // press on a child graphic without the interface climbs to the parent that has it.
  for (SceneObject* o = from; o; o = o->transform().parent())
    for (const auto& c : o->components())
      if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
  return nullptr;
}

// Calls `f` on every enabled H of `o`. The list is taken first, so a handler may add, disable
// or destroy components without harm; components disabled meanwhile are skipped.
template <class H, class F>
void send(SceneObject* o, F&& f) {
  // Null is allowed, so callers can pass the result of handlerObject() or an emptied handle
  // straight in.
  if (!o) return;
  std::vector<Ref<Component>> targets;
  for (const auto& c : o->components())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
  for (const Ref<Component>& r : targets)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) f(*dynamic_cast<H*>(c));
}

// An open modal window met on the walk: drawn after everything else, in the order opened.
struct Deferred {
  const SceneObject* object;
  ui_detail::Frame parent;
  std::uint64_t order;
};

// Walks an object and its descendants in drawing order, carrying the layout frame down. Open
// modal windows below `o` (not `o` itself) are set aside in `deferred`.
void collect(const SceneObject& o, const ui_detail::Frame& parent, const Screen& screen, float k,
             std::vector<UISystem::DrawItem>& out, std::vector<Deferred>& deferred, bool root = false) {
  // activeSelf() is enough here: the walk comes down only through active parents, and drawItems()
  // checks activeInHierarchy() for the canvases it starts from.
  if (!o.activeSelf()) return;
  const ui_detail::Index& index = ui_detail::Index::global();
  const ui_detail::Node* node = index.node(&o);
  // The window's whole subtree is put off with it. `root` is true when a window set aside is
  // walked at last; without it the window would be deferred again without end.
  if (!root && node && !node->windows.empty())
    if (const ModalWindow* m = node->windows.front(); m->isActiveAndEnabled()) {
      deferred.push_back({&o, parent, m->openedOrder()});
      return;
    }
  ui_detail::Frame frame = parent;
  // An object with neither canvas nor rectangle hands its parent's frame on unchanged.
  if (node && node->canvas) frame = ui_detail::Frame{};
  else if (node && node->rect) frame = ui_detail::childFrame(*node->rect, parent);
  if (node && node->rect && !node->graphics.empty()) {
    const glm::vec2 a = frame.origin, b = frame.origin + frame.scale * frame.size;
    const PixelRect rect = toPixels(UIRect{glm::min(a, b), glm::max(a, b)}, screen);
    // Mirrored axes count by their size. With k = 0.5 and a frame scale of (0.1, 1), scale is 0.05
    // and cornerScale 0.5.
    const glm::vec2 scale = glm::abs(frame.scale);
    for (Graphic* g : node->graphics)
      if (g->isActiveAndEnabled())
        out.push_back({g, rect, k * std::min(scale.x, scale.y), k * std::max(scale.x, scale.y)});
  }
  for (const SceneObject* child : o.transform().children()) collect(*child, frame, screen, k, out, deferred);
}

bool isInside(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->transform().parent())
    if (o == ancestor) return true;
  return false;
}

// Ancestor canvases count even when disabled. collect() reaches a nested canvas from its ancestor,
// so starting there as well would list its graphics twice.
bool hasCanvasAncestor(const SceneObject& o) {
  const ui_detail::Index& index = ui_detail::Index::global();
  for (const SceneObject* p = o.transform().parent(); p; p = p->transform().parent())
    if (const ui_detail::Node* n = index.node(p); n && n->canvas) return true;
  return false;
}

}  // namespace

UISystem::UISystem(Engine& engine) : engine_(engine) {
  if (Input* input = engine_.get<Input>()) input->setDispatcher(this);
  else Log::warning("UI: no Input service when the UI system was added; the UI gets no pointer");
}

UISystem::~UISystem() {
  // A dispatcher installed since then is left in place.
  if (Input* input = engine_.get<Input>(); input && input->dispatcher() == this) input->setDispatcher(nullptr);
}

const Screen& UISystem::screen() const {
  static const Screen fallback;
  const Screen* s = engine_.get<Screen>();
  return s ? *s : fallback;
}

std::vector<UISystem::DrawItem> UISystem::drawItems() const {
  std::vector<Canvas*> canvases;
  const Scene* scene = &engine_.scene();
  // The index spans the process, so canvases of other scenes are filtered out.
  for (Canvas* c : ui_detail::Index::global().canvases())
    if (c->isActiveAndEnabled() && c->gameObject().scene() == scene && !hasCanvasAncestor(c->gameObject()))
      canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->gameObject().creationIndex() < b->gameObject().creationIndex();
  });
  std::vector<DrawItem> out;
  const Screen& s = screen();
  const float k = s.referenceScale();
  std::vector<Deferred> deferred;
  for (Canvas* c : canvases)
    if (c->gameObject().activeInHierarchy()) collect(c->gameObject(), ui_detail::Frame{}, s, k, out, deferred);
  // Open windows last, the earliest opened first; a window inside a window is set aside again.
  while (!deferred.empty()) {
    // An inner window is found only when the outer one is walked, so it follows it even if opened
    // earlier: with windows 2 and 5 waiting and window 1 inside 2, the order is 2, 1, 5.
    auto first = std::min_element(deferred.begin(), deferred.end(),
                                  [](const Deferred& a, const Deferred& b) { return a.order < b.order; });
    // Copied because the erase removes the original, and collect() may grow the vector.
    const Deferred d = *first;
    deferred.erase(first);
    collect(*d.object, d.parent, s, k, out, deferred, true);
  }
  return out;
}

Graphic* UISystem::raycast(glm::vec2 pixel) const {
  // Nothing outside the view is drawn (the letterbox bars clip it), so nothing there is hit.
  if (!screen().viewport().contains(pixel)) return nullptr;
  const ModalWindow* top = ModalWindow::top(engine_.scene());
  const SceneObject* window = top ? &top->gameObject() : nullptr;
  const std::vector<DrawItem> list = drawItems();
  // A graphic that is not a raycast target is passed over and lets the pointer through to those
  // below.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->graphic->raycastTarget && it->rect.contains(pixel) && (!window || isInside(&it->graphic->gameObject(), window)))
      return it->graphic;
  return nullptr;
}

std::optional<glm::vec2> UISystem::centerOf(std::string_view name) const {
  for (const auto& o : engine_.scene().objects()) {
    if (o->name() != name || !o->activeInHierarchy() || o->destroyRequested()) continue;
    const RectTransform* rt = o->getComponent<RectTransform>();
    if (rt && o->getComponentInParent<Canvas>()) return rt->pixelRect(screen()).center();
  }
  return std::nullopt;
}

void UISystem::draw(DrawContext& dc) const {
  for (const DrawItem& d : drawItems()) d.graphic->draw(dc, UIDrawArgs{d.rect, d.scale, d.cornerScale});
}

void UISystem::render() {
  DrawContext* dc = drawContext_ ? drawContext_() : engine_.get<DrawContext>();
  if (dc) draw(*dc);
}

void UISystem::sceneUnloading(Scene&) {
  // The press and the hover end silently here: no up, click or exit call is sent.
  pressing_ = dragging_ = false;
  pressHit_.reset();
  clickObject_.reset();
  dragObject_.reset();
  hovered_.clear();
}

void UISystem::hover(SceneObject* hit, glm::vec2 at, int pointerId) {
  std::vector<Ref<SceneObject>> chain;
  for (SceneObject* o = hit; o; o = o->transform().parent()) chain.emplace_back(o);
  auto contains = [](const std::vector<Ref<SceneObject>>& v, const SceneObject* o) {
    return std::any_of(v.begin(), v.end(), [&](const Ref<SceneObject>& r) { return r.get() == o; });
  };
  const PointerEvent e{at, pointerId};
  // Moving from child A to child B of one parent P sends exit to A, then enter to B, and nothing
  // to P, which is in both chains. hovered_ already holds the new chain when the handlers run.
  const std::vector<Ref<SceneObject>> old = std::move(hovered_);
  hovered_ = chain;
  for (const Ref<SceneObject>& r : old)
    if (SceneObject* o = r.get(); o && !contains(chain, o))
      send<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.onPointerExit(e); });
  for (const Ref<SceneObject>& r : chain)
    if (SceneObject* o = r.get(); o && !contains(old, o))
      send<PointerEnterHandler>(o, [&](PointerEnterHandler& h) { h.onPointerEnter(e); });
}

void UISystem::press(const PrimaryTransition& t) {
  Graphic* hit = raycast(t.position);
  // A press on an element or into an open window belongs to the interface until it is
  // lifted, even when the window it pressed closes on the same frame.
  pressTaken_ = hit != nullptr || ModalWindow::top(engine_.scene()) != nullptr;
  // The earlier press is dropped first, so one that hits no element leaves pressing_ false, and
  // drag() and release() then do nothing.
  pressing_ = dragging_ = false;
  pressHit_.reset();
  clickObject_.reset();
  dragObject_.reset();
  if (!hit) {
    hover(nullptr, t.position, t.pointerId);
    if (!ModalWindow::top(engine_.scene())) pressWorld(t.position);  // an open window takes the press
    return;
  }
  SceneObject* target = &hit->gameObject();
  hover(target, t.position, t.pointerId);  // a finger enters what it touches before pressing it
  pressing_ = true;
  pressHit_ = Ref<SceneObject>(target);
  pressAt_ = lastDragAt_ = t.position;
  clickObject_ = Ref<SceneObject>(handlerObject<PointerClickHandler>(target));
  const PointerEvent e{t.position, t.pointerId};
  send<PointerDownHandler>(handlerObject<PointerDownHandler>(target), [&](PointerDownHandler& h) { h.onPointerDown(e); });
}

void UISystem::release(const PrimaryTransition& t) {
  if (!pressing_) return;
  pressing_ = dragging_ = false;
  const PointerEvent e{t.position, t.pointerId};
  SceneObject* pressed = pressHit_.get();
  send<PointerUpHandler>(handlerObject<PointerUpHandler>(pressed), [&](PointerUpHandler& h) { h.onPointerUp(e); });
  SceneObject* clickAt = clickObject_.get();
  if (clickAt) {
    // The raycast comes after the up handlers, so their changes count. Handler objects are
    // compared, not graphics: pressing one child of a button and lifting over another still
    // clicks.
    Graphic* hit = raycast(t.position);
    if (hit && handlerObject<PointerClickHandler>(&hit->gameObject()) == clickAt)
      send<PointerClickHandler>(clickAt, [&](PointerClickHandler& h) { h.onPointerClick(e); });
  }
  pressHit_.reset();
  clickObject_.reset();
  dragObject_.reset();
}

void UISystem::drag(glm::vec2 at, int pointerId) {
  SceneObject* pressed = pressHit_.get();
  if (!pressing_ || !pressed) return;
  const PointerEvent e{at, pointerId};
  if (!dragging_) {
    if (at == pressAt_) return;
    SceneObject* begin = handlerObject<BeginDragHandler>(pressed);
    SceneObject* dragger = handlerObject<DragHandler>(pressed);
    if (!begin && !dragger) return;
    bool atOnce = false;
    send<DragHandler>(dragger, [&](DragHandler& h) { atOnce = atOnce || h.dragsAtOnce(); });
    // The threshold is turned into pixels: at a reference scale of 0.5, 20 units are 10 pixels.
    if (!atOnce && glm::length(at - pressAt_) < kDragThreshold * screen().referenceScale()) return;
    dragging_ = true;
    // Null when only a BeginDragHandler was found; the later onDrag() sends then do nothing.
    dragObject_ = Ref<SceneObject>(dragger);
    lastDragAt_ = at;
    send<BeginDragHandler>(begin, [&](BeginDragHandler& h) { h.onBeginDrag(e); });
    send<DragHandler>(dragger, [&](DragHandler& h) { h.onDrag(e); });
    return;
  }
  if (at == lastDragAt_) return;
  lastDragAt_ = at;
  send<DragHandler>(dragObject_.get(), [&](DragHandler& h) { h.onDrag(e); });
}

void UISystem::pressWorld(glm::vec2 pixel) {
  Camera* camera = Camera::main(engine_);
  Physics2D* physics = engine_.get<Physics2D>();
  if (!camera || !physics) return;
  const glm::vec3 world = camera->screenToWorld(pixel);
  const std::vector<Collider*> hits = physics->collidersAtPoint(glm::vec2(world));
  if (hits.empty()) return;
  SceneObject& object = hits.front()->gameObject();  // the collider that joined the world last
  if (!object.activeInHierarchy() || object.destroyRequested()) return;
  send<Component>(&object, [](Component& c) { c.onPointerDownOnCollider(); });
}

void UISystem::dispatchPointer(Input& input) {
  // Each change is replayed in order, so a tap that goes down and up within one frame gets both
  // calls.
  for (const PrimaryTransition& t : input.primaryTransitions()) {
    if (t.down) press(t);
    else release(t);
  }
  if (input.primaryHeld()) drag(input.pointerPosition(), input.pointerId());

  const bool present = input.pointerPresent();
  // On the frame a finger lifts there may be no pointer present, but the flag below still needs
  // the raycast.
  Graphic* over = (present || input.primaryUp()) ? raycast(input.pointerPosition()) : nullptr;
  // While a press is held, the pointer hovers what it is over; a lifted finger hovers nothing.
  hover(present && over ? &over->gameObject() : nullptr, input.pointerPosition(), input.pointerId());
  // The transitions keep this true on the release frame, when the button is no longer held.
  const bool pressLasts = input.primaryHeld() || !input.primaryTransitions().empty();
  input.setPointerOverUI(over != nullptr || ModalWindow::top(engine_.scene()) != nullptr ||
                         (pressTaken_ && pressLasts));

  // Comes last, so the back key meets the windows as the pointer handlers left them.
  if (input.keyDown(Key::Escape)) dispatchBack(engine_.scene());
}

// The locator keeps a reference to the system, so it may be called only while the system lives.
// With another kind of backend the cast gives null and no locator is set.
UISystem& installUi(Engine& engine) {
  UISystem& ui = engine.emplace<UISystem>(engine);
  if (Input* input = engine.get<Input>())
    if (auto* script = dynamic_cast<ScriptedInput*>(input->backend()))
      script->setLocator([&ui](std::string_view name) { return ui.centerOf(name); });
  return ui;
}

}  // namespace engine
