/*
 * Turns the arguments of the solve command into a level setup and search options, then either
 * searches for a winning press plan or measures how often a model player wins the level. Flags are
 * read one by one first, then their combinations, the scene and the output folder are checked, so
 * a bad request stops before a play starts. One LevelPlayer serves whichever path follows: the
 * looking player, the blind tricks, a plan read from a file, or the solver. A plan the solver
 * finds is written as an input script and, when attempts were asked for, measured on that same
 * player.
 */
#include "app/solve_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/looking_player.h"
#include "app/options.h"
#include "app/solver.h"
#include "app/tricks.h"
#include "endless/infinity_mode.h"
#include "levels/game_data.h"
#include "levels/level_builder.h"
#include "levels/level_stars.h"
#include "platform/log/log.h"
#include "platform/data/safe_io.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_source.h"
#include "platform/storage/save_store.h"

namespace cupful::app {

namespace {

constexpr const char* kUsage =
    "usage: cupful solve --scene NAME [--stage N] [--seed S] [--search K] [--budget SECONDS] [--out FILE] [--assets DIR] "
    "[--difficulty ATTEMPTS [--player looking | --player tricks [--trick NAME] | --player blind [--plan SCRIPT]]]";

// The largest plan read; input scripts have the same limit.
constexpr std::uintmax_t kMaxPlanBytes = 4u << 20;

// Prints to stderr and hands `status` back, so a caller can report and leave in one return
// statement. Status 2 marks a bad command line, 1 a request that was well formed but failed.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "cupful solve: %s\n", message.c_str());
  return status;
}

// Accepts a finite number above 0 and up to `hi`. std::stod stops at the first character it can't
// use, so comparing `used` with the length refuses "10s" (2 of 3 characters read). It also reads
// "inf" and "nan", which isfinite refuses, and throws on text without a number or out of range.
// `out` may have been overwritten even when the result is false.
bool parseSeconds(const std::string& text, double hi, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out) && out > 0 && out <= hi;
  } catch (const std::exception&) {
    return false;
  }
}

// Prints the model player's share of wins over `attempts` plays of `plan`.
int measure(LevelPlayer& player, const Plan& plan, int attempts) {
  Difficulty d;
  std::string error;
  if (!measureDifficulty(player, plan, attempts, d, error)) return fail(1, error);
  std::printf("%s: the model player won %d of %d attempts (%.0f %%); %d lost on the fill line, %d of them with every cup full\n",
              player.setup().scene.c_str(), d.wins, d.attempts, 100.0 * d.share(), d.fillLineLosses, d.fullFillLineLosses);
  // A share of 0 % is still a completed measurement, so it exits with 0.
  return 0;
}

// Prints the looking player's share of wins over `attempts` attempts, and how many presses its
// wins took.
int measureLooking(LevelPlayer& player, int attempts) {
  LookingOptions options;
  options.attempts = attempts;
  LookingResult r;
  std::string error;
  if (!playLooking(player, options, r, error)) return fail(1, error);
  // Sorted in a copy, because the line listing the presses of each win below keeps the order of
  // r.winPresses.
  std::vector<int> presses = r.winPresses;
  std::sort(presses.begin(), presses.end());
  // With an even count this is the upper of the two middle values: 3, 5, 8, 9 gives index 2, so 8.
  const std::string median = presses.empty() ? "none" : std::to_string(presses[presses.size() / 2]);
  std::printf("%s: the looking player won %d of %d attempts (%.0f %%); %d lost on the fill line, %d gave up; "
              "presses per win: median %s, fewest %d\n",
              player.setup().scene.c_str(), r.wins, r.attempts, 100.0 * r.share(), r.fillLineLosses, r.gaveUp,
              median.c_str(), presses.empty() ? 0 : presses.front());
  std::string each;
  for (int p : r.winPresses) each += " " + std::to_string(p);
  std::printf("%s: presses of each win:%s\n", player.setup().scene.c_str(), each.c_str());
  // A game level's stars, by its par (LevelsData, loaded from the assets the player plays).
  const LevelsData* levels = LevelsData::Instance();
  const LevelData* level = levels ? levels->ForLevel(LevelNumberFromName(player.setup().scene)) : nullptr;
  if (level && level->par > 0) {
    // Indexed by star count, hence one slot more than MaxStars. The percentage printed is over all
    // attempts, not over wins: 5 three-star wins in 20 attempts print 25 % even if 10 were won.
    int stars[MaxStars + 1] = {};
    for (int p : r.winPresses) ++stars[StarsForWin(p, level->par)];
    std::printf("%s: stars at par %d: 3 stars in %d of %d attempts (%.0f %%), 2 in %d, 1 in %d\n",
                player.setup().scene.c_str(), level->par, stars[3], r.attempts, 100.0 * stars[3] / r.attempts, stars[2],
                stars[1]);
  }
  return 0;
}

// Prints how the blind tricks did: the best of each kind over the screening attempts, then the
// best of all measured again over `attempts`.
int measureTricks(LevelPlayer& player, int attempts, const std::string& only) {
  // With a trick named in `only`, that one is measured over the full attempts and the screening is
  // skipped.
  std::string error;
  if (!only.empty()) {
    TrickFigure f;
    if (!measureTrick(player, only, attempts, f, error)) return fail(1, error);
    std::printf("%s: the blind trick %s won %d of %d attempts (%.0f %%)\n", player.setup().scene.c_str(), f.name.c_str(), f.wins,
                f.attempts, 100.0 * f.share());
    return 0;
  }
  constexpr int kScreen = 20;
  TrickReport r;
  // Five arguments select another overload, so this is not a recursive call.
  if (!measureTricks(player, kScreen, attempts, r, error)) return fail(1, error);
  // Each kind is matched as a piece of the trick's name, so these texts must agree with the names
  // in r.screened. A kind that matches nothing prints no line.
  const char* kinds[] = {"at the centre", "over each cup", "taps every", "growth limit"};
  for (const char* kind : kinds) {
    const TrickFigure* best = nullptr;
    // The strict comparison keeps the first of equals: wins of 7, 9, 9 pick the second trick.
    for (const TrickFigure& f : r.screened)
      if (f.name.find(kind) != std::string::npos && (!best || f.wins > best->wins)) best = &f;
    if (best) std::printf("%s: trick %s: %d of %d\n", player.setup().scene.c_str(), best->name.c_str(), best->wins, best->attempts);
  }
  std::printf("%s: the best blind trick, %s, won %d of %d attempts (%.0f %%)\n", player.setup().scene.c_str(), r.best.name.c_str(),
              r.best.wins, r.best.attempts, 100.0 * r.best.share());
  return 0;
}

}  // namespace

// args[0] is the command word itself, which is why runSolve starts reading at index 1.
bool isSolveCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "solve"; }

int runSolve(const std::vector<std::string>& args) {
  LevelPlayer::Setup setup;
  setup.seed = 1;
  SolveOptions options;
  std::string out, planFile, playerKind, trick;
  int attempts = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s\n", kUsage);
      return 0;
    }
    // Every flag must be listed here and also have its own branch below: the final else takes
    // whatever is left as --assets.
    if (a != "--scene" && a != "--seed" && a != "--budget" && a != "--out" && a != "--assets" &&
        a != "--difficulty" && a != "--plan" && a != "--search" && a != "--player" && a != "--trick" &&
        a != "--stage")
      return fail(2, "unknown option '" + a + "' (" + kUsage + ")");
    if (i + 1 >= args.size()) return fail(2, a + " needs a value (" + kUsage + ")");
    const std::string& v = args[++i];
    // Empty values are refused because an empty string stands for "not given" in the checks after
    // the loop.
    if (v.empty()) return fail(2, a + " needs a value, not an empty text");
    if (a == "--scene") {
      setup.scene = v;
    } else if (a == "--seed") {
      long long n = 0;
      // The upper bound is the largest uint32_t, so the cast below loses nothing.
      if (!parseWholeInRange(v, 0, 4294967295LL, n)) return fail(2, "--seed needs a whole number from 0 to 4294967295 (got '" + v + "')");
      setup.seed = static_cast<uint32_t>(n);
    } else if (a == "--search") {
      // Another search on the same level seed: the win it finds plays on that seed as well.
      long long n = 0;
      if (!parseWholeInRange(v, 0, 1000000, n)) return fail(2, "--search needs a whole number from 0 to 1000000 (got '" + v + "')");
      options.searchSeed = static_cast<uint32_t>(n);
    } else if (a == "--budget") {
      if (!parseSeconds(v, 86400, options.budgetSeconds))
        return fail(2, "--budget needs a number of seconds above 0 and at most 86400 (got '" + v + "')");
    } else if (a == "--difficulty") {
      long long n = 0;
      // The lower bound of 1 leaves 0 free to mean that --difficulty was not given.
      if (!parseWholeInRange(v, 1, 100000, n)) return fail(2, "--difficulty needs a number of attempts from 1 to 100000 (got '" + v + "')");
      attempts = static_cast<int>(n);
    } else if (a == "--plan") {
      planFile = v;
    } else if (a == "--trick") {
      trick = v;
    } else if (a == "--player") {
      if (v != "looking" && v != "blind" && v != "tricks")
        return fail(2, "--player is 'looking', 'blind' or 'tricks' (got '" + v + "')");
      playerKind = v;
    } else if (a == "--stage") {
      // An endless scene builds the stage of the saved run: the play starts from a run at it.
      long long n = 0;
      if (!parseWholeInRange(v, 1, InfinityModeData::kMaxStages, n))
        return fail(2, "--stage needs a whole number from 1 to " + std::to_string(InfinityModeData::kMaxStages) + " (got '" + v + "')");
      // Captured by value in the hook, since this local is gone once the branch ends.
      const InfinityModeData run = InfinityModeData::AtStage(static_cast<int>(n));
      setup.prepare = [run](engine::Engine& e) {
        if (auto* saves = e.get<engine::SaveStore>()) saves->save(InfinityModeData::Key, run.ToJson());
      };
    } else if (a == "--out") {
      out = v;
    } else {
      setup.assets = v;
    }
  }
  if (setup.scene.empty()) return fail(2, "--scene is required (" + std::string(kUsage) + ")");
  if (!engine::isPlainName(setup.scene)) return fail(2, "scene name '" + setup.scene + "' is not a plain name");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(setup.assets / "scenes" / (setup.scene + ".json"), ec))
    return fail(1, "no scene '" + setup.scene + "' in '" + (setup.assets / "scenes").string() + "'");

  // Checked ahead of the search, which may run for up to a day, so that a win isn't found with
  // nowhere to write it.
  if (std::string why; !out.empty() && !engine::outputFolderExists(out, why)) return fail(1, why);
  // The progress callback holds a reference to this local, so it must outlive solveLevel.
  const std::string scene = setup.scene;
  options.progress = [&scene](const SolveProgress& p) {
    std::fprintf(stderr, "cupful solve: %s: %.0f s, %lld plays, %lld frames, %d restarts, fullest %.2f of %d cups, %zu presses\n",
                 scene.c_str(), p.seconds, static_cast<long long>(p.plays), static_cast<long long>(p.frames), p.restarts,
                 p.bestFill, p.cups, p.presses);
  };
  if (!planFile.empty() && attempts == 0) return fail(2, "--plan is for --difficulty");
  // Must run before the default is filled in below, after which playerKind is never empty.
  if (!playerKind.empty() && attempts == 0) return fail(2, "--player is for --difficulty");
  // A plan is what the blind replay plays; without one the looking player measures.
  if (playerKind.empty()) playerKind = planFile.empty() ? "looking" : "blind";
  if (playerKind != "blind" && !planFile.empty()) return fail(2, "--plan is for --player blind");
  if (!trick.empty() && playerKind != "tricks") return fail(2, "--trick is for --player tricks");
  engine::Log::setEcho(false);  // thousands of plays: only the progress lines are printed
  LevelPlayer player(setup);
  SolveResult result;
  std::string error;
  // A blind player without a plan passes these branches: the solver first finds a plan, and the
  // last line of this function measures it.
  if (attempts && playerKind == "looking") return measureLooking(player, attempts);
  if (attempts && playerKind == "tricks") return measureTricks(player, attempts, trick);
  // The checks above guarantee a blind player and at least one attempt here.
  if (!planFile.empty()) {
    // A plan is an input script: the same size limit, and no FIFO or device is read.
    std::string text, why;
    if (!engine::readTextFile(planFile, text, why, kMaxPlanBytes)) return fail(1, "the plan '" + planFile + "' " + why);
    if (!planFromScript(text, result.plan, error)) return fail(1, planFile + ": " + error);
    return measure(player, result.plan, attempts);
  }
  // False means the search itself failed; a search that ran but found no win is reported through
  // result.won.
  if (!solveLevel(player, options, result, error)) return fail(1, error);
  const SolveProgress& s = result.stats;
  const double fps = s.seconds > 0 ? static_cast<double>(s.frames) / s.seconds : 0;
  if (!result.won)
    return fail(1, "no win found for " + scene + " within " + std::to_string(static_cast<int>(options.budgetSeconds)) +
                       " s (" + std::to_string(s.plays) + " plays; try a larger --budget or another --seed)");
  const std::string text = scriptText(result.plan);
  if (out.empty()) {
    // The script goes to stdout and the statistics to stderr, so the script can be redirected to a
    // file on its own.
    std::fputs(text.c_str(), stdout);
  } else if (!engine::writeFileAtomically(out, text, error)) {
    return fail(1, error);
  }
  std::fprintf(stderr,
               "cupful solve: %s won with %zu presses at %.2f s of play (seed %u): %lld plays, %lld frames in %.1f s "
               "(%.0f frames/s)\n",
               scene.c_str(), result.plan.presses.size(), result.outcome.time, setup.seed, static_cast<long long>(s.plays),
               static_cast<long long>(s.frames), s.seconds, fps);
  return attempts ? measure(player, result.plan, attempts) : 0;
}

}  // namespace cupful::app
