// Rendering: one offscreen frame at 540 × 960 of a scene like the demo (20 sprites, a particle
// effect, a few world texts), against an empty frame (clear and background only) and against
// the same scene's headless frame that only runs visibility.

#include <benchmark/benchmark.h>

#include <string>

#include "app/run.h"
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

}  // namespace

BENCHMARK(BM_RenderEmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderDemoFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderDemoHeadlessFrame)->Unit(benchmark::kMicrosecond);
