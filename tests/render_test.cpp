#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL2/SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>
#include <fstream>

#include "kit/kite_animations.h"
#include "png_support.h"

#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/render/camera.h"
#include "platform/render/geometry.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/tween/tweens.h"

namespace fs = std::filesystem;
using engine::Bounds2D;
using engine::Camera;
using engine::CameraView;
using engine::Color;
using engine::Engine;
using engine::ParticleSystem;
using engine::PixelRect;
using engine::Renderer;
using engine::SceneObject;
using engine::Screen;
using engine::SpriteRenderer;
using engine::SpriteShape;
using engine::TextMesh;
using testing_support::Image;
using testing_support::loadPng;
using testing_support::NearColor;
using testing_support::Rgb;

namespace {

Rgb rgb(Color c) { return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255))}; }

// An engine with a screen and a headless renderer; the scene is built in code.
struct RenderTest : ::testing::Test {
  Engine engine;
  Screen* screen;
  Renderer* renderer;
  fs::path dir;

  RenderTest() {
    engine::registerRenderComponents();
    screen = &engine.emplace<Screen>(540, 960);
    engine::RendererConfig config;
    config.fontDir = fs::path(CUPFUL_ASSET_DIR) / "fonts";
    std::string error;
    renderer = Renderer::install(engine, config, error);
    dir = fs::temp_directory_path() /
          ("cupful-render-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
  }
  ~RenderTest() override { fs::remove_all(dir); }

  Camera& addCamera(glm::vec2 at = {0, 0}, float size = 5, Color background = Color(0.2f, 0.4f, 0.6f)) {
    SceneObject& o = engine.scene().createObject("Camera");
    o.transform().setPosition({at, -10});
    Camera& cam = o.addComponent<Camera>();
    cam.orthographicSize = size;
    cam.backgroundColor = background;
    return cam;
  }
  SpriteRenderer& addSprite(const char* name, SpriteShape shape, glm::vec2 at, glm::vec2 size, Color color) {
    SceneObject& o = engine.scene().createObject(name);
    o.transform().setPosition({at, 0});
    SpriteRenderer& s = o.addComponent<SpriteRenderer>();
    s.shape = shape;
    s.size = size;
    s.color = color;
    return s;
  }
  // Draws one frame, captures it and reads the file back.
  Image shoot(const std::string& name = "shot.png") {
    fs::path path = dir / name;
    bool written = false;
    renderer->requestScreenshot(path.string(), [&](bool ok, const std::string&) { written = ok; });
    EXPECT_TRUE(renderer->needsDraw());
    engine.frame(renderer->needsDraw());
    EXPECT_TRUE(written);
    return loadPng(path);
  }
  Rgb pixelAtWorld(const Image& img, glm::vec2 world) {
    glm::vec2 p = Camera::main(engine)->worldToScreen({world, 0});
    return img.at(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

// Counts visibility calls on its object (in every frame: it listens).
struct VisibilityProbe : engine::Component {
  VisibilityProbe() { listenToVisibility(true); }
  int visible = 0, invisible = 0;
  void onBecameVisible() override { ++visible; }
  void onBecameInvisible() override { ++invisible; }
};

}  // namespace

// ---------------------------------------------------------------- camera mapping

TEST(CameraViewTest, ScreenAndWorldMapBothWaysWithLetterboxing) {
  struct Case {
    int w, h;
    PixelRect viewport;
  };
  const Case cases[] = {
      {540, 960, {0, 0, 540, 960}},          // portrait, exact aspect
      {1920, 1080, {656.25f, 0, 607.5f, 1080}},  // landscape: bars left and right
      {800, 800, {175, 0, 450, 800}},        // square
      {1080, 2400, {0, 240, 1080, 1920}},    // tall phone: bars top and bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen screen(c.w, c.h);
    CameraView view({2, -1}, 0, 5, screen);
    EXPECT_NEAR(view.viewport.x, c.viewport.x, 0.01f);
    EXPECT_NEAR(view.viewport.y, c.viewport.y, 0.01f);
    EXPECT_NEAR(view.viewport.w, c.viewport.w, 0.01f);
    EXPECT_NEAR(view.viewport.h, c.viewport.h, 0.01f);
    // The view's corners are the camera position ± (5 × 1080/1920, 5).
    glm::vec3 topLeft = view.screenToWorld({c.viewport.x, c.viewport.y});
    EXPECT_NEAR(topLeft.x, 2 - 5 * 0.5625f, 1e-4f);
    EXPECT_NEAR(topLeft.y, -1 + 5, 1e-4f);
    EXPECT_EQ(topLeft.z, 0);
    glm::vec3 mid = view.screenToWorld(c.viewport.center());
    EXPECT_NEAR(mid.x, 2, 1e-4f);
    EXPECT_NEAR(mid.y, -1, 1e-4f);
    for (glm::vec2 px : {glm::vec2(0, 0), glm::vec2(c.w * 0.3f, c.h * 0.8f), glm::vec2(c.w - 1.0f, 17)}) {
      glm::vec2 back = view.worldToScreen(view.screenToWorld(px));
      EXPECT_NEAR(back.x, px.x, 1e-2f);
      EXPECT_NEAR(back.y, px.y, 1e-2f);
    }
    // A pixel on a bar lies outside the view.
    if (c.viewport.x > 1) {
      glm::vec3 onBar = view.screenToWorld({c.viewport.x * 0.5f, c.h * 0.5f});
      EXPECT_FALSE(view.sees(Bounds2D::fromCenterSize(onBar, {0.01f, 0.01f})));
    }
  }
}

TEST(CameraViewTest, RotatedViewTurnsScreenAxesAndCullsItsCorners) {
  Screen screen(540, 960);
  const float quarter = 3.14159265f / 2;
  CameraView view({0, 0}, quarter, 5, screen);
  // Turned a quarter counter-clockwise: the screen's right points to world +y.
  glm::vec3 right = view.screenToWorld({540, 480});
  EXPECT_NEAR(right.x, 0, 1e-4f);
  EXPECT_NEAR(right.y, 5 * 0.5625f, 1e-4f);
  // The view now spans x ∈ [−5, 5], y ∈ [−2.81, 2.81].
  EXPECT_TRUE(view.sees(Bounds2D::fromCenterSize({4.9f, 0}, {0.1f, 0.1f})));
  EXPECT_FALSE(view.sees(Bounds2D::fromCenterSize({0, 4}, {0.1f, 0.1f})));
  // Slightly turned: a box in the corner of the enclosing box but outside the view is not seen.
  CameraView tilted({0, 0}, 0.3f, 5, screen);
  Bounds2D outer = tilted.worldBounds();
  EXPECT_FALSE(tilted.sees(Bounds2D::fromCenterSize(outer.max - glm::vec2(0.05f), {0.1f, 0.1f})));
  EXPECT_TRUE(tilted.sees(Bounds2D::fromCenterSize({0, 0}, {0.1f, 0.1f})));
}

TEST_F(RenderTest, MainCameraIsTheFirstEnabledOneAndFollowsItsTransform) {
  EXPECT_EQ(Camera::main(engine), nullptr);
  Camera& off = addCamera({0, 0});
  off.setEnabled(false);
  Camera& on = addCamera({3, 4}, 2);
  EXPECT_EQ(Camera::main(engine), &on);
  glm::vec3 mid = on.screenToWorld(screen->viewport().center());
  EXPECT_NEAR(mid.x, 3, 1e-4f);
  EXPECT_NEAR(mid.y, 4, 1e-4f);
  on.setEnabled(false);  // switching cameras is not a change of the scene's objects
  off.setEnabled(true);
  EXPECT_EQ(Camera::main(engine), &off);
  off.setEnabled(false);
  on.setEnabled(true);
  EXPECT_EQ(Camera::main(engine), &on);
  on.transform().setPosition({-1, 0, -10});  // a follow or shake moves the transform
  EXPECT_NEAR(on.screenToWorld(screen->viewport().center()).x, -1, 1e-4f);
  screen->setSize(1920, 1080);  // the conversion uses the current window size
  EXPECT_NEAR(on.worldToScreen({-1, 0, 0}).x, 960, 1e-3f);
}

// ---------------------------------------------------------------- rendering

TEST_F(RenderTest, OffscreenFrameShowsBackgroundSpritesAndBars) {
  ASSERT_NE(renderer, nullptr);
  const Color background(0.2f, 0.4f, 0.6f), red(1, 0, 0), blue(0, 0, 1);
  addCamera({0, 0}, 5, background);
  addSprite("box", SpriteShape::Box, {0, 0}, {2, 2}, red);
  addSprite("circle", SpriteShape::Circle, {1.5f, 3}, {1.5f, 1.5f}, blue);

  Image img = shoot("portrait.png");
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  EXPECT_EQ(img.channels, 3);  // written as 24-bit RGB, no alpha
  EXPECT_THAT(img.at(5, 5), NearColor(rgb(background), 1));
  EXPECT_THAT(pixelAtWorld(img, {0, 0}), NearColor(rgb(red), 1));
  EXPECT_THAT(pixelAtWorld(img, {0.9f, -0.9f}), NearColor(rgb(red), 1));
  EXPECT_THAT(pixelAtWorld(img, {1.1f, 0}), NearColor(rgb(background), 1));
  EXPECT_THAT(pixelAtWorld(img, {1.5f, 3}), NearColor(rgb(blue), 1));
  // The corner of the circle's square is outside the circle.
  EXPECT_THAT(pixelAtWorld(img, {1.5f + 0.7f, 3 + 0.7f}), NearColor(rgb(background), 1));

  // Landscape window: the view keeps its portrait shape, with bars at the sides.
  screen->setSize(960, 540);
  Image wide = shoot("landscape.png");
  ASSERT_EQ(wide.width, 960);
  ASSERT_EQ(wide.height, 540);
  EXPECT_THAT(wide.at(10, 270), NearColor(rgb(renderer->barColor), 1));
  EXPECT_THAT(wide.at(950, 270), NearColor(rgb(renderer->barColor), 1));
  EXPECT_THAT(wide.at(480, 10), NearColor(rgb(background), 1));
  EXPECT_THAT(wide.at(480, 270), NearColor(rgb(red), 1));
  // A sprite reaching past the view is cut at the viewport's edge.
  addSprite("wide", SpriteShape::Box, {0, -4}, {20, 0.5f}, Color(0, 1, 0));
  Image cut = shoot("cut.png");
  int y = static_cast<int>(Camera::main(engine)->worldToScreen({0, -4, 0}).y);
  EXPECT_THAT(cut.at(480, y), NearColor(Rgb{0, 255, 0}, 1));
  EXPECT_THAT(cut.at(300, y), NearColor(rgb(renderer->barColor), 1));
}

TEST_F(RenderTest, DrawOrderFollowsSortingOrderThenCreation) {
  addCamera();
  const Color green(0, 1, 0), red(1, 0, 0), blue(0, 0, 1);
  addSprite("top", SpriteShape::Box, {-2, 0}, {1, 1}, green).sortingOrder = 5;
  addSprite("under", SpriteShape::Box, {-2, 0}, {1, 1}, red);
  addSprite("first", SpriteShape::Box, {2, 0}, {1, 1}, red);
  addSprite("second", SpriteShape::Box, {2, 0}, {1, 1}, blue);  // same order: the later one is on top
  Image img = shoot();
  EXPECT_THAT(pixelAtWorld(img, {-2, 0}), NearColor(rgb(green), 1));
  EXPECT_THAT(pixelAtWorld(img, {2, 0}), NearColor(rgb(blue), 1));
}

TEST_F(RenderTest, ShapesFollowTheWorldTransformAndTint) {
  addCamera();
  // Under a rotated, scaled parent: a 1 × 1 box scaled to 4 × 0.5 and turned 90° is tall.
  SceneObject& parent = engine.scene().createObject("parent");
  parent.transform().setPosition({-1, 1, 0});
  parent.transform().setEulerAngles({0, 0, 90});
  SpriteRenderer& bar = addSprite("bar", SpriteShape::Box, {0, 0}, {1, 1}, Color(1, 1, 0));
  bar.transform().setParent(&parent, false);
  bar.transform().setLocalScale({4, 0.5f, 1});
  // A concave polygon (an L): its notch stays empty.
  SpriteRenderer& ell = addSprite("ell", SpriteShape::Polygon, {2, -2}, {1, 1}, Color(1, 0, 1));
  ell.points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  ell.setColor(Color(0, 1, 1));
  addSprite("ghost", SpriteShape::Box, {-2, -3}, {1, 1}, Color(1, 1, 1)).setAlpha(0);

  EXPECT_NEAR(bar.bounds().size().x, 0.5f, 1e-4f);
  EXPECT_NEAR(bar.bounds().size().y, 4, 1e-4f);
  Image img = shoot();
  EXPECT_THAT(pixelAtWorld(img, {-1, 2.8f}), NearColor(Rgb{255, 255, 0}, 1));
  EXPECT_THAT(pixelAtWorld(img, {-1.8f, 1}), NearColor(rgb(Color(0.2f, 0.4f, 0.6f)), 1));
  EXPECT_THAT(pixelAtWorld(img, {2.5f, -1.5f}), NearColor(Rgb{0, 255, 255}, 1));
  EXPECT_THAT(pixelAtWorld(img, {3.5f, -0.5f}), NearColor(rgb(Color(0.2f, 0.4f, 0.6f)), 1));  // the notch
  EXPECT_THAT(pixelAtWorld(img, {-2, -3}), NearColor(rgb(Color(0.2f, 0.4f, 0.6f)), 1));
}

TEST_F(RenderTest, HeadlessDrawsOnlyFramesThatAreCaptured) {
  addCamera();
  addSprite("box", SpriteShape::Box, {0, 0}, {1, 1}, Color(1, 0, 0));
  for (int i = 0; i < 5; ++i) engine.frame(renderer->needsDraw());
  EXPECT_EQ(renderer->framesDrawn(), 0u);
  std::string error;
  EXPECT_FALSE(renderer->captureTo((dir / "early.png").string(), error));
  EXPECT_THAT(error, testing::HasSubstr("no frame"));
  shoot();
  EXPECT_EQ(renderer->framesDrawn(), 1u);
  EXPECT_FALSE(renderer->needsDraw());
  // The last frame stays readable after the frame ended (end-of-frame capture).
  EXPECT_TRUE(renderer->captureTo((dir / "later" / "again.png").string(), error)) << error;
  EXPECT_EQ(loadPng(dir / "later" / "again.png").width, 540);
  // An unwritable path fails with a message, and the callback hears of it.
  std::ofstream(dir / "file") << "x";
  bool called = false, ok = true;
  renderer->requestScreenshot((dir / "file" / "x.png").string(), [&](bool o, const std::string&) { called = true; ok = o; });
  engine.frame(renderer->needsDraw());
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
}

TEST_F(RenderTest, DrawContextClipsNestInsideEachOther) {
  // The user interface draws after the world, in window pixels, through the DrawContext service.
  struct Overlay : engine::EngineSystem {
    Engine& e;
    explicit Overlay(Engine& en) : e(en) {}
    void render() override {
      engine::DrawContext* dc = e.get<engine::DrawContext>();
      dc->pushClip({100, 100, 200, 200});
      dc->pushClip({200, 200, 300, 300});  // intersects to 200..300
      dc->fillRect({0, 0, 540, 960}, Color(1, 1, 1));
      dc->popClip();
      dc->popClip();
      dc->fillCircle({400, 700}, 50, Color(0, 0, 0));
    }
  };
  engine.emplace<Overlay>(engine);
  addCamera();
  Image img = shoot();
  EXPECT_THAT(img.at(250, 250), NearColor(Rgb{255, 255, 255}, 0));
  EXPECT_THAT(img.at(150, 150), NearColor(rgb(Color(0.2f, 0.4f, 0.6f)), 1));
  EXPECT_THAT(img.at(310, 250), NearColor(rgb(Color(0.2f, 0.4f, 0.6f)), 1));
  EXPECT_THAT(img.at(400, 700), NearColor(Rgb{0, 0, 0}, 0));
  EXPECT_THAT(img.at(400, 755), NearColor(rgb(Color(0.2f, 0.4f, 0.6f)), 1));
}

TEST(RendererWindowTest, WindowModeDrawsThroughItsTargetAndHandlesQuitAndResize) {
  // The offscreen video driver stands in for a display: a real window, its own SDL renderer.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  engine::registerRenderComponents();
  Engine engine;
  Screen& screen = engine.emplace<Screen>(270, 480);
  engine::RendererConfig config;
  config.headless = false;
  config.vsync = false;
#if defined(__SANITIZE_ADDRESS__)
  // The GL stack that the offscreen driver loads with a window keeps memory that only its
  // unloading drops, which the leak checker then reports at exit. The headless tests check the
  // shared drawing code for leaks; here the window's allocations are left out.
  __lsan::ScopedDisabler notOurs;
#endif
  std::string error;
  Renderer* renderer = Renderer::install(engine, config, error);
  ASSERT_NE(renderer, nullptr) << error;
  EXPECT_TRUE(renderer->needsDraw());
  SceneObject& cam = engine.scene().createObject("Camera");
  cam.addComponent<Camera>().backgroundColor = Color(0, 0, 0);
  SceneObject& ball = engine.scene().createObject("Ball");
  auto& s = ball.addComponent<SpriteRenderer>();
  s.shape = SpriteShape::Circle;
  s.size = {4, 4};
  s.color = Color(1, 0, 0);
  s.outlineWidth = 0.3f;
  s.outlineColor = Color(0, 0, 1);
  SceneObject& label = engine.scene().createObject("Label");
  label.transform().setPosition({0, 3, 0});
  label.addComponent<TextMesh>().text = "Hi";
  engine.frame(renderer->needsDraw());
  const uint64_t rasters = renderer->textRasterCount();
  // Presented, yet still readable: the frame lives in the target texture.
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->readPixels(rgb, w, h, error)) << error;
  ASSERT_EQ(w, 270);
  auto px = [&](int x, int y) { return Rgb{rgb[(y * w + x) * 3], rgb[(y * w + x) * 3 + 1], rgb[(y * w + x) * 3 + 2]}; };
  EXPECT_THAT(px(135, 240), NearColor(Rgb{255, 0, 0}, 1));
  glm::vec2 rim = Camera::main(engine)->worldToScreen({-1.95f, 0, 0});
  EXPECT_THAT(px(static_cast<int>(rim.x), 240), NearColor(Rgb{0, 0, 255}, 40));
  EXPECT_THAT(px(5, 5), NearColor(Rgb{0, 0, 0}, 0));

  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 480, 480);
  SDL_PushEvent(&resize);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  engine.frame(true);
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(screen.width(), 480);
  EXPECT_EQ(renderer->textRasterCount(), rasters);  // a new target for the new size, the same texts
}

// ---------------------------------------------------------------- visibility

TEST_F(RenderTest, BecameVisibleFiresOnceWhenAnObjectMovesIntoView) {
  addCamera();
  SpriteRenderer& s = addSprite("mover", SpriteShape::Box, {20, 0}, {1, 1}, Color(1, 0, 0));
  auto& probe = s.gameObject().addComponent<VisibilityProbe>();
  // Visibility runs in headless frames that draw nothing.
  engine.frame();
  engine.frame();
  EXPECT_EQ(probe.visible, 0);
  s.transform().setPosition({3.2f, 0, 0});  // only its edge overlaps the view (half width 2.8125)
  engine.frame();
  engine.frame();
  EXPECT_EQ(probe.visible, 1);
  EXPECT_EQ(probe.invisible, 0);
  EXPECT_TRUE(s.isVisible());
  s.transform().setPosition({0, -7, 0});
  engine.frame();
  EXPECT_EQ(probe.invisible, 1);
  s.transform().setPosition({0, 0, 0});
  engine.frame();
  EXPECT_EQ(probe.visible, 2);
  // A disabled renderer is not seen.
  s.setEnabled(false);
  engine.frame();
  EXPECT_EQ(probe.invisible, 2);
  EXPECT_EQ(renderer->framesDrawn(), 0u);
}

// Frames nobody sees work out visibility only while a component listens: one that does not
// listen hears nothing in them but hears on a drawn frame, and isVisible() answers at any time.
TEST_F(RenderTest, UndrawnFramesWorkOutVisibilityOnlyWhileSomeoneListens) {
  struct Deaf : engine::Component {
    int visible = 0;
    void onBecameVisible() override { ++visible; }
  };
  addCamera();
  SpriteRenderer& s = addSprite("s", SpriteShape::Box, {20, 0}, {1, 1}, Color(1, 0, 0));
  auto& deaf = s.gameObject().addComponent<Deaf>();
  engine.frame();
  s.transform().setPosition({0, 0, 0});
  engine.frame();
  EXPECT_EQ(deaf.visible, 0) << "nobody listens and nobody sees";
  EXPECT_TRUE(s.isVisible()) << "asked, the answer catches up";
  engine.frame(true);
  EXPECT_EQ(deaf.visible, 1) << "a drawn frame tells";

  auto& ear = s.gameObject().addComponent<VisibilityProbe>();
  s.transform().setPosition({0, -20, 0});
  engine.frame();
  EXPECT_EQ(ear.invisible, 1) << "a listener is told in frames nobody sees";
  ear.setEnabled(false);  // no one listens any more
  s.transform().setPosition({0, 0, 0});
  engine.frame();
  EXPECT_EQ(deaf.visible, 1);
  ear.setEnabled(true);
  engine.frame();
  EXPECT_EQ(deaf.visible, 2) << "listening again: the skipped change is found";
}

// The kit's animation that plays when first seen listens until it has played, so it starts in
// a headless run as in a window.
TEST_F(RenderTest, AnAnimationThatPlaysWhenSeenStartsInFramesNobodySees) {
  engine::Tweens& tweens = engine.emplace<engine::Tweens>(engine);
  addCamera();
  SpriteRenderer& s = addSprite("s", SpriteShape::Box, {20, 0}, {1, 1}, Color(1, 0, 0));
  s.gameObject().setActive(false);  // fields first, as a scene file sets them
  auto& a = s.gameObject().addComponent<Kite::Animations::MovementAnimation>();
  a._playMode = Kite::Animations::AnimationPlayMode::PlayOnVisible;
  a.to = 1;
  s.gameObject().setActive(true);
  for (int i = 0; i < 5; ++i) engine.frame();
  EXPECT_EQ(tweens.liveCount(), 0u) << "out of view";
  s.transform().setPosition({0, 0, 0});
  engine.frame();
  EXPECT_TRUE(a._tween.alive());
  EXPECT_EQ(engine.visibilityListeners(), 0) << "played: it stops listening";
}

TEST_F(RenderTest, SpriteAndIdleParticleBoundsFollowTheirChainAndFields) {
  // Bounds are remembered between frames; each input must still move them.
  SceneObject& parent = engine.scene().createObject("parent");
  SpriteRenderer& s = addSprite("s", SpriteShape::Box, {0, 0}, {1, 1}, Color(1, 0, 0));
  s.transform().setParent(&parent, false);
  auto& fx = s.gameObject().addComponent<ParticleSystem>();
  fx.emissionRadius = 0.5f;
  auto centre = [](const Bounds2D& b) { return b.center(); };
  EXPECT_EQ(centre(s.bounds()), glm::vec2(0, 0));
  parent.transform().setPosition({2, 0, 0});
  EXPECT_EQ(centre(s.bounds()), glm::vec2(2, 0)) << "a parent moved";
  EXPECT_EQ(centre(fx.bounds()), glm::vec2(2, 0));
  s.size = {3, 1};
  EXPECT_NEAR(s.bounds().size().x, 3, 1e-5f) << "size";
  s.shape = SpriteShape::Polygon;
  s.points = {{0, 0}, {1, 0}, {0, 1}};
  EXPECT_NEAR(s.bounds().min.x, 2, 1e-5f) << "shape";
  s.points = {{0, 0}, {2, 0}, {0, 1}};
  EXPECT_NEAR(s.bounds().max.x, 2 + 6, 1e-5f) << "a point";
  fx.emissionRadius = 1;
  EXPECT_NEAR(fx.bounds().size().x, 2, 1e-5f) << "emission radius";
  parent.transform().setLocalScale({2, 2, 1});
  EXPECT_NEAR(fx.bounds().size().x, 2, 1e-5f) << "local scaling ignores the parent's scale";
  fx.scalingMode = engine::ParticleScaling::Hierarchy;
  EXPECT_NEAR(fx.bounds().size().x, 4, 1e-5f) << "scaling mode";
}

TEST_F(RenderTest, TextBoundsAndCameraPoseFollowTheirChainAndFields) {
  // Both are remembered between frames; each input must still move them.
  SceneObject& parent = engine.scene().createObject("parent");
  SceneObject& o = engine.scene().createObject("text");
  o.transform().setParent(&parent, false);
  TextMesh& t = o.addComponent<TextMesh>();
  t.text = "12";
  const Bounds2D two = t.bounds();
  parent.transform().setPosition({2, 0, 0});
  EXPECT_NEAR(t.bounds().center().x, two.center().x + 2, 1e-5f) << "a parent moved";
  t.text = "1234";
  EXPECT_GT(t.bounds().size().x, two.size().x * 1.5f) << "text";
  t.text = "12";
  (void)t.worldSize();  // measured again elsewhere, then changed back
  t.text = "1234";
  (void)t.worldSize();
  EXPECT_GT(t.bounds().size().x, two.size().x * 1.5f) << "text measured by someone else";
  t.fontSize = 2;
  EXPECT_GT(t.bounds().size().x, two.size().x * 3) << "font size";
  t.alignment = engine::TextAlign::Left;
  EXPECT_NEAR(t.bounds().min.x, 2, 1e-5f) << "alignment";

  Camera& cam = addCamera();
  cam.transform().setParent(&parent, false);
  EXPECT_NEAR(cam.view().center.x, 2, 1e-5f);
  parent.transform().setPosition({5, 0, 0});
  EXPECT_NEAR(cam.view().center.x, 5, 1e-5f) << "a parent moved";
  parent.transform().setRotation(engine::Transform::fromEuler({0, 0, 90}));
  EXPECT_NEAR(cam.view().angle, glm::radians(90.0f), 1e-5f) << "a parent turned";
}

TEST_F(RenderTest, ObjectWithTwoDrawablesBecomesVisibleOnce) {
  addCamera();
  SpriteRenderer& s = addSprite("both", SpriteShape::Box, {0, 0}, {1, 1}, Color(1, 0, 0));
  TextMesh& t = s.gameObject().addComponent<TextMesh>();
  t.text = "12";
  auto& probe = s.gameObject().addComponent<VisibilityProbe>();
  engine.frame();
  EXPECT_EQ(probe.visible, 1);
  s.setEnabled(false);  // the text still shows the object
  engine.frame();
  EXPECT_EQ(probe.invisible, 0);
}

// The pass looks only at drawables whose answer changed: an object is seen as long as any of
// its drawables is, through a camera move, a drawable handing over to another in one frame,
// and its last drawable's removal.
TEST_F(RenderTest, VisibilityFollowsTheCameraAndTheObjectsDrawablesTogether) {
  Camera& cam = addCamera();
  SpriteRenderer& s = addSprite("pair", SpriteShape::Box, {0, 0}, {1, 1}, Color(1, 0, 0));
  SceneObject& other = engine.scene().createObject("other");
  other.transform().setParent(&s.gameObject(), false);
  other.transform().setLocalPosition({20, 0, 0});
  SpriteRenderer& far = other.addComponent<SpriteRenderer>();
  auto& probe = s.gameObject().addComponent<VisibilityProbe>();
  engine.frame();
  ASSERT_EQ(probe.visible, 1);
  EXPECT_FALSE(far.isVisible());
  cam.transform().setPosition({20, 0, -10});  // away from the object, onto its child
  engine.frame();
  EXPECT_EQ(probe.invisible, 1);
  EXPECT_TRUE(far.isVisible());
  cam.transform().setPosition({0, 0, -10});
  engine.frame();
  EXPECT_EQ(probe.visible, 2);

  // Its sprite's outline leaves the view while its text comes in, in the same frame: no calls.
  TextMesh& t = s.gameObject().addComponent<TextMesh>();
  t.text = "";
  engine.frame();
  s.shape = SpriteShape::Polygon;
  s.points = {{20, 0}, {21, 0}, {20, 1}};
  t.text = "12";
  engine.frame();
  EXPECT_FALSE(s.isVisible());
  EXPECT_TRUE(t.isVisible());
  EXPECT_EQ(probe.visible, 2);
  EXPECT_EQ(probe.invisible, 1);
  // Both taken out, the object leaves the view at the next pass.
  s.setEnabled(false);
  t.setEnabled(false);
  engine.frame();
  EXPECT_EQ(probe.invisible, 2);
  t.setEnabled(true);
  engine.frame();
  EXPECT_EQ(probe.visible, 3);
}

// Between full passes the pass tests only what can have changed; each way a drawable's answer
// can change while the camera stands still must still reach it.
TEST_F(RenderTest, VisibilityIsTestedAgainForEveryKindOfChangeWhileTheCameraStandsStill) {
  addCamera();
  SceneObject& parent = engine.scene().createObject("parent");
  SpriteRenderer& child = addSprite("child", SpriteShape::Box, {0, 0}, {1, 1}, Color(1, 0, 0));
  child.transform().setParent(&parent, false);
  SpriteRenderer& wide = addSprite("wide", SpriteShape::Box, {0, 8}, {1, 1}, Color(1, 0, 0));
  SceneObject& fxObject = engine.scene().createObject("fx");
  fxObject.transform().setPosition({0, -5.4f, 0});  // just below the view
  auto& fx = fxObject.addComponent<ParticleSystem>();
  fx.emissionRadius = 0.05f;
  fx.startSpeed = 0;
  fx.gravity = -40;  // the particles rise into the view
  fx.lifetime = 2;
  fx.count = 4;
  parent.addComponent<VisibilityProbe>();  // so that every frame runs the pass under test
  for (int i = 0; i < 3; ++i) engine.frame();
  ASSERT_TRUE(child.isVisible());
  ASSERT_FALSE(wide.isVisible());
  ASSERT_FALSE(fx.isVisible());

  parent.transform().setPosition({0, 20, 0});  // only a parent moved
  engine.frame();
  EXPECT_FALSE(child.isVisible()) << "a parent moved";
  wide.size = {1, 8};  // a field, no transform
  engine.frame();
  EXPECT_TRUE(wide.isVisible()) << "a watched field";
  fx.play();  // particles, no transform and no field
  engine.frame();
  EXPECT_FALSE(fx.isVisible());
  for (int i = 0; i < 10 && !fx.isVisible(); ++i) engine.frame();
  EXPECT_TRUE(fx.isVisible()) << "particles moving on their own";
  parent.transform().setPosition({0, 0, 0});
  engine.frame();
  EXPECT_TRUE(child.isVisible());
}

// ---------------------------------------------------------------- particles

TEST_F(RenderTest, ParticleBurstUsesStartColourAndScaleAndDiesAfterLifetime) {
  addCamera();
  SceneObject& o = engine.scene().createObject("fx");
  o.transform().setPosition({1, 1, 0});
  o.transform().setLocalScale({2, 2, 1});
  auto& ps = o.addComponent<ParticleSystem>();
  ps.count = 30;
  ps.lifetime = 0.5f;
  ps.startSize = 0.1f;
  ps.startSpeed = 1;
  ps.emissionRadius = 0.5f;
  ps.variation = 0.2f;
  engine.frame();  // start()
  EXPECT_FALSE(ps.isPlaying());
  engine::Random::seed(7);
  ps.setStartColor(Color(0.9f, 0.3f, 0.1f));
  ps.play();
  ASSERT_EQ(ps.aliveCount(), 30u);
  EXPECT_TRUE(ps.isPlaying());
  for (const auto& p : ps.particles()) {
    EXPECT_EQ(p.color, Color(0.9f, 0.3f, 0.1f));
    EXPECT_LE(glm::distance(p.position, glm::vec2(1, 1)), 0.5f * 2 + 1e-4f);  // radius scaled by 2
    EXPECT_GE(p.size, 0.1f * 2 * 0.8f - 1e-4f);
    EXPECT_LE(p.size, 0.1f * 2 * 1.2f + 1e-4f);
  }
  std::vector<glm::vec2> first;
  for (const auto& p : ps.particles()) first.push_back(p.position);
  // The same seed gives the same burst.
  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  engine::Random::seed(7);
  ps.play();
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(ps.particles()[i].position, first[i]);
  // Two bursts add up; all are gone once their lifetime has passed (0.5 s = 30 frames).
  ps.play();
  EXPECT_EQ(ps.aliveCount(), 60u);
  for (int i = 0; i < 29; ++i) engine.frame();
  EXPECT_EQ(ps.aliveCount(), 60u);
  engine.frame();
  EXPECT_EQ(ps.aliveCount(), 0u);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(RenderTest, ParticlesUnderAScaledParentUseTheirOwnScaleUnlessAskedForTheWorldScale) {
  SceneObject& parent = engine.scene().createObject("shape");
  parent.transform().setLocalScale({3, 3, 1});
  SceneObject& o = engine.scene().createObject("fx", &parent);
  o.transform().setLocalScale({2, 2, 1});
  auto& ps = o.addComponent<ParticleSystem>();
  ps.startSize = 0.1f;
  ps.variation = 0;
  ps.count = 1;
  ps.play();
  EXPECT_FLOAT_EQ(ps.particles().front().size, 0.2f);  // local scale only: not scaled twice
  ps.stop();
  ps.scalingMode = engine::ParticleScaling::Hierarchy;
  ps.play();
  EXPECT_FLOAT_EQ(ps.particles().front().size, 0.6f);
}

TEST_F(RenderTest, LoopingParticlesKeepEmittingAndShowInTheFrame) {
  addCamera({0, 0}, 5, Color(0, 0, 0));
  SceneObject& o = engine.scene().createObject("fountain");
  auto& ps = o.addComponent<ParticleSystem>();
  ps.setEnabled(false);
  ps.loop = true;
  ps.rate = 60;
  ps.count = 1;
  ps.startSpeed = 0;
  ps.gravity = 0;
  ps.emissionRadius = 0;
  ps.startSize = 1;
  ps.lifetime = 10;
  ps.startColor = Color(0, 1, 0);
  ps.playOnAwake = true;
  ps.setEnabled(true);  // plays on enable
  EXPECT_EQ(ps.aliveCount(), 1u);
  for (int i = 0; i < 10; ++i) engine.frame();  // one more particle per frame at 60 per second
  EXPECT_EQ(ps.aliveCount(), 11u);
  Image img = shoot();
  Rgb centre = pixelAtWorld(img, {0, 0});
  EXPECT_EQ(centre.r, 0);
  EXPECT_GT(centre.g, 200);  // many young green particles on top of each other
  o.setActive(false);  // deactivating clears them
  EXPECT_FALSE(ps.isPlaying());
}

// ---------------------------------------------------------------- text

TEST_F(RenderTest, WorldTextIsDrawnAndRasterisedOnlyWhenItChanges) {
  addCamera({0, 0}, 5, Color(0, 0, 0));
  SceneObject& o = engine.scene().createObject("label");
  auto& t = o.addComponent<TextMesh>();
  t.text = "HHHH";
  t.fontSize = 1;
  t.bold = true;
  t.color = Color(1, 1, 1);
  Image img = shoot();
  // Some pixels inside the text's box are lit; none above it.
  Bounds2D b = t.bounds();
  EXPECT_GT(b.size().x, 2.0f);  // four wide letters at 1 unit per em
  int lit = 0;
  glm::vec2 p0 = Camera::main(engine)->worldToScreen({b.min, 0}), p1 = Camera::main(engine)->worldToScreen({b.max, 0});
  for (int y = static_cast<int>(p1.y); y < static_cast<int>(p0.y); ++y)
    for (int x = static_cast<int>(p0.x); x < static_cast<int>(p1.x); ++x) lit += img.at(x, y).r > 200;
  EXPECT_GT(lit, 500);
  EXPECT_THAT(pixelAtWorld(img, {0, 2}), NearColor(Rgb{0, 0, 0}, 0));

  uint64_t rasters = renderer->textRasterCount();
  shoot();
  t.setColor(Color(1, 0, 0));  // a colour change tints the cached text
  shoot();
  EXPECT_EQ(renderer->textRasterCount(), rasters);
  t.setText("HHHHH");
  shoot();
  EXPECT_EQ(renderer->textRasterCount(), rasters + 1);
}

TEST_F(RenderTest, MeasuredTextGrowsWithSpacingSizeAndLines) {
  engine::DrawContext& dc = renderer->drawContext();
  engine::TextStyle style;
  style.size = 40;
  glm::vec2 plain = dc.measureText("Level 12", style);
  EXPECT_GT(plain.x, 100);
  EXPECT_NEAR(plain.y, 47, 5);  // one line is about 1.17 em tall
  style.characterSpacing = 10;  // 0.1 em between each of the 8 characters
  EXPECT_NEAR(dc.measureText("Level 12", style).x - plain.x, 7 * 4.0f, 3);
  style.characterSpacing = 0;
  style.size = 80;
  EXPECT_NEAR(dc.measureText("Level 12", style).x, plain.x * 2, 6);
  style.size = 40;
  glm::vec2 two = dc.measureText("Level\n12", style);
  EXPECT_LT(two.x, plain.x);
  EXPECT_GT(two.y, plain.y * 1.8f);
  EXPECT_EQ(dc.measureText("", style), glm::vec2(0));
  EXPECT_GT(dc.measureText("\xff\xfe broken", style).x, 0);  // malformed UTF-8 is drawn as replacement marks
}

// ---------------------------------------------------------------- files and bad input

TEST_F(RenderTest, ComponentsLoadFromSceneFilesAndRefuseBadValues) {
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Look.json") << R"({"objects": [
    {"name": "Main Camera", "id": "cam", "components": [{"type": "Camera", "orthographicSize": 8, "backgroundColor": "#102030"}]},
    {"name": "Ball", "id": "ball", "position": [1, 2, 0], "components": [
      {"type": "SpriteRenderer", "shape": "Circle", "size": [2, 2], "color": "#ff0000", "sortingOrder": 3},
      {"type": "ParticleSystem", "count": 5, "startColor": [0, 1, 0, 1], "particleShape": "Square"},
      {"type": "TextMesh", "text": "2.50", "alignment": "Right", "fontSize": 0.5}]}]})";
  std::ofstream(dir / "scenes" / "Bad.json") << R"({"objects": [
    {"name": "Ball", "id": "ball", "components": [{"type": "SpriteRenderer", "shape": "Star"}]}]})";
  engine.setSceneSource(std::make_shared<engine::SceneFileSource>(dir));
  std::string error;
  ASSERT_TRUE(engine.loadSceneNow("Look", &error)) << error;
  Camera* cam = Camera::main(engine);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->orthographicSize, 8);
  auto* sprite = engine.scene().find<SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->shape, SpriteShape::Circle);
  EXPECT_EQ(sprite->color, Color(1, 0, 0));
  EXPECT_EQ(sprite->sortingOrder, 3);
  EXPECT_EQ(engine.scene().find<TextMesh>()->alignment, engine::TextAlign::Right);
  EXPECT_EQ(engine.scene().find<ParticleSystem>()->particleShape, engine::ParticleShape::Square);
  EXPECT_EQ(renderer->drawableCount(), 3u);

  EXPECT_FALSE(engine.loadSceneNow("Bad", &error));
  EXPECT_THAT(error, testing::HasSubstr("Star"));
  EXPECT_EQ(engine.activeSceneName(), "Look");
}

TEST_F(RenderTest, BadShapesAndCameraSizesAreLoggedNotFatal) {
  engine::Log::clear();
  Camera& cam = addCamera({0, 0}, 0);
  SpriteRenderer& poly = addSprite("poly", SpriteShape::Polygon, {0, 0}, {1, 1}, Color(1, 0, 0));
  poly.points = {{0, 0}, {1, 1}};
  SpriteRenderer& flat = addSprite("flat", SpriteShape::Polygon, {0, 0}, {1, 1}, Color(1, 0, 0));
  flat.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  auto& ps = poly.gameObject().addComponent<ParticleSystem>();
  ps.lifetime = 0;
  ps.play();
  EXPECT_FALSE(ps.isPlaying());
  shoot();
  cam.orthographicSize = 5;
  shoot();
  int errors = 0;
  for (const auto& line : engine::Log::lines()) errors += line.level == engine::LogLevel::Error;
  EXPECT_EQ(errors, 3);  // camera size, two-point polygon, particle lifetime; each once
}

TEST(GeometryTest, TriangulationCoversConcaveAndRejectsBrokenPolygons) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> pts;
    bool ok;
    float area;
  };
  const Case cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 1},
      {"clockwise L", {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, true, 3},
      {"collinear point on an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true, 4},
      {"two points", {{0, 0}, {1, 1}}, false, 0},
      {"all on a line", {{0, 0}, {1, 0}, {2, 0}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> idx;
    EXPECT_EQ(engine::geometry::triangulate(c.pts, 0, idx), c.ok);
    float area = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      glm::vec2 a = c.pts[idx[i]], b = c.pts[idx[i + 1]], d = c.pts[idx[i + 2]];
      area += std::abs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) * 0.5f;
    }
    EXPECT_NEAR(area, c.area, 1e-5f);
  }
}
