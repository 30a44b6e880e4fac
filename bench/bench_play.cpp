// Whole levels, headless: a playthrough of level 1 by its win script, the frame cost of a
// level full of shapes (moving and at rest) against Box2D alone, and level frames drawn.

#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_state_machine.h"
#include "game_engine.h"
#include "cups/win_rules.h"
#include "platform/log/log.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/physics/world_copy.h"
#include "platform/scene/engine.h"

namespace {


using bench::makeGameEngine;

// Level 1 from loading to the win by tests/levels/Level1.win.json, no frame drawn. Reports
// simulated frames per second of wall time.
void BM_PlayLevel1(benchmark::State& state) {
  const std::string script = std::string(CUPFUL_SOURCE_DIR) + "/tests/levels/Level1.win.json";
  int64_t frames = 0;
  bool won = true;
  for (auto _ : state) {
    auto eng = makeGameEngine(script);
    std::string error;
    if (!eng || !eng->loadSceneNow("Level1", &error)) {
      state.SkipWithError("could not start level 1");
      return;
    }
    auto* machine = eng->scene().find<cupful::GameStateMachine>();
    int i = 0;
    for (; i < 1200 && machine->CurrentState() != cupful::GameState::Win; ++i) eng->frame(false);
    won = won && machine->CurrentState() == cupful::GameState::Win;
    frames += i;
  }
  if (!won) state.SkipWithError("the script did not win level 1");
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["times_real_time"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayLevel1)->Unit(benchmark::kMillisecond);

// Level 1 holding N shapes dropped over the floor and the cup, and a bare Box2D world holding a
// copy of the same bodies, made the moment the shapes are thrown (the copy leaves out the
// trigger fixtures, which never make contacts in the engine either). Each timed frame runs one
// engine frame and one raw step, one after the other, so both see the same machine; the
// benchmark's time is the engine's (mean), `engine_median_us` and `raw_median_us` the medians
// of the two and `ratio` their quotient.
//
// The level's fill line and its win rule are switched off, so a pile that reaches the line or
// fills the cup neither loses nor wins: every frame timed is a frame of a running level
// (checked), with everything else of the level at work (cups counting, shapes, UI, effects). Shapes are scaled so that any N
// fits below the view's top (scale 0.3 up to 200 shapes, smaller beyond). The shipped cases
// keep both on, as the level is played; their piles keep the area of 100 shapes of scale 0.3,
// which stays below the line (the level keeps running, checked the same way).
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

class LevelWithShapes {
 public:
  // `shipped`: the fill line and the win rule stay on.
  explicit LevelWithShapes(int shapes, bool shipped = false) : raw_(b2Vec2(0.0f, -9.81f)) {
    eng_ = makeGameEngine("");
    std::string error;
    if (!eng_ || !eng_->loadSceneNow("Level1", &error)) return;
    machine_ = eng_->scene().find<cupful::GameStateMachine>();
    if (!shipped) {
      if (engine::SceneObject* line = eng_->scene().findObject("FillLine")) line->setActive(false);
      if (auto* win = eng_->scene().find<cupful::FillAllCupsToWin>()) win->setEnabled(false);
    }
    // In play, the first press that makes a shape hides the hint's text; these shapes are made
    // without a press, so the hint goes as it would have.
    if (shapes > 0)
      if (engine::SceneObject* hint = eng_->scene().findObject("hintText")) hint->setActive(false);
    const char* kinds[] = {"ShapeSquare", "ShapeCircle", "ShapeTriangle"};
    // The shipped level loses once a pile reaches its fill line: there, beyond 100 shapes, the
    // shapes shrink so that the pile keeps the area of 100.
    const float fit = shipped ? 100.0f : 200.0f;
    const float scale = shapes <= fit ? 0.3f : 0.3f * std::sqrt(fit / static_cast<float>(shapes));
    const float pitch = scale * 1.2f;
    const int columns = static_cast<int>(5.2f / pitch);
    for (int i = 0; i < shapes; ++i) {
      engine::SceneObject* s = eng_->instantiate(kinds[i % 3]);
      s->transform().setPosition({-2.6f + pitch * (0.5f + static_cast<float>(i % columns)),
                                  -1.2f + pitch * static_cast<float>(i / columns), 0});
      s->transform().setLocalScale({scale, scale, 1});
    }
    for (int i = 0; i < 3; ++i) eng_->frame(false);  // thrown on their second frame
    for (auto* rb : eng_->scene().findAll<engine::Rigidbody2D>()) bodies_.push_back(rb);
    engine::Physics2D* physics = eng_->get<engine::Physics2D>();
    raw_.SetGravity(b2Vec2(physics->gravity().x, physics->gravity().y));
    engine::copyWorldInto(*physics, raw_);
  }
  bool ok() const { return machine_ != nullptr; }
  bool running() const { return machine_->CurrentState() == cupful::GameState::Running; }
  // Skips the benchmark, saying how the level ended, when it no longer runs.
  void checkRunning(benchmark::State& state) const {
    if (running()) return;
    std::string ended = "the level did not keep running: it is in state ";
    for (const auto& [name, value] : cupful::gameStateNames)
      if (value == machine_->CurrentState()) ended += name;
    state.SkipWithError(ended.c_str());
  }

  // One lockstep frame; keeps the two times.
  void frame(bool draw = false) {
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    eng_->frame(draw);
    auto t1 = clock::now();
    raw_.Step(1.0f / 60.0f, 8, 3);
    auto t2 = clock::now();
    engineTimes_.push_back(std::chrono::duration<double>(t1 - t0).count());
    rawTimes_.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  // Steps both until every dynamic body sleeps on both sides, at most `limit` frames. Records
  // the frame at which each side fell asleep (-1: it did not).
  void settle(int limit) {
    for (int i = 0; i < limit && (engineAsleepAt_ < 0 || rawAsleepAt_ < 0); ++i) {
      frame();
      if (engineAsleepAt_ < 0 && engineAwake() == 0) engineAsleepAt_ = i + 1;
      if (rawAsleepAt_ < 0 && rawAwake() == 0) rawAsleepAt_ = i + 1;
    }
    resetTimes();
  }
  void resetTimes() { engineTimes_.clear(), rawTimes_.clear(); }
  int engineAwake() const {
    int n = 0;
    for (auto* rb : bodies_) n += rb->type() == engine::BodyType::Dynamic && rb->isAwake();
    return n;
  }
  int rawAwake() const {
    int n = 0;
    for (const b2Body* b = raw_.GetBodyList(); b; b = b->GetNext()) n += b->GetType() == b2_dynamicBody && b->IsAwake();
    return n;
  }
  double lastEngineSeconds() const { return engineTimes_.back(); }

  void report(benchmark::State& state, int shapes) const {
    state.counters["shapes"] = shapes;
    // A pile that did not fall asleep on both sides within the settling frames is said so:
    // its "at rest" frames are partly moving ones.
    if (engineAsleepAt_ == -1 || rawAsleepAt_ == -1)
      state.SetLabel(std::string("not at rest:") + (engineAsleepAt_ == -1 ? " engine awake" : "") +
                     (rawAsleepAt_ == -1 ? " raw awake" : ""));
    // Medians: on a shared machine a frame now and then is stretched by another process.
    const double engine = median(engineTimes_), raw = median(rawTimes_);
    state.counters["engine_median_us"] = engine * 1e6;
    state.counters["raw_median_us"] = raw * 1e6;
    state.counters["ratio"] = raw > 0 ? engine / raw : 0.0;
    state.counters["awake_engine"] = engineAwake();
    state.counters["awake_raw"] = rawAwake();
    if (engineAsleepAt_ != -2) {
      state.counters["asleep_at_engine"] = engineAsleepAt_;
      state.counters["asleep_at_raw"] = rawAsleepAt_;
    }
  }
  void noSettle() { engineAsleepAt_ = rawAsleepAt_ = -2; }

  engine::Engine& eng() { return *eng_; }

 private:
  std::unique_ptr<engine::Engine> eng_;
  cupful::GameStateMachine* machine_ = nullptr;
  std::vector<engine::Rigidbody2D*> bodies_;
  b2World raw_;
  std::vector<double> engineTimes_, rawTimes_;  // seconds per timed frame
  int engineAsleepAt_ = -1, rawAsleepAt_ = -1;
};

// Frames a pile gets to fall asleep; a smoke run of the benchmarks (CUPFUL_BENCH_SMOKE set, as
// scripts/test passes it on) only checks that the cases run.
bool smokeRun() { return std::getenv("CUPFUL_BENCH_SMOKE") != nullptr; }
// Up to 400 shapes a pile gets 20,000 frames (5.5 min of play), which every such pile took to
// fall asleep on both sides; larger ones 6,000 (a frame of 1,600 shapes takes 0.18 s).
int settleLimit(int shapes) { return smokeRun() ? 60 : shapes <= 400 ? 20000 : 6000; }
// The shape counts; a smoke run stops at 200 (the largest piles take seconds a frame).
void shapeCounts(benchmark::internal::Benchmark* b) {
  for (int n : {50, 100, 200, 400, 800, 1600})
    if (!smokeRun() || n <= 200) b->Arg(n);
}

// The counts of the shipped level: its pile stays under the fill line up to 400 shapes.
void shippedCounts(benchmark::internal::Benchmark* b) {
  for (int n : {50, 100, 200, 400})
    if (!smokeRun() || n <= 200) b->Arg(n);
}

// Frames 4 to 123 after the drop (2 s of falling and piling up): every iteration one frame.
void levelScaleMoving(benchmark::State& state, bool shipped) {
  const int shapes = static_cast<int>(state.range(0));
  engine::Log::setEcho(false);
  LevelWithShapes level(shapes, shipped);
  if (!level.ok()) return state.SkipWithError("could not start level 1");
  level.noSettle();
  for (auto _ : state) {
    level.frame();
    state.SetIterationTime(level.lastEngineSeconds());
  }
  level.checkRunning(state);
  level.report(state, shapes);
}

// The same pile once it has come to rest: both sides step until every body sleeps (at most
// settleLimit() frames), then frames are timed.
void levelScaleAtRest(benchmark::State& state, bool shipped) {
  const int shapes = static_cast<int>(state.range(0));
  engine::Log::setEcho(false);
  LevelWithShapes level(shapes, shipped);
  if (!level.ok()) return state.SkipWithError("could not start level 1");
  level.settle(settleLimit(shapes));
  for (auto _ : state) {
    level.frame();
    state.SetIterationTime(level.lastEngineSeconds());
  }
  level.checkRunning(state);
  level.report(state, shapes);
}

void BM_LevelScaleMoving(benchmark::State& state) { levelScaleMoving(state, false); }
void BM_LevelScaleAtRest(benchmark::State& state) { levelScaleAtRest(state, false); }
void BM_LevelScaleShippedMoving(benchmark::State& state) { levelScaleMoving(state, true); }
void BM_LevelScaleShippedAtRest(benchmark::State& state) { levelScaleAtRest(state, true); }
BENCHMARK(BM_LevelScaleMoving)->Apply(shapeCounts)->Iterations(120)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelScaleAtRest)->Apply(shapeCounts)->Iterations(300)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelScaleShippedMoving)->Apply(shippedCounts)->Iterations(120)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelScaleShippedAtRest)->Apply(shippedCounts)->Iterations(300)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A running level 1 with its shapes at rest: 300 shapes (the at-rest pile above, settled), the
// same frame drawn into the 540 × 960 offscreen target, and the level with no shapes.
void levelFrame(benchmark::State& state, int shapes, bool draw) {
  engine::Log::setEcho(false);
  LevelWithShapes level(shapes);
  if (!level.ok()) return state.SkipWithError("could not start level 1");
  if (shapes > 0) level.settle(settleLimit(shapes));
  else level.noSettle();
  for (auto _ : state) level.eng().frame(draw);
  level.checkRunning(state);
  level.report(state, shapes);
}
void BM_LevelFrameNoShapes(benchmark::State& state) { levelFrame(state, 0, false); }
void BM_LevelFrame300ShapesAtRest(benchmark::State& state) { levelFrame(state, 300, false); }
void BM_LevelFrame300ShapesAtRestDrawn(benchmark::State& state) { levelFrame(state, 300, true); }
BENCHMARK(BM_LevelFrameNoShapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrame300ShapesAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrame300ShapesAtRestDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
