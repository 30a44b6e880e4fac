// The level solver's speed: simulated frames per second of wall time while it searches level 1,
// against a plain playthrough of level 1 by its win script in the same run (the baseline: one
// engine, no restarts). `ratio` is the solver's rate over the playthrough's; below 1 is what
// making a fresh engine for every play costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "app/level_prove.h"
#include "app/solver.h"
#include "core/game_state_machine.h"
#include "game_engine.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace {

// Frames per second of a playthrough of level 1 by its win script, to the win.
double playthroughRate() {
  using Clock = std::chrono::steady_clock;
  const std::string script = std::string(CUPFUL_SOURCE_DIR) + "/tests/levels/Level1.win.json";
  auto eng = bench::makeGameEngine(script);
  std::string error;
  if (!eng || !eng->loadSceneNow("Level1", &error)) return 0;
  auto* machine = eng->scene().find<cupful::GameStateMachine>();
  const auto t0 = Clock::now();
  int frames = 0;
  for (; frames < 1200 && machine->CurrentState() != cupful::GameState::Win; ++frames) eng->frame(false);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return seconds > 0 ? frames / seconds : 0;
}

void BM_SolveLevel1(benchmark::State& state) {
  engine::Log::setEcho(false);
  int64_t frames = 0;
  double solveSeconds = 0, baseline = 0;
  int rounds = 0;
  for (auto _ : state) {
    cupful::app::LevelPlayer player({"Level1", 3});
    cupful::app::SolveOptions options;
    options.maxPlays = 200;
    cupful::app::SolveResult result;
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    if (!cupful::app::solveLevel(player, options, result, error) || !result.won) {
      state.SkipWithError("the solver did not win level 1");
      return;
    }
    solveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    frames += player.framesPlayed();
    state.PauseTiming();
    baseline += playthroughRate();
    ++rounds;
    state.ResumeTiming();
  }
  const double rate = solveSeconds > 0 ? frames / solveSeconds : 0;
  state.counters["frames_per_second"] = rate;
  state.counters["playthrough_frames_per_second"] = baseline / rounds;
  state.counters["ratio"] = baseline > 0 ? rate / (baseline / rounds) : 0;
}
BENCHMARK(BM_SolveLevel1)->Unit(benchmark::kMillisecond);

// Candidate plays per second of wall time: the solver's search on a level for a fixed number
// of plays (level seed 3), each a fresh start of the level and a play of its trial script.
// Every binary of the same game plays the same candidates, so the rates of two binaries compare.
void BM_SolverPlays(benchmark::State& state) {
  engine::Log::setEcho(false);
  const std::string scene = "Level" + std::to_string(state.range(0));
  int64_t plays = 0, frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    cupful::app::LevelPlayer player({scene, 3});
    cupful::app::SolveOptions options;
    options.maxPlays = 40;
    options.budgetSeconds = 600;
    cupful::app::SolveResult result;
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    if (!cupful::app::solveLevel(player, options, result, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    plays += result.stats.plays;
    frames += player.framesPlayed();
  }
  state.counters["plays_per_second"] = seconds > 0 ? plays / seconds : 0;
  state.counters["frames_per_play"] = plays > 0 ? static_cast<double>(frames) / plays : 0;
}
BENCHMARK(BM_SolverPlays)->Arg(1)->Arg(5)->Arg(12)->Unit(benchmark::kMillisecond);

// Proving a level document in slices beside a running game, as the editor does: the example
// level 31 proved by a ProveJob stepped 8 ms at a time with a frame of level 1 between the
// steps, against the same job run in one step in the same run. `ratio` is the sliced job's
// simulated frames per second over the whole job's: what the slicing and the switching between
// the game's engine and the job's cost; `longest_step_ms` the longest step (a looking player's
// attempt is played in one).
void BM_ProveJobSliced(benchmark::State& state) {
  engine::Log::setEcho(false);
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(R"({"about": "a peg over a medium cup, and lava to the left of it.",
    "reward": 160, "backdrop": "drifting", "pieces": [
    {"type": "cup", "id": "cup", "kind": "CupMedium", "x": 0.8, "share": 0.6},
    {"type": "peg", "id": "peg", "x": 0.8, "y": 0.2, "size": 0.5},
    {"type": "lava", "id": "lava", "x": -1.9, "width": 1.6},
    {"type": "spawner", "id": "spawner", "x": 0, "y": 2.5, "radius": 1.8},
    {"type": "fillLine"}]})");
  cupful::app::ProveOptions options;
  options.attempts = 20;
  double sliced = 0, whole = 0, longest = 0;
  int64_t frames = 0, steps = 0;
  for (auto _ : state) {
    auto game = bench::makeGameEngine(std::string(CUPFUL_SOURCE_DIR) + "/tests/levels/Level1.win.json");
    std::string error;
    if (!game || !game->loadSceneNow("Level1", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    cupful::app::ProveJob job(document, options);
    auto t0 = std::chrono::steady_clock::now();
    for (bool over = false; !over; ++steps) {
      const auto s0 = std::chrono::steady_clock::now();
      over = job.step(0.008);
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
      game->frame(false);
    }
    sliced += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    frames = job.result().frames;
    state.PauseTiming();
    cupful::app::ProveJob alone(document, options);
    t0 = std::chrono::steady_clock::now();
    alone.step(1e9);
    whole += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!job.result().won || alone.result().frames != frames) state.SkipWithError("the sliced job found another proof");
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames_per_second"] = sliced > 0 ? frames * n / sliced : 0;
  state.counters["whole_frames_per_second"] = whole > 0 ? frames * n / whole : 0;
  state.counters["ratio"] = sliced > 0 && whole > 0 ? whole / sliced : 0;
  state.counters["steps"] = static_cast<double>(steps) / n;
  state.counters["longest_step_ms"] = longest * 1000;
}
BENCHMARK(BM_ProveJobSliced)->Unit(benchmark::kMillisecond);

}  // namespace
