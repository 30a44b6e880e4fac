// Rendering: one offscreen frame at 540 × 960 of a scene like the demo (20 sprites, a particle
// effect, a few world texts), against an empty frame (clear and background only) and against
// the same scene's headless frame that only runs visibility. Then the window's drawing path
// (shapes through SDL_RenderGeometry, as a GPU gets them) for the main menu and level 1, with
// the draw calls and vertices SDL is given per frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/run.h"
#include "game_engine.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/platform.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"

namespace {

using namespace engine;

struct RenderBench {
  Engine engine;
  Renderer* renderer = nullptr;
  std::string source = "code";

  explicit RenderBench(bool content) {
    Log::setEcho(false);
    PlatformConfig config;
    config.headless = true;
    std::string error;
    if (!installPlatform(engine, config, error)) return;
    renderer = engine.get<Renderer>();
    // The demo scene file once it draws something; until then the same kind of scene in code.
    // Its components are registered here, so the result does not depend on whether another
    // benchmark of the run registered them first; the empty frame never loads it.
    cupful::app::registerAllComponents();
    if (content && engine.loadSceneNow("Demo") && Camera::main(engine)) {
      source = "Demo.json";
      return;
    }
    SceneObject& cam = engine.scene().createObject("Camera");
    cam.addComponent<Camera>();
    if (content) build();
  }

  void build() {
    Random::seed(1);
    const SpriteShape shapes[] = {SpriteShape::Box, SpriteShape::Circle, SpriteShape::Triangle, SpriteShape::RoundedBox,
                                  SpriteShape::Capsule};
    for (int i = 0; i < 20; ++i) {
      SceneObject& o = engine.scene().createObject("Shape" + std::to_string(i));
      o.transform().setPosition({Random::range(-2.5f, 2.5f), Random::range(-4.5f, 4.5f), 0});
      o.transform().setEulerAngles({0, 0, Random::range(0.0f, 360.0f)});
      auto& s = o.addComponent<SpriteRenderer>();
      s.shape = shapes[i % 5];
      s.size = {Random::range(0.4f, 1.6f), Random::range(0.4f, 1.6f)};
      s.color = Color(Random::value(), Random::value(), Random::value());
      if (i % 3 == 0) s.outlineWidth = 0.05f;
    }
    SceneObject& fx = engine.scene().createObject("Sparks");
    auto& ps = fx.addComponent<ParticleSystem>();
    ps.count = 30;
    ps.loop = true;
    ps.rate = 40;
    ps.play();
    const char* words[] = {"Level 12", "2.50", "+120"};
    for (int i = 0; i < 3; ++i) {
      SceneObject& t = engine.scene().createObject("Text");
      t.transform().setPosition({0, 3.5f - 2.0f * i, 0});
      auto& tm = t.addComponent<TextMesh>();
      tm.text = words[i];
      tm.fontSize = 0.6f;
    }
    for (int i = 0; i < 5; ++i) engine.frame(true);  // warm the text cache, fill the particle stream
  }
};

void run(benchmark::State& state, bool content, bool draw) {
  RenderBench b(content);
  if (!b.renderer) {
    state.SkipWithError("the platform did not start");
    return;
  }
  for (auto _ : state) b.engine.frame(draw);
  state.SetLabel(b.source);
}

void BM_RenderEmptyFrame(benchmark::State& state) { run(state, false, true); }
void BM_RenderDemoFrame(benchmark::State& state) { run(state, true, true); }
void BM_RenderDemoHeadlessFrame(benchmark::State& state) { run(state, true, false); }

// A window on SDL's offscreen video driver: the renderer takes the window path (a target
// texture, geometry batched into SDL_RenderGeometry calls), drawn by SDL's software renderer
// here. Level 1 holds `shapes` settled shapes.
void windowFrame(benchmark::State& state, const char* scene, int shapes) {
  Log::setEcho(false);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto eng = bench::makeGameEngine("", false);
  std::string error;
  if (!eng || !eng->loadSceneNow(scene, &error)) return state.SkipWithError(("could not start " + std::string(scene)).c_str());
  const char* kinds[] = {"ShapeSquare", "ShapeCircle", "ShapeTriangle"};
  for (int i = 0; i < shapes; ++i) {
    SceneObject* s = eng->instantiate(kinds[i % 3]);
    s->transform().setPosition({-2.4f + 0.6f * static_cast<float>(i % 9), -1.0f + 0.6f * static_cast<float>(i / 9), 0});
    s->transform().setLocalScale({0.4f, 0.4f, 1});
  }
  for (int i = 0; i < 240; ++i) eng->frame(false);  // settled, the texts rasterised
  Renderer* r = eng->get<Renderer>();
  for (auto _ : state) eng->frame(true);
  state.counters["draw_calls"] = static_cast<double>(r->lastFrameDrawCalls());
  state.counters["vertices"] = static_cast<double>(r->lastFrameVertices());
}
void BM_WindowMenuFrame(benchmark::State& state) { windowFrame(state, "MainMenu", 0); }
void BM_WindowLevelFrame(benchmark::State& state) { windowFrame(state, "Level1", 20); }

}  // namespace

BENCHMARK(BM_WindowMenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowLevelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderEmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderDemoFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderDemoHeadlessFrame)->Unit(benchmark::kMicrosecond);
