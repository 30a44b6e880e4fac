/*
 * Drives the engine's UI, input, drawing and scripted-input code without a real window, and checks
 * the results frame by frame. Most tests share one fixture: they push pointer, touch or key events
 * into a queue, step the engine, then read the input state, widget callbacks or small probe
 * components that wrote down what reached them. Order matters, because queued events take effect
 * only when a frame runs, and values the UI keeps, such as tints and the over-UI flag, are read
 * after that frame. The layout tests need no input and compare computed rectangles with worked
 * numbers. Drawing is checked by replacing the draw context with one that turns calls into text,
 * and scripts are checked both by playing a timeline and by refusing bad ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/data/scene_files.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics2d.h"
#include "platform/render/camera.h"
#include "platform/render/draw_context.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/modal.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

using engine::Button;
using engine::Canvas;
using engine::Engine;
using engine::Image;
using engine::Input;
using engine::InputEvent;
using engine::Key;
using engine::PointerEvent;
using engine::RectTransform;
using engine::SceneObject;
using engine::Screen;
using engine::Slider;
using testing::ElementsAre;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// An engine with a 540 × 960 window (half the reference size: 1 pixel = 2 reference units),
// input fed from a queue, and the UI system.
struct UiFixture : ::testing::Test {
  // Must stay the first member: the references below are initialised from it in declaration order.
  // Sharing its name with the namespace does no harm, since a name before :: is looked up among
  // namespaces and types only, so engine::UISystem still resolves.
  Engine engine;
  Screen& screen = engine.emplace<Screen>(540, 960);
  Input& input = engine.emplace<Input>();
  engine::UISystem& ui = engine.emplace<engine::UISystem>(engine);
  // Non-owning view of the backend handed to `input`. Tests push events through it, and it must
  // not be used after a test installs another backend.
  engine::QueuedInputBackend* queue = nullptr;

  UiFixture() {
    auto q = std::make_unique<engine::QueuedInputBackend>();
    // The raw pointer is taken before the move, because `q` is null afterwards.
    queue = q.get();
    input.setBackend(std::move(q));
  }

  // The sorting order, not the order of creation, decides which canvas is drawn later and so hit
  // first. Canvases with a higher number lie on top.
  SceneObject& canvas(int sortingOrder = 0) {
    SceneObject& c = engine.scene().createObject("Canvas");
    c.addComponent<Canvas>().sortingOrder = sortingOrder;
    return c;
  }
  // A centred box of `size` reference units at `pos` (pivot offset from the parent's centre).
  SceneObject& box(SceneObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size, bool image = true) {
    SceneObject& o = engine.scene().createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    // Without an Image the object is a bare rectangle, which suits grouping objects and those that
    // get another graphic such as Text.
    if (image) o.addComponent<Image>();
    return o;
  }
  // Window pixel of a reference point measured from the view's centre (y up).
  glm::vec2 px(float x, float y) const { return {270 + x * 0.5f, 480 - y * 0.5f}; }

  // Everything pushed since the previous call is handled in this one step. Pushing a press and a
  // release before a single call therefore makes a click within one frame, while a call between
  // them spreads it over two.
  void frame() { engine.frame(); }
};

// Reads the input the way the play field does, every frame.
struct FieldProbe : engine::Component {
  // Both lists hold frame numbers rather than counts, so a test can tell in which frame the field
  // saw something.
  std::vector<int> pressesReachingField, overUiFrames;
  void update() override {
    const Input& in = *engine().get<Input>();
    // The counter has already advanced when update runs. That is why tests predict the number of
    // the next frame as the frameCount() read beforehand plus one.
    const int f = static_cast<int>(engine().time().frameCount());
    // This depends on the over-UI flag being settled before components update. If it lagged by a
    // frame, the press that hits a button would also count as a press on the field.
    if (in.primaryDown() && !in.pointerOverUI()) pressesReachingField.push_back(f);
    if (in.pointerOverUI()) overUiFrames.push_back(f);
  }
};

// Journals every pointer notification it gets.
struct PointerJournal : engine::Component,
                        engine::PointerDownHandler,
                        engine::PointerUpHandler,
                        engine::PointerClickHandler,
                        engine::PointerEnterHandler,
                        engine::PointerExitHandler,
                        engine::BeginDragHandler,
                        engine::DragHandler {
  // Shared by several components, so one list shows the order of notifications across objects and
  // not just within one. The vector belongs to the test.
  std::vector<std::string>* journal;
  std::string tag;
  PointerJournal(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
  // Entries read as tag, dot, event, for example "holder.down". The expected lists in the tests
  // are written in this form.
  void note(const char* what) { journal->push_back(tag + "." + what); }
  void onPointerDown(const PointerEvent&) override { note("down"); }
  void onPointerUp(const PointerEvent&) override { note("up"); }
  void onPointerClick(const PointerEvent&) override { note("click"); }
  void onPointerEnter(const PointerEvent&) override { note("enter"); }
  void onPointerExit(const PointerEvent&) override { note("exit"); }
  void onBeginDrag(const PointerEvent&) override { note("begindrag"); }
  void onDrag(const PointerEvent&) override { note("drag"); }
};

}  // namespace

// ---------------------------------------------------------------- buttons and the play field

TEST_F(UiFixture, ButtonClickNeedsPressAndReleaseInsideAndPressesOnItNeverReachTheField) {
  // One row is a gesture of three frames: press, move, release. `clicks` is the number of click
  // notifications the whole gesture must give.
  struct Case {
    const char* name;
    bool touch;
    glm::vec2 pressAt, moveTo, releaseAt;  // reference units from the view's centre
    bool interactable;
    int clicks;
  };
  // The button below is 400 × 200 and centred, so it spans ±200 by ±100 units. `in` and `in2` are
  // inside and `out` is 400 units above its top edge. In window pixels they are (270, 480), (300,
  // 490) and (270, 230).
  const glm::vec2 in{0, 0}, in2{60, -20}, out{0, 500};
  const Case cases[] = {
      {"inside, inside", false, in, in2, in2, true, 1},
      {"inside, outside", false, in, out, out, true, 0},
      {"outside, inside", false, out, in, in, true, 0},
      {"inside, out and back in", false, in, out, in, true, 1},
      {"touch inside, inside", true, in, in2, in2, true, 1},
      {"touch inside, outside", true, in, out, out, true, 0},
      {"not interactable", false, in, in, in, false, 0},
  };
  SceneObject& c = canvas();
  SceneObject& buttonObject = box(c, "Play", {0, 0}, {400, 200});
  Button& button = buttonObject.addComponent<Button>();
  int clicks = 0;
  button.clicked.subscribe([&] { ++clicks; });
  FieldProbe& probe = engine.scene().createObject("Field").addComponent<FieldProbe>();

  // The rows share one button, one probe and one input state, so each has to clear the records and
  // finish with the pointer lifted and away from the button.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clicks = 0;
    probe.pressesReachingField.clear();
    probe.overUiFrames.clear();
    button.interactable = k.interactable;
    // Number of the frame in which the press below is handled.
    const int first = static_cast<int>(engine.time().frameCount()) + 1;
    using K = InputEvent::Kind;
    queue->push({k.touch ? K::TouchDown : K::PointerDown, px(k.pressAt.x, k.pressAt.y)});
    frame();
    // Exact float comparison is fine here because the rows copy the same constants. It also holds
    // for the row with the button disabled: such a button does not become pressed, yet it still
    // covers the field.
    const bool pressedOnButton = k.pressAt == in;
    EXPECT_EQ(input.pointerOverUI(), pressedOnButton);
    EXPECT_EQ(button.isPressed(), pressedOnButton && k.interactable);
    queue->push({k.touch ? K::TouchMove : K::PointerMove, px(k.moveTo.x, k.moveTo.y)});
    frame();
    queue->push({k.touch ? K::TouchUp : K::PointerUp, px(k.releaseAt.x, k.releaseAt.y)});
    frame();
    // In the frame a finger lifts, "over UI" still holds for a press the button took, and
    // otherwise the lift position decides it (a tap test runs then).
    EXPECT_EQ(input.pointerOverUI(), pressedOnButton || k.releaseAt == in || k.releaseAt == in2);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(clicks, k.clicks);
    // A press that began outside belongs to the field even when it is released on the button, so
    // exactly one entry is expected, from the press frame. The later move and release add none.
    if (pressedOnButton) EXPECT_TRUE(probe.pressesReachingField.empty());
    else EXPECT_THAT(probe.pressesReachingField, ElementsAre(first));
    queue->move(px(out.x, out.y));  // hover away before the next case
    frame();
  }
}

TEST_F(UiFixture, PressAndReleaseInOneFrameStillClickAndTintsShowPressedAndDisabled) {
  SceneObject& c = canvas();
  SceneObject& o = box(c, "Ok", {0, 0}, {300, 300});
  Button& button = o.addComponent<Button>();
  Image& image = *o.getComponent<Image>();
  Image& icon = *box(o, "Icon", {0, 0}, {100, 100}).getComponent<Image>();
  // Spans y from 75 to 125 above the centre, so the presses at (0, 0) miss it and land on Icon.
  // Icon has no handler of its own, which means the press must travel up to the outer button.
  SceneObject& inner = box(o, "Inner", {0, 100}, {50, 50});  // a button of its own inside
  inner.addComponent<Button>();
  Image& innerImage = *inner.getComponent<Image>();
  int clicks = 0;
  button.clicked.subscribe([&] { ++clicks; });
  // Both events go into the same frame. Input has to keep the press as well as the release, since
  // looking only at the final state would show a button that was never down.
  queue->press(px(0, 0));
  queue->release(px(0, 0));
  frame();
  EXPECT_EQ(clicks, 1);

  queue->press(px(0, 0));
  frame();
  EXPECT_EQ(image.stateTint, button.pressedTint);
  EXPECT_EQ(image.tintColor(), engine::Color::white());  // the tint that tweens see is untouched
  // Slides 600 units up while still held, well beyond the button's half height of 150. The pressed
  // tint has to go although the press has not ended.
  queue->move(px(0, 600));
  frame();
  EXPECT_EQ(image.stateTint, engine::Color::white());
  // The release is off the button, so the click count must remain 1. Disabling in the same step
  // lets the next frame show the disabled tint.
  queue->release(px(0, 600));
  button.interactable = false;
  frame();
  EXPECT_EQ(image.stateTint, button.disabledTint);
  EXPECT_EQ(icon.stateTint, button.disabledTint);  // the label or icon dims with its button
  // The dimming stops at a nested button, which takes its tint from its own state. Here that
  // button is still interactable and stays white.
  EXPECT_EQ(innerImage.stateTint, engine::Color::white());
  EXPECT_EQ(clicks, 1);
  // The dimming has to be undone on the children as well, not just on the button's own image.
  button.interactable = true;
  frame();
  EXPECT_EQ(icon.stateTint, engine::Color::white());
}

// ---------------------------------------------------------------- hit order and bubbling

TEST_F(UiFixture, TopmostTargetIsTheLastDrawnAndNotificationsBubbleToTheNearestHandler) {
  std::vector<std::string> journal;
  SceneObject& high = canvas(5);
  SceneObject& low = canvas(0);  // created later, drawn first: lower order
  // Larger than everything on the upper canvas, so a point that misses the upper graphics falls
  // through to it, up to 500 units from the centre.
  SceneObject& lowPanel = box(low, "LowPanel", {0, 0}, {1000, 1000});
  lowPanel.addComponent<PointerJournal>(&journal, "low");
  // Group and Holder listen but have no graphic, so they are never the hit target themselves. They
  // hear only of hits on graphics below them in the hierarchy.
  SceneObject& group = box(high, "Group", {0, 0}, {600, 600}, /*image=*/false);
  group.addComponent<PointerJournal>(&journal, "group");
  SceneObject& holder = box(group, "Holder", {0, 0}, {600, 600}, false);
  holder.addComponent<PointerJournal>(&journal, "holder");
  SceneObject& under = box(holder, "Under", {-100, 0}, {300, 300});
  SceneObject& over = box(holder, "Over", {100, 0}, {300, 300});  // later sibling: on top
  SceneObject& label = box(over, "Label", {0, 0}, {100, 100});
  label.getComponent<Image>()->raycastTarget = false;  // drawn, never hit

  // Under spans x from -250 to 50 and Over from -50 to 250, so x = 0 lies in both and the later
  // sibling wins. At x = -200 there is only Under. Label spans 50 to 150, so x = 100 tests the
  // graphic that refuses hits.
  EXPECT_EQ(ui.raycast(px(0, 0)), over.getComponent<Image>());    // overlap of both siblings
  EXPECT_EQ(ui.raycast(px(-200, 0)), under.getComponent<Image>());
  EXPECT_EQ(ui.raycast(px(100, 0)), over.getComponent<Image>());  // the label lets it through
  // 400 units up is beyond the siblings' half height of 150, so the lower canvas is hit. At 700
  // the point is outside LowPanel too and there is no target.
  EXPECT_EQ(ui.raycast(px(0, 400)), lowPanel.getComponent<Image>());
  EXPECT_EQ(ui.raycast(px(0, 700)), nullptr);

  // Down on a child with no handler: the nearest ancestor with one gets it, not the one above.
  queue->press(px(-200, 0));
  frame();
  queue->move(px(-190, 0));  // 10 reference units: not yet a drag
  frame();
  // Now 200 units from the press, far enough to start the drag. The start and the first drag step
  // are both delivered in this frame.
  queue->move(px(0, 0));     // from Under into Over: still inside Holder, which is not left
  frame();
  queue->move(px(0, 400));   // out onto the lower canvas
  frame();
  queue->release(px(0, 400));
  frame();
  // Enter and exit go to each listening ancestor, innermost first, while down stops at the nearest
  // handler, so Group gets no down. The second drag comes from the move onto the lower canvas,
  // which Holder still receives because it took the press. The release also goes to Holder, but
  // over another target it gives no click.
  EXPECT_THAT(journal, ElementsAre("holder.enter", "group.enter", "holder.down", "holder.begindrag", "holder.drag",
                                   "holder.drag", "holder.exit", "group.exit", "low.enter", "holder.up"));

  journal.clear();
  queue->press(px(100, 0));
  queue->release(px(100, 0));
  frame();
  // The pointer was left over LowPanel by the previous gesture, hence the leading exit. Enter
  // notifications come before the press, even with everything in one frame.
  EXPECT_THAT(journal, ElementsAre("low.exit", "holder.enter", "group.enter", "holder.down", "holder.up", "holder.click"));

  journal.clear();
  // The pointer has not moved since the last step, so no enter or exit is expected, only the press
  // passing over Holder to Group.
  holder.getComponent<PointerJournal>()->setEnabled(false);  // a disabled handler is skipped
  queue->press(px(100, 0));
  queue->release(px(100, 0));
  frame();
  EXPECT_THAT(journal, ElementsAre("group.down", "group.up", "group.click"));
}

// ---------------------------------------------------------------- presses on colliders

namespace {

// Counts the notifications sent to the components of an object whose collider was pressed. It
// needs no UI graphic or pointer handler interface.
struct PressCounter : engine::Component {
  int presses = 0;
  void onPointerDownOnCollider() override { ++presses; }
};

}  // namespace

TEST_F(UiFixture, PressOffTheUiReachesTheNewestColliderUnderItThroughTheMainCamera) {
  // The fixture has no physics, and colliders can be found under the pointer only with this system
  // present.
  engine.emplace<engine::Physics2D>();
  SceneObject& cameraObject = engine.scene().createObject("Camera");
  // The orthographic size is half the visible height, so 10 units fill the 960 pixels of the
  // window, which gives the 96.
  cameraObject.addComponent<engine::Camera>().orthographicSize = 5;  // 96 pixels per unit here
  auto sprite = [&](const char* name, glm::vec3 at) -> PressCounter& {
    SceneObject& o = engine.scene().createObject(name);
    o.transform().setPosition(at);
    o.addComponent<engine::BoxCollider2D>();
    return o.addComponent<PressCounter>();
  };
  PressCounter& older = sprite("Older", {2, 0, 0});
  // The point x = 2.2 lies in both boxes, and there the one created later must win. The point x =
  // 1.8 lies in Older alone.
  PressCounter& newer = sprite("Newer", {2.4f, 0, 0});  // overlaps Older around x = 2.2
  PressCounter& alone = sprite("Alone", {-2, 3, 0});
  SceneObject& c = canvas();
  // In pixels the box is centred at (70, 180) and 100 wide, so it covers 20 to 120 by 130 to 230.
  // The world point (-2, 3) maps to (78, 192), inside it.
  box(c, "Pause", {-400, 600}, {200, 200});  // covers the world point (-2, 3)
  auto pressAt = [&](glm::vec2 world) {
    // World to window for a camera at the origin: x grows to the right from pixel 270 and y is
    // flipped, so (1.8, 0) becomes (442.8, 480).
    const glm::vec2 p{270 + world.x * 96, 480 - world.y * 96};
    queue->press(p);
    queue->release(p);
    frame();
  };
  pressAt({2.2f, 0});
  pressAt({1.8f, 0});
  EXPECT_EQ(newer.presses, 1);
  EXPECT_EQ(older.presses, 1);
  // Alone does lie under this point, so a count of zero shows that the UI took the press, not that
  // the press missed.
  pressAt({-2, 3});  // the button is in the way
  EXPECT_EQ(alone.presses, 0);
  pressAt({0, -4});  // nothing there
  cameraObject.setActive(false);
  // The same point pressed Older earlier, so an unchanged count can only come from the missing
  // camera.
  pressAt({1.8f, 0});  // no main camera: nothing is pressed
  EXPECT_EQ(older.presses, 1);
  EXPECT_EQ(newer.presses, 1);
}

// ---------------------------------------------------------------- slider

// ---------------------------------------------------------------- modal windows and the back key

TEST_F(UiFixture, AnOpenWindowTakesEveryPressAndIsDrawnAboveTheRestInTheOrderOpened) {
  SceneObject& c = canvas();
  // The window comes first in the hierarchy and the help button after it, over the card: by
  // hierarchy order alone the button would be drawn over the window and hit first.
  SceneObject& window = box(c, "Window", {0, 0}, {1080, 1920}, false);  // no graphic: presses beside the card
  window.addComponent<engine::ModalWindow>();
  SceneObject& card = box(window, "Card", {0, 0}, {500, 500});
  Button& resume = box(card, "Resume", {0, -100}, {300, 100}).addComponent<Button>();
  Button& help = box(c, "Help", {0, 150}, {100, 100}).addComponent<Button>();
  SceneObject& second = box(c, "Second", {0, 0}, {300, 300});
  second.addComponent<engine::ModalWindow>();
  // Both windows are closed before the first frame, so the first taps see the plain interface.
  window.setActive(false);
  second.setActive(false);
  FieldProbe& probe = engine.scene().createObject("Field").addComponent<FieldProbe>();
  std::vector<std::string> clicks;
  resume.clicked.subscribe([&] { clicks.push_back("resume"); });
  help.clicked.subscribe([&] { clicks.push_back("help"); });
  // Presses and releases in separate frames and returns whether the press was over the UI. The
  // flag is read before the release, because in the lift frame it can still describe the press or
  // depend on the lift position.
  auto tap = [&](glm::vec2 at) {
    queue->press(px(at.x, at.y));
    frame();
    const bool over = input.pointerOverUI();
    queue->release(px(at.x, at.y));
    frame();
    return over;
  };
  // Help spans y from 100 to 200, inside the card, which reaches 250 units from the centre.
  // `beside` is outside the card but inside the window's 1080 × 1920 rectangle.
  const glm::vec2 onHelp{0, 150}, onResume{0, -100}, beside{400, 700};

  EXPECT_TRUE(tap(onHelp));
  EXPECT_FALSE(tap(beside));
  // Only the tap beside the button counts. The tap on Help must have been kept from the field.
  EXPECT_EQ(probe.pressesReachingField.size(), 1u);
  EXPECT_THAT(clicks, ElementsAre("help"));

  window.setActive(true);
  clicks.clear();
  probe.pressesReachingField.clear();
  EXPECT_TRUE(tap(onHelp));    // lands on the card: the button below the window does nothing
  EXPECT_TRUE(tap(beside));    // nothing of the window there, yet the press is the window's
  EXPECT_TRUE(tap(onResume));
  EXPECT_THAT(clicks, ElementsAre("resume"));
  EXPECT_TRUE(probe.pressesReachingField.empty());
  // Window has no graphic and so is missing from the list, but its card and button must come after
  // Help, against their order in the hierarchy. Drawing and hit testing have to agree on this, or
  // a visible button would not react.
  std::vector<std::string> order;
  for (const auto& d : ui.drawItems()) order.push_back(d.graphic->gameObject().name());
  EXPECT_THAT(order, ElementsAre("Help", "Card", "Resume"));

  // A window opened later is on top of the first; closing it gives the first one back.
  second.setActive(true);
  clicks.clear();
  // Second is 300 × 300 and centred, so it covers this point at y = -100. It has no button there,
  // and the tap must be swallowed instead of reaching Resume below.
  tap(onResume);
  EXPECT_TRUE(clicks.empty());
  order.clear();
  for (const auto& d : ui.drawItems()) order.push_back(d.graphic->gameObject().name());
  EXPECT_THAT(order, ElementsAre("Help", "Card", "Resume", "Second"));
  second.setActive(false);
  tap(onResume);
  EXPECT_THAT(clicks, ElementsAre("resume"));
  window.setActive(false);
  EXPECT_FALSE(tap(beside));
  // The list was cleared when the window opened, so the one entry is the tap just made.
  EXPECT_EQ(probe.pressesReachingField.size(), 1u);
}

// A quick click (press and release in one frame) on a button that closes its window must not
// reach the play field once the window is gone; nor may a press that slides off a button.
TEST_F(UiFixture, APressTheInterfaceTookNeverReachesTheFieldAfterItsWindowCloses) {
  SceneObject& c = canvas();
  SceneObject& window = box(c, "Window", {0, 0}, {1080, 1920}, false);
  window.addComponent<engine::ModalWindow>();
  Button& resume = box(window, "Resume", {0, -100}, {300, 100}).addComponent<Button>();
  // The window goes inactive in the middle of handling its own click. By the time the field's
  // component updates, nothing under the pointer is left to show that the UI had been there.
  resume.clicked.subscribe([&] { window.setActive(false); });
  box(c, "Help", {0, 400}, {100, 100}).addComponent<Button>();
  FieldProbe& probe = engine.scene().createObject("Field").addComponent<FieldProbe>();
  // The frames below are counted from here: first is the quick click, +1 the hover, +2 the press
  // on Help, +3 the slide, +4 the release and +5 the press on the field.
  const int first = static_cast<int>(engine.time().frameCount()) + 1;

  queue->press(px(0, -100));
  queue->release(px(0, -100));
  frame();
  EXPECT_FALSE(window.activeInHierarchy());
  // The flag has to outlast the window for the rest of this frame. Computed from what is under the
  // pointer now, it would be false and the press would leak into the field.
  EXPECT_TRUE(input.pointerOverUI());
  queue->move(px(0, -300));
  frame();
  EXPECT_FALSE(input.pointerOverUI());  // lifted and hovering the field: the field is free again

  queue->press(px(0, 400));  // down on Help, slid onto the field and held there
  frame();
  queue->move(px(0, -300));
  frame();
  // The pointer is over bare field, but the press began on Help and owns the pointer until it is
  // lifted.
  EXPECT_TRUE(input.pointerOverUI());
  queue->release(px(0, -300));
  frame();
  // It still holds in the frame of the release, so code in the field that acts on a lift does not
  // take this one for its own.
  EXPECT_TRUE(input.pointerOverUI());

  queue->press(px(0, -300));  // a press on the field itself still reaches it
  frame();
  EXPECT_FALSE(input.pointerOverUI());
  // One press out of three reaches the field. The over-UI list skips first + 1, when the pointer
  // only hovers, and first + 5, the press meant for the field.
  EXPECT_THAT(probe.pressesReachingField, ElementsAre(first + 5));
  EXPECT_THAT(probe.overUiFrames, ElementsAre(first, first + 2, first + 3, first + 4));
}

TEST_F(UiFixture, BackKeyGoesToTheTopWindowOrElseToTheScreenEnabledLast) {
  std::vector<std::string> heard;
  auto backAction = [&](const char* name) -> engine::BackAction& {
    auto& b = engine.scene().createObject(name).addComponent<engine::BackAction>();
    // `name` is captured by value because the callback runs long after this helper has returned,
    // while `heard` is the test's own list and is shared by reference.
    b.onBack.listeners.subscribe([&heard, name] { heard.push_back(name); });
    return b;
  };
  SceneObject& c = canvas();
  auto window = [&](const char* name, bool calls) -> SceneObject& {
    SceneObject& w = box(c, name, {0, 0}, {400, 400});
    auto& m = w.addComponent<engine::ModalWindow>();
    // With `calls` false the window has no listener at all, which sets up the case of a window
    // that takes the key without answering it.
    if (calls) m.onBack.listeners.subscribe([&heard, name] { heard.push_back(name); });
    // Starts closed, so the windows do not compete for the key until the test opens them.
    w.setActive(false);
    return w;
  };
  auto back = [&] {
    queue->key(Key::Escape);
    frame();
  };
  back();  // nothing answers: nothing happens
  engine::BackAction& level = backAction("level");
  engine::BackAction& menu = backAction("menu");
  SceneObject& pause = window("pause", true);
  SceneObject& quiet = window("quiet", false);
  // The menu was created after the level, so it was enabled last and answers first.
  back();
  menu.setEnabled(false);
  back();
  menu.setEnabled(true);  // enabled last: answers again
  back();
  // An open window goes before the screens, whatever order those were enabled in.
  pause.setActive(true);
  back();
  quiet.setActive(true);  // a window without calls swallows the key
  back();
  quiet.setActive(false);
  pause.setActive(false);
  level.gameObject().setActive(false);
  back();
  queue->key(Key::Space);
  frame();
  // Escape is sent seven times but heard five times: the first press finds no listener and the one
  // with the quiet window on top is swallowed. The Space at the end must not count as a back key.
  EXPECT_THAT(heard, ElementsAre("menu", "level", "menu", "pause", "menu"));
}

TEST_F(UiFixture, SliderDragSetsClampedWholeValuesAndReportsEachChangeOnce) {
  SceneObject& c = canvas();
  SceneObject& o = box(c, "Volume", {0, 0}, {1000, 80}, false);  // x from -500 to 500
  Slider& slider = o.addComponent<Slider>();
  SceneObject& handle = box(o, "Handle", {0, 0}, {60, 60});
  slider.handleRect = engine::Ref<SceneObject>(&handle);  // with a handle child the track spans the rect
  slider.minValue = 0;
  slider.maxValue = 10;
  // Values are rounded to whole numbers, so a change is reported only when the rounded value
  // differs from the current one, not for each pointer move.
  slider.wholeNumbers = true;
  std::vector<float> seen;
  // Subscribed after the range is set, so `seen` holds only changes made by the steps below.
  slider.valueChanged.subscribe([&](float v) { seen.push_back(v); });

  // Turns a fraction of the 1000-unit track into a window pixel. For example 0.31 is -190 units
  // from the centre, or pixel x = 175. Fractions above 1 lie past the right end.
  auto at = [&](float fraction) { return px(-500 + 1000 * fraction, 0); };
  queue->press(at(0.31f));   // a press on the track jumps there: 3.1 → 3
  frame();
  queue->move(at(0.33f));    // 3.3 → still 3: no change, no event
  frame();
  queue->move(at(0.345f));   // 15 reference units, under the drag threshold: a slider follows anyway
  frame();
  EXPECT_FLOAT_EQ(slider.value(), 3);
  queue->move(at(0.355f));   // 3.55 → 4
  frame();
  // 7.2 rounds to 7. The handle then sits at 7 / 10 = 0.7 of the track, where the value is, and
  // not at the pointer's 0.72.
  queue->move(at(0.72f));
  frame();
  EXPECT_FLOAT_EQ(handle.getComponent<RectTransform>()->anchorMin.x, 0.7f);  // the handle follows
  // This is pixel x = 770, outside the 540-pixel window as well as the slider. A slider that took
  // the press keeps following until the release.
  queue->move(at(1.5f));     // beyond the end: clamped
  frame();
  // Still clamped to 10, so this move must not report a second time.
  queue->move(at(2.0f));
  frame();
  queue->release(at(2.0f));
  frame();
  EXPECT_THAT(seen, ElementsAre(3.0f, 4.0f, 7.0f, 10.0f));
  EXPECT_FLOAT_EQ(slider.value(), 10);

  slider.setValue(10);       // unchanged: silent
  slider.setValue(-4);       // clamped to 0
  slider.setValue(4.4f);     // rounded to 4
  slider.setValueWithoutNotify(9);
  // The silent call to 10 and the one without notification leave no entry. The value still becomes
  // 9, which the next check shows.
  EXPECT_THAT(seen, ElementsAre(3.0f, 4.0f, 7.0f, 10.0f, 0.0f, 4.0f));
  EXPECT_FLOAT_EQ(slider.value(), 9);
}

TEST(UiSceneFiles, AuthoredSliderPassesItsValueToCallsWithoutArgAndButtonRunsItsCalls) {
  // Target for the calls written in the scene text. One method takes the slider's number and the
  // other takes nothing, which covers both kinds of call.
  struct Sink : engine::Component {
    std::vector<float> got;
    int pokes = 0;
    void Take(float v) { got.push_back(v); }
    void Poke() { ++pokes; }
  };
  // Registration has to come before the text is built, because the types and methods in it are
  // looked up by name.
  engine::registerUiComponents();
  // The scene text reaches these methods as "UiTestSink.Take" and "UiTestSink.Poke", that is, by
  // the registered name and not the C++ type name.
  engine::ComponentRegistry::global().add<Sink>("UiTestSink").method("Take", &Sink::Take).method("Poke", &Sink::Poke);
  Engine eng;
  eng.emplace<Screen>(540, 960);
  // The text below is passed in directly, so no scene file has to exist in this folder. The name
  // "inline.json" only labels it.
  engine::SceneFileSource files(std::filesystem::temp_directory_path());
  engine::StagedObjects staged;
  std::string error;
  // An ASSERT, because the rest of the test follows pointers to objects that exist only if this
  // succeeds. The slider lists three calls: Take without "arg" gets the slider's value, Take with
  // "arg" gets the fixed 0.25, and Poke gets nothing.
  ASSERT_TRUE(files.buildFromText(R"({"objects": [
      {"id": "sink", "components": [{"type": "UiTestSink"}]},
      {"id": "canvas", "components": [{"type": "Canvas", "sortingOrder": 2}]},
      {"id": "slider", "parent": "canvas", "components": [
        {"type": "RectTransform", "sizeDelta": [800, 60]},
        {"type": "Slider", "minValue": 1, "maxValue": 3, "value": 7, "fillColor": "#ff8800",
         "onValueChanged": [{"target": "sink", "call": "UiTestSink.Take"},
                            {"target": "sink", "call": "UiTestSink.Take", "arg": 0.25},
                            {"target": "sink", "call": "UiTestSink.Poke"}]}]},
      {"id": "ok", "parent": "canvas", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1]},
        {"type": "Image", "shape": "RoundedRect", "cornerRadius": 30, "shadow": true},
        {"type": "Text", "text": "OK", "fontSize": 64, "alignment": "Left", "bold": true},
        {"type": "Button", "onClick": [{"target": "sink", "call": "UiTestSink.Poke"}]}]}
    ]})",
                                  "inline.json", staged, error))
      << error;
  // The objects were built apart from the engine and join its scene here, so findObject can find
  // them only from this point on.
  eng.adopt(std::move(staged));
  Sink* sink = eng.scene().findObject("sink")->getComponent<Sink>();
  Slider* slider = eng.scene().findObject("slider")->getComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 3);  // the authored 7 is clamped to the range on creation
  slider->setValue(2);
  // One change from 3 to 2 runs the three calls once each, in the order written. Clamping 7 to 3
  // on creation ran none of them, or there would be more entries.
  EXPECT_THAT(sink->got, ElementsAre(2.0f, 0.25f));
  EXPECT_EQ(sink->pokes, 1);
  // Clicks directly, since this engine has neither an input nor a UI system to deliver a pointer.
  eng.scene().findObject("ok")->getComponent<Button>()->click();
  EXPECT_EQ(sink->pokes, 2);
}

// ---------------------------------------------------------------- layout

TEST(RectTransformLayout, RectsForAnchorsPivotsSizesAndScales) {
  // `min` and `max` are measured from the lower left corner of the 540 × 960 parent, before the
  // parent's own scale is applied.
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    float scale;        // the element's local scale
    float parentScale;  // the parent's (a centred 540 × 960 box under the canvas)
    glm::vec2 min, max; // expected, reference units of the view
  };
  const glm::vec2 mid{0.5f, 0.5f}, zero{0, 0}, one{1, 1};
  // The size is the anchor span times the parent's size plus sizeDelta, and the pivot lies at the
  // anchor point plus anchoredPosition. The margin row gives 540 - 40 = 500 by 960 - 60 = 900,
  // centred. The top-left row puts the pivot at (0 + 20, 960 - 30) = (20, 930), from which the box
  // extends 100 right and 50 down. A local scale then works about the pivot.
  const Case cases[] = {
      {"centred box", mid, mid, mid, {200, 100}, zero, 1, 1, {170, 430}, {370, 530}},
      {"stretched to the parent", zero, one, mid, zero, zero, 1, 1, {0, 0}, {540, 960}},
      {"stretched with a margin", zero, one, mid, {-40, -60}, zero, 1, 1, {20, 30}, {520, 930}},
      {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {20, -30}, 1, 1, {20, 880}, {120, 930}},
      {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {200, 100}, {-10, 10}, 1, 1, {330, 10}, {530, 110}},
      {"bottom strip", zero, {1, 0}, {0.5f, 0}, {0, 120}, {0, 40}, 1, 1, {0, 40}, {540, 160}},
      {"scaled about its centre", mid, mid, mid, {100, 100}, zero, 2, 1, {170, 380}, {370, 580}},
      {"scaled about its corner", zero, zero, zero, {200, 200}, {100, 100}, 0.5f, 1, {100, 100}, {200, 200}},
      {"inside a half-scaled parent", zero, one, mid, zero, zero, 1, 0.5f, {0, 0}, {540, 960}},
      {"offset inside a half-scaled parent", mid, mid, mid, {100, 100}, {200, 0}, 1, 0.5f, {420, 430}, {520, 530}},
  };
  // The parent box sits at (270, 480)-(810, 1440) of the view; expectations are relative to it.
  const glm::vec2 parentMin{270, 480}, parentCentre{540, 960};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new engine for each row, so no objects or scales carry over. It has no Screen, since
    // rect() answers in reference units and not pixels.
    Engine eng;
    SceneObject& canvas = eng.scene().createObject("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& parent = eng.scene().createObject("Parent", &canvas);
    parent.addComponent<RectTransform>().sizeDelta = {540, 960};
    parent.transform().setLocalScale(glm::vec3(k.parentScale, k.parentScale, 1));
    SceneObject& o = eng.scene().createObject("Element", &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = k.anchorMin;
    rt.anchorMax = k.anchorMax;
    rt.pivot = k.pivot;
    rt.sizeDelta = k.sizeDelta;
    rt.anchoredPosition = k.anchoredPosition;
    o.transform().setLocalScale(glm::vec3(k.scale, k.scale, 1));
    // Expected rects are given in the unscaled parent's space; the parent scales about its centre.
    const glm::vec2 wantMin = parentCentre + (parentMin + k.min - parentCentre) * k.parentScale;
    // Worked for the offset row at half scale: min (420, 430) is (690, 910) in the view, or (150,
    // -50) from the centre, which halves to (75, -25) and gives (615, 935). In the same way max
    // becomes (665, 985), so the 100-unit box ends up 50 wide.
    const glm::vec2 wantMax = parentCentre + (parentMin + k.max - parentCentre) * k.parentScale;
    const engine::UIRect r = rt.rect();
    EXPECT_NEAR(r.min.x, wantMin.x, 1e-3);
    EXPECT_NEAR(r.min.y, wantMin.y, 1e-3);
    EXPECT_NEAR(r.max.x, wantMax.x, 1e-3);
    EXPECT_NEAR(r.max.y, wantMax.y, 1e-3);
  }
}

TEST(RectTransformLayout, PixelsFollowTheLetterboxedViewAndTheObjectsLocalPosition) {
  Engine eng;
  SceneObject& canvas = eng.scene().createObject("Canvas");
  canvas.addComponent<Canvas>();
  SceneObject& o = eng.scene().createObject("Bar", &canvas);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = {0, 1};
  rt.anchorMax = {1, 1};
  rt.pivot = {0.5f, 1};
  // The width comes wholly from the anchors, which span the parent, and sizeDelta adds nothing to
  // it. The height is 192 units, or 96 pixels at this scale.
  rt.sizeDelta = {0, 192};
  const Screen wide(1000, 960);  // view 540 × 960 centred: bars of 230 pixels on each side
  const engine::PixelRect p = rt.pixelRect(wide);
  EXPECT_FLOAT_EQ(p.x, 230);
  // Pixel y counts down from the top of the window, so a bar anchored to the top edge starts at 0
  // although its anchor is y = 1.
  EXPECT_FLOAT_EQ(p.y, 0);
  EXPECT_FLOAT_EQ(p.w, 540);
  EXPECT_FLOAT_EQ(p.h, 96);
  o.transform().setLocalPosition({100, -200, 0});  // a position tween moves it in reference units
  const engine::PixelRect moved = rt.pixelRect(wide);
  // 100 units right is 50 pixels, so 230 becomes 280. 200 units down is 100 pixels, and since
  // pixel y grows downwards the result is +100.
  EXPECT_FLOAT_EQ(moved.x, 280);
  EXPECT_FLOAT_EQ(moved.y, 100);
}

// ---------------------------------------------------------------- drawing

namespace {

// Stands in for a real renderer by writing each fill or text call as one line, so a whole frame
// can be compared with a list. Clipping and images are accepted but leave no line.
struct DrawJournal : engine::DrawContext {
  std::vector<std::string> calls;
  void fillRect(const engine::PixelRect& r, engine::Color c) override { note("rect", r, c); }
  void fillRoundedRect(const engine::PixelRect& r, float radius, engine::Color c) override { note("round", r, c); }
  // The points are not recorded, so a polygon appears with an empty rectangle and only its alpha
  // tells it apart.
  void fillPolygon(std::span<const glm::vec2>, engine::Color c) override { note("poly", {}, c); }
  void fillCircle(glm::vec2 centre, float radius, engine::Color c) override {
    // Written as the bounding square, so a circle can be compared with a box: radius 25 around
    // (270, 480) becomes 245,455 50x50.
    note("circle", {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, c);
  }
  void drawText(std::string_view text, const engine::TextStyle& s, const engine::PixelRect& r) override {
    // The size is cut to a whole number and the alpha is a rounded percentage. The rectangle is
    // left out, so the test does not check where text is placed.
    calls.push_back("text " + std::string(text) + " size " + std::to_string(static_cast<int>(s.size)) + " alpha " +
                    std::to_string(static_cast<int>(std::lround(s.color.a * 100))));
  }
  glm::vec2 measureText(std::string_view, const engine::TextStyle&) override { return {}; }
  void pushClip(const engine::PixelRect&) override {}
  void popClip() override {}
  void drawImage(const engine::ImagePixels&, const engine::PixelRect&) override {}
  void note(const char* what, const engine::PixelRect& r, engine::Color c) {
    // Coordinates are truncated, not rounded, so 567.5 is written as 567. Alpha is rounded to
    // whole percent, which hides small float errors.
    calls.push_back(std::string(what) + " " + std::to_string(static_cast<int>(r.x)) + "," +
                    std::to_string(static_cast<int>(r.y)) + " " + std::to_string(static_cast<int>(r.w)) + "x" +
                    std::to_string(static_cast<int>(r.h)) + " alpha " + std::to_string(static_cast<int>(std::lround(c.a * 100))));
  }
};

}  // namespace

TEST_F(UiFixture, DrawsCanvasesInOrderParentsBeforeChildrenAndSkipsWhatIsOff) {
  SceneObject& top = canvas(1);
  // Created second but with the lower order, so its panel must be drawn before anything on the
  // other canvas.
  SceneObject& bottom = canvas(-1);
  SceneObject& panel = box(bottom, "Panel", {0, 0}, {200, 100});
  panel.getComponent<Image>()->color = engine::Color(1, 0, 0, 0.5f);
  SceneObject& title = box(panel, "Title", {0, 0}, {200, 100}, false);
  auto& text = title.addComponent<engine::Text>();
  text.text = "Level 3";
  text.fontSize = 60;  // reference units: 30 pixels on this window
  SceneObject& badge = box(top, "Badge", {0, 0}, {100, 100});
  badge.getComponent<Image>()->shape = engine::ImageShape::Circle;
  // Hidden is switched off as an object and Off only has its Image disabled. Neither may leave a
  // line in the journal.
  box(top, "Hidden", {0, 0}, {50, 50}).setActive(false);
  box(top, "Off", {0, 0}, {50, 50}).getComponent<Image>()->setEnabled(false);
  SceneObject& pill = box(top, "Pill", {0, -200}, {400, 100});
  pill.getComponent<Image>()->shape = engine::ImageShape::RoundedRect;
  pill.getComponent<Image>()->shadow = true;
  // 400 × 100 units at half scale is 100 × 25 pixels. Centred at pixel (270, 580), it starts at
  // (220, 567.5).
  pill.transform().setLocalScale({0.5f, 0.5f, 1});  // a scale tween shrinks it about its pivot

  DrawJournal dc;
  // The lambda refers to the local journal, so a frame may be drawn only while this test is
  // running.
  ui.setDrawContextProvider([&]() -> engine::DrawContext* { return &dc; });
  engine.frame(/*draw=*/true);
  // The lower canvas comes first, with the panel before the text it contains. The pill gives two
  // lines, the faint shadow slightly lower and then the body, because the shadow has to lie
  // underneath.
  EXPECT_THAT(dc.calls, ElementsAre("rect 220,455 100x50 alpha 50", "text Level 3 size 30 alpha 100",
                                    "circle 245,455 50x50 alpha 100", "round 220,570 100x25 alpha 22",
                                    "round 220,567 100x25 alpha 100"));
}

// ---------------------------------------------------------------- input state

TEST_F(UiFixture, FirstFingerIsThePrimaryButtonAndTheOthersOnlyCount) {
  using K = InputEvent::Kind;
  // The last field is the finger's id. The ids are neither zero-based nor related to the order of
  // touches, so the primary finger has to be remembered as the first one down.
  queue->push({K::TouchDown, {10, 20}, 7});
  queue->push({K::TouchDown, {30, 40}, 8});
  frame();
  EXPECT_EQ(input.touchCount(), 2);
  EXPECT_TRUE(input.primaryDown());
  EXPECT_TRUE(input.primaryHeld());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(10, 20));
  // The other finger's move is queued first on purpose: the pointer must follow finger 7, not
  // whichever event came first or last.
  queue->push({K::TouchMove, {50, 60}, 8});
  queue->push({K::TouchMove, {11, 21}, 7});
  frame();
  EXPECT_FALSE(input.primaryDown());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(11, 21));
  // The argument is a position in the list of touches and not a finger id, so finger 8 is found at
  // 1.
  EXPECT_EQ(input.touchPosition(1), glm::vec2(50, 60));
  queue->push({K::TouchUp, {12, 22}, 7});
  frame();
  EXPECT_TRUE(input.primaryUp());
  EXPECT_FALSE(input.primaryHeld());  // the second finger does not take over the button
  EXPECT_EQ(input.touchCount(), 1);
  // The pointer stays where the first finger lifted and does not jump to the finger still down.
  EXPECT_EQ(input.pointerPosition(), glm::vec2(12, 22));
  // Lifting the finger that was not primary must not look like a release of the button.
  queue->push({K::TouchUp, {50, 60}, 8});
  // Sent twice within one frame, which still has to read as a single keyDown state, and that state
  // must be gone in the next frame.
  queue->key(Key::Escape);
  queue->key(Key::Escape);
  frame();
  EXPECT_FALSE(input.primaryUp());
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_TRUE(input.keyDown(Key::Escape));
  EXPECT_FALSE(input.keyDown(Key::Space));
  frame();
  EXPECT_FALSE(input.keyDown(Key::Escape));  // only in the frame it went down
}

TEST(KeyNames, EveryKeyHasOneCanonicalNameAndAliasesReadBack) {
  // Walks the enum by number, so it relies on None being the first value, Backquote the last, and
  // no gaps between. A key added after Backquote would not be visited unless this bound is
  // changed.
  for (int k = static_cast<int>(Key::None); k <= static_cast<int>(Key::Backquote); ++k) {
    const Key key = static_cast<Key>(k);
    // The round trip also proves that names are unique: if two keys shared one, reading it back
    // could give only one of them.
    EXPECT_EQ(engine::keyFromName(engine::keyName(key)), key) << engine::keyName(key);
  }
  EXPECT_STREQ(engine::keyName(Key::Digit7), "Digit7");
  EXPECT_STREQ(engine::keyName(Key::F12), "F12");
  EXPECT_STREQ(engine::keyName(Key::Z), "Z");
  // Aliases work in one direction only. They are accepted when read, while keyName gives back a
  // single name per key.
  EXPECT_EQ(engine::keyFromName("Enter"), Key::Return);
  EXPECT_EQ(engine::keyFromName("Up"), Key::UpArrow);
  EXPECT_EQ(engine::keyFromName("escape"), std::nullopt);  // names are exact
}

// ---------------------------------------------------------------- scripted input

TEST_F(UiFixture, ScriptPlaysItsTimelineOnTheGameClock) {
  SceneObject& c = canvas();
  SceneObject& next = box(c, "NextButton", {300, -600}, {200, 100});
  // The loop sets `frameNumber` before stepping, so a click handled inside that step records the
  // right frame.
  int frameNumber = 0, clickedFrame = 0;
  next.addComponent<Button>().clicked.subscribe([&] { clickedFrame = frameNumber; });
  auto script = std::make_unique<engine::ScriptedInput>(engine);
  // Kept because ownership moves to `input` below, while the test still has to set the locator and
  // ask whether the script has finished. From then on the fixture's queue is out of use.
  engine::ScriptedInput& s = *script;
  std::string error;
  // The first two entries are out of time order on purpose, so the release at 1.0 must wait for
  // the press at 0.5. One click names an object that does not exist, and the script must carry on
  // after it.
  ASSERT_TRUE(s.loadScriptText(R"({"events": [
      {"t": 1.0, "pointer": "up"},
      {"t": 0.5, "pointer": "down", "x": 0.25, "y": 0.75},
      {"t": 1.0, "key": "Escape"},
      {"t": 1.5, "click": "NextButton"},
      {"t": 1.5, "key": "Space"},
      {"t": 1.6, "click": "NoSuchButton"},
      {"t": 2.0, "touch": "down", "x": 0.5, "y": 0.5, "finger": 3},
      {"t": 2.25, "touch": "up", "finger": 3}
    ]})",
                                "timeline.json", error))
      << error;
  EXPECT_EQ(s.eventCount(), 8u);
  input.setBackend(std::move(script));
  // Lets a "click" entry find its target by name. The position is asked for while the script
  // plays, so it comes from the layout and not from the file.
  s.setLocator([this](std::string_view name) { return ui.centerOf(name); });

  std::vector<int> downs, ups, held, escapes, spaces, touching;
  // A value no position inside the window can have, so the later comparison fails if no press was
  // seen.
  glm::vec2 pressedAt{-1};
  // 150 frames are 2.5 s at 60 fps, enough to pass the last event at 2.25 s, which falls in frame
  // 136.
  for (int f = 1; f <= 150; ++f) {
    frameNumber = f;
    frame();
    if (input.primaryDown()) downs.push_back(f);
    if (input.primaryDown() && downs.size() == 1) pressedAt = input.pointerPosition();
    if (input.primaryUp()) ups.push_back(f);
    if (input.primaryHeld()) held.push_back(f);
    if (input.keyDown(Key::Escape)) escapes.push_back(f);
    if (input.keyDown(Key::Space)) spaces.push_back(f);
    if (input.touchCount() == 1) touching.push_back(f);
  }
  // t is compared with the clock at the start of the frame: t = 0.5 s at 60 fps is frame 31.
  EXPECT_THAT(downs, ElementsAre(31, 91, 121));
  // The release at 1.0 s falls in frame 61. The click takes two frames, down in 91 and up in 92,
  // and the finger lifts at 2.25 s in frame 136.
  EXPECT_THAT(ups, ElementsAre(61, 92, 136));
  // The button counts as held from the frame it goes down up to the one before its release: 31 to
  // 60, then 91 alone, then 121 to 135.
  EXPECT_EQ(held.size(), 30u + 1u + 15u);
  EXPECT_THAT(escapes, ElementsAre(61));
  EXPECT_THAT(spaces, ElementsAre(92));  // waits for the click's release
  EXPECT_EQ(clickedFrame, 92);
  EXPECT_EQ(touching.front(), 121);
  EXPECT_EQ(touching.back(), 135);
  EXPECT_EQ(pressedAt, screen.fromViewFraction({0.25f, 0.75f}));
  EXPECT_TRUE(s.finished());
  // The index counts from zero in the script, so events[5] is the sixth entry, the click on the
  // missing button. That failure is reported in the log and does not stop playback.
  bool logged = false;
  for (const auto& line : engine::Log::lines())
    if (line.text.find("timeline.json: events[5]") != std::string::npos && line.text.find("NoSuchButton") != std::string::npos)
      logged = true;
  EXPECT_TRUE(logged);
}

TEST(ScriptedInputFiles, MalformedScriptsAreRefusedNamingTheFileAndTheEvent) {
  // `message` is only a part of the expected error, so some rows leave out the file name and check
  // just the event and the reason.
  struct Case {
    const char* text;
    const char* message;
  };
  // Each row breaks one rule, going from the whole text, to the top-level keys, to a single event.
  // 1e999 is valid JSON grammar but too large for a double, so the JSON parser itself refuses it,
  // before any check of "t" is made.
  const Case cases[] = {
      {R"({"events": [)", "bad.json: not valid JSON"},
      {R"({"events": [{"t": 1e999, "pointer": "down"}]})", "bad.json: not valid JSON: [json.exception.out_of_range.406]"},
      {R"([])", "bad.json: expected an object with an \"events\" array"},
      {R"({"events": [], "speed": 2})", "bad.json: unknown key \"speed\""},
      {R"({"events": [7]})", "bad.json: events[0]: expected an object, got a number"},
      {R"({"events": [{"t": 1, "key": "A"}, {"t": 2, "tap": "x"}]})", "bad.json: events[1]: unknown key \"tap\""},
      {R"({"events": [{"t": 2}]})", "bad.json: events[0]: unknown event kind"},
      {R"({"events": [{"pointer": "down"}]})", "bad.json: events[0]: needs \"t\""},
      {R"({"events": [{"t": "soon", "pointer": "down"}]})", "events[0]: \"t\" must be a number, got a text"},
      {R"({"events": [{"t": -1, "pointer": "down"}]})", "events[0]: \"t\" must be 0 or more"},
      {R"({"events": [{"t": 1, "pointer": "down", "key": "A"}]})", "events[0]: has both"},
      {R"({"events": [{"t": 1, "pointer": "tap"}]})", "events[0]: unknown pointer action \"tap\""},
      {R"({"events": [{"t": 1, "pointer": "move"}]})", "events[0]: a move needs \"x\" and \"y\""},
      {R"({"events": [{"t": 1, "pointer": "down", "x": 0.5}]})", "events[0]: \"x\" and \"y\" come together"},
      {R"({"events": [{"t": 1, "pointer": "down", "x": 1.5, "y": 0}]})", "events[0]: \"x\" must be between 0 and 1"},
      {R"({"events": [{"t": 1, "key": "Esc"}]})", "events[0]: unknown key name \"Esc\""},
      {R"({"events": [{"t": 1, "click": ""}]})", "events[0]: \"click\" must be the name"},
      {R"({"events": [{"t": 1, "pointer": "down", "finger": 1}]})", "events[0]: \"finger\" belongs to touch events"},
      {R"({"events": [{"t": 1, "touch": "down", "finger": -2}]})", "events[0]: \"finger\" must be a whole number"},
  };
  Engine eng;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    engine::ScriptedInput s(eng);
    std::string error;
    EXPECT_FALSE(s.loadScriptText(k.text, "bad.json", error));
    EXPECT_THAT(error, HasSubstr(k.message));
    // A refused script must leave nothing behind. This matters for the row in which events[0] is
    // good and events[1] is not: the good one may not be kept.
    EXPECT_EQ(s.eventCount(), 0u);
  }
}

// Only a regular file of bounded size is read: a device never ends and a FIFO with no writer
// never answers, so neither may stall or exhaust the run.
TEST(ScriptedInputFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
  // The process id keeps test runs going on at the same time from sharing or deleting each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("cupful-script-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path fifo = dir / "fifo.json", big = dir / "big.json";
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. The loader therefore has to look at the file type before it opens the path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The padding is 5 × 1048576 = 5242880 spaces, and the 12 characters before and 2 after make
  // 5242894 bytes. The content is valid JSON with no events, so size is the only reason to refuse
  // it. The temporary stream closes at the end of the statement, so the file is complete before it
  // is loaded.
  std::ofstream(big) << R"({"events": [)" << std::string(5u << 20, ' ') << "]}";
  const std::pair<fs::path, const char*> cases[] = {
      {"/nonexistent/cupful/script.json", "/nonexistent/cupful/script.json: the script file does not exist"},
      {"/dev/zero", "/dev/zero: the script file is not a regular file"},
      {fifo, "fifo.json: the script file is not a regular file"},
      {dir, "the script file is a folder"},
      {big, "big.json: the script file is 5242894 bytes, more than the 4194304 accepted"},
  };
  Engine eng;
  for (const auto& [path, message] : cases) {
    engine::ScriptedInput s(eng);
    std::string error;
    EXPECT_FALSE(s.loadScript(path, error));
    EXPECT_THAT(error, HasSubstr(message));
  }
  // Removes the FIFO and the large file along with their folder. A failed EXPECT above does not
  // skip this, since it lets the test go on.
  fs::remove_all(dir);
}
