// Costs of the user interface per frame: pointer dispatch over a menu of buttons, and the walk
// that draws it. The baseline is the same engine frame with the same objects and no UI system.

#include <benchmark/benchmark.h>

#include <span>
#include <string_view>

#include "platform/input/input.h"
#include "platform/render/draw_context.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace {

// A level-select style menu: a full-screen panel with `n` buttons in a grid of 5 columns, each
// a rounded image, a label and a Button.
void buildMenu(engine::Engine& eng, int n) {
  engine::SceneObject& canvas = eng.scene().createObject("Canvas");
  canvas.addComponent<engine::Canvas>();
  engine::SceneObject& panel = eng.scene().createObject("Panel", &canvas);
  auto& prt = panel.addComponent<engine::RectTransform>();
  prt.anchorMin = {0, 0};
  prt.anchorMax = {1, 1};
  prt.sizeDelta = {0, 0};
  panel.addComponent<engine::Image>().color = engine::Color(0, 0, 0, 0.4f);
  for (int i = 0; i < n; ++i) {
    engine::SceneObject& b = eng.scene().createObject("Level" + std::to_string(i + 1), &panel);
    auto& rt = b.addComponent<engine::RectTransform>();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.sizeDelta = {160, 160};
    rt.anchoredPosition = {140.0f + 200.0f * static_cast<float>(i % 5), -140.0f - 200.0f * static_cast<float>(i / 5)};
    b.addComponent<engine::Image>().shape = engine::ImageShape::RoundedRect;
    b.addComponent<engine::Button>();
    engine::SceneObject& label = eng.scene().createObject("Label", &b);
    auto& lrt = label.addComponent<engine::RectTransform>();
    lrt.anchorMin = {0, 0};
    lrt.anchorMax = {1, 1};
    lrt.sizeDelta = {0, 0};
    label.addComponent<engine::Text>().text = std::to_string(i + 1);
  }
}

// Moves the mouse across the menu, one position per frame, so hover changes often.
struct Wander final : engine::InputBackend {
  int frame = 0;
  void poll(engine::Input& input) override {
    ++frame;
    input.apply({engine::InputEvent::Kind::PointerMove,
                 {static_cast<float>((frame * 37) % 540), static_cast<float>((frame * 53) % 960)}});
  }
};

void setUp(engine::Engine& eng, int n, bool withUi) {
  eng.emplace<engine::Screen>(540, 960);
  eng.emplace<engine::Input>().setBackend(std::make_unique<Wander>());
  if (withUi) eng.emplace<engine::UISystem>(eng);
  buildMenu(eng, n);
  eng.frame();
}

// Baseline: the whole engine frame, menu objects present, input polled, no UI system.
void BM_MenuFrameWithoutUi(benchmark::State& state) {
  engine::Engine eng;
  setUp(eng, static_cast<int>(state.range(0)), false);
  for (auto _ : state) eng.frame();
}
BENCHMARK(BM_MenuFrameWithoutUi)->Arg(60)->Arg(240);

// The same frame with the UI system dispatching the moving pointer (raycast, hover changes).
void BM_MenuFrameWithUi(benchmark::State& state) {
  engine::Engine eng;
  setUp(eng, static_cast<int>(state.range(0)), true);
  for (auto _ : state) eng.frame();
}
BENCHMARK(BM_MenuFrameWithUi)->Arg(60)->Arg(240);

// A frame with a press and a release on a button (three raycasts and a click).
struct Clicker final : engine::InputBackend {
  void poll(engine::Input& input) override {
    input.apply({engine::InputEvent::Kind::PointerDown, {85, 70}});
    input.apply({engine::InputEvent::Kind::PointerUp, {85, 70}});
  }
};
void BM_MenuClickFrame(benchmark::State& state) {
  engine::Engine eng;
  setUp(eng, static_cast<int>(state.range(0)), true);
  int clicks = 0;
  eng.scene().findObject("Level1")->getComponent<engine::Button>()->clicked.subscribe([&] { ++clicks; });
  eng.get<engine::Input>()->setBackend(std::make_unique<Clicker>());
  for (auto _ : state) eng.frame();
  benchmark::DoNotOptimize(clicks);
  if (clicks == 0) state.SkipWithError("the button was not clicked");
}
BENCHMARK(BM_MenuClickFrame)->Arg(60)->Arg(240);

// Drawing walk and layout, into a context that only counts calls (no rasterising).
struct CountingContext final : engine::DrawContext {
  int calls = 0;
  void fillRect(const engine::PixelRect&, engine::Color) override { ++calls; }
  void fillRoundedRect(const engine::PixelRect&, float, engine::Color) override { ++calls; }
  void fillPolygon(std::span<const glm::vec2>, engine::Color) override { ++calls; }
  void fillCircle(glm::vec2, float, engine::Color) override { ++calls; }
  void drawText(std::string_view, const engine::TextStyle&, const engine::PixelRect&) override { ++calls; }
  glm::vec2 measureText(std::string_view, const engine::TextStyle&) override { return {}; }
  void pushClip(const engine::PixelRect&) override {}
  void popClip() override {}
  void drawImage(const engine::ImagePixels&, const engine::PixelRect&) override {}
};
void BM_MenuDrawWalk(benchmark::State& state) {
  engine::Engine eng;
  setUp(eng, static_cast<int>(state.range(0)), true);
  CountingContext dc;
  const engine::UISystem& ui = *eng.get<engine::UISystem>();
  for (auto _ : state) ui.draw(dc);
  benchmark::DoNotOptimize(dc.calls);
}
BENCHMARK(BM_MenuDrawWalk)->Arg(60)->Arg(240);

}  // namespace
