/*
 * Searches for a plan of presses that wins a level, measures how often a model player wins it, and
 * stores both as the level's proof. ProveJob is a state machine that goes from Build to Search to
 * Measure to Done, moved on by step() in slices so that a caller can show progress or cancel. One
 * LevelPlayer and its layout serve both the search and the measurement, and all three are released
 * when the job ends. ProofJson and ReadProof are the two directions of the stored form, and
 * runLevelProve drives a job to its end and writes the proof into the level's file.
 */
#include "app/level_prove.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "app/looking_player.h"
#include "app/options.h"
#include "levels/level_builder.h"
#include "platform/data/safe_io.h"
#include "platform/log/log.h"
#include "platform/scene/guest_scope.h"

namespace cupful::app {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Frames played between looks at the clock: a few milliseconds of play.
constexpr int64_t kSliceFrames = 30;
// The search's part of the progress bar; the measurement has the rest.
constexpr double kSearchShare = 0.75;

}  // namespace

Json ProofJson(const LevelProof& proof) {
  Json out = Json::object();
  out["seed"] = proof.seed;
  // scriptText gives an object whose "events" list is the only part kept; ReadProof wraps the list
  // in such an object again before parsing it.
  out["script"] = std::move(Json::parse(scriptText(proof.plan))["events"]);
  // Two decimals: the figure is good to a few points anyway.
  out["difficulty"] = std::round(proof.difficulty * 100.0) / 100.0;
  out["attempts"] = proof.attempts;
  // Left out at zero, whereas `attempts` is always written, even when nothing was measured.
  if (proof.plays > 0) out["plays"] = proof.plays;
  return out;
}

// Reads strictly: a field it does not know is refused, `seed` and `script` are required, and the
// other three keep LevelProof's defaults when absent. The result is gathered in `out` and moved to
// `proof` at the very end, so a refused proof leaves the caller's value untouched.
bool ReadProof(const Json& document, LevelProof& proof, std::string& error) {
  // A document that is not an object gets the same answer as one without the field, because find()
  // is only asked of objects.
  const auto it = document.is_object() ? document.find("proof") : document.end();
  if (it == document.end()) {
    error = "the level has no proof";
    return false;
  }
  const Json& p = *it;
  if (!p.is_object()) return error = "the proof must be an object", false;
  for (const auto& [key, value] : p.items())
    if (key != "seed" && key != "script" && key != "difficulty" && key != "attempts" && key != "plays")
      return error = "the proof: unknown field '" + key + "'", false;
  LevelProof out;
  const auto seed = p.find("seed");
  // Takes integers only, so 3.0 is refused. An unsigned value too large for long long turns
  // negative in the conversion and fails the lower bound.
  auto whole = [](const Json& v, long long hi) { return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= hi; };
  if (seed == p.end() || !whole(*seed, 4294967295LL))
    return error = "the proof: 'seed' must be a whole number from 0 to 4294967295", false;
  out.seed = static_cast<uint32_t>(seed->get<long long>());
  const auto script = p.find("script");
  if (script == p.end() || !script->is_array()) return error = "the proof: 'script' must be a list of a script's events", false;
  std::string why;
  if (!planFromScript(Json{{"events", *script}}.dump(), out.plan, why)) return error = "the proof's script: " + why, false;
  if (const auto d = p.find("difficulty"); d != p.end()) {
    // Written as a negated range so that a NaN, for which both comparisons are false, would be
    // refused as well.
    if (!d->is_number() || !(d->get<double>() >= 0 && d->get<double>() <= 1))
      return error = "the proof: 'difficulty' must be a number from 0 to 1", false;
    out.difficulty = d->get<double>();
  }
  if (const auto a = p.find("attempts"); a != p.end()) {
    if (!whole(*a, 100000))
      return error = "the proof: 'attempts' must be a whole number from 0 to 100000", false;
    out.attempts = static_cast<int>(a->get<long long>());
  }
  if (const auto n = p.find("plays"); n != p.end()) {
    if (!whole(*n, 1LL << 40)) return error = "the proof: 'plays' must be a whole number", false;
    out.plays = n->get<long long>();
  }
  proof = std::move(out);
  return true;
}

std::string ProofScript(const LevelProof& proof) { return scriptText(proof.plan); }

// Both the prover and the proof checks build the level here, under the same level number, so a
// script is checked against the scene it was found on.
bool BuildPlayerLevel(const Json& document, nlohmann::json& scene, std::string& error) {
  BuiltLevel built;
  if (!BuildLevel(document, kPlayerLevelNumber, built, error)) return false;
  // The scene loader reads plain JSON; the builder's ordered objects become that.
  scene = nlohmann::json::parse(built.scene.dump());
  return true;
}

// The job's engine room: the player with the level's scene, and the search or measurement
// going on in it. Every call into them runs inside a GuestScope.
struct ProveJob::Parts {
  // First of the members, so it is destroyed last and outlives the player that runs under it.
  engine::GuestState guest;
  std::unique_ptr<LevelPlayer> player;
  Layout layout;
  std::optional<LevelSearch> search;
  std::optional<LookingRun> measure;

  // Ends the play in the order each part leans on the next: measurement, search, then the player.
  void release() {
    measure.reset();
    search.reset();
    player.reset();
  }
};

ProveJob::ProveJob(Json document, ProveOptions options)
    : document_(std::move(document)), options_(std::move(options)), parts_(std::make_unique<Parts>()) {
  // The same seed goes to the player in the Build stage. The two must agree, or the script found
  // would be replayed on another random sequence.
  result_.proof.seed = options_.seed;
}

ProveJob::~ProveJob() {
  // The engines a play left going shut down as guests too: their components must not see the
  // game's engine as theirs.
  engine::GuestScope scope(parts_->guest);
  parts_->release();
}

bool ProveJob::done() const { return stage_ == Stage::Done; }

void ProveJob::cancel() {
  // A finished job keeps its result; cancelling it afterwards changes nothing.
  if (done()) return;
  cancelled_ = true;
  stage_ = Stage::Done;
  // The search may already have won when the cancel comes during the measurement, and a cancelled
  // job must not report a win.
  result_.won = false;
  engine::GuestScope scope(parts_->guest);
  parts_->release();
}

double ProveJob::progress() const {
  switch (stage_) {
    case Stage::Build: return 0;
    case Stage::Search:
      // With maxPlays at 1000, 400 plays give 0.75 * 0.4 = 0.3. Without a limit there is nothing
      // to divide by, so the bar stays at 0. A win found early makes it jump to 0.75.
      return options_.maxPlays > 0 && parts_->search
                 ? kSearchShare * std::min(1.0, static_cast<double>(parts_->search->result().stats.plays) /
                                                    static_cast<double>(options_.maxPlays))
                 : 0;
    case Stage::Measure:
      // With 20 attempts wanted and 5 played, this gives 0.75 + 0.25 * 0.25 = 0.8125.
      return kSearchShare + (1 - kSearchShare) * (options_.attempts > 0 && parts_->measure
                                                      ? static_cast<double>(parts_->measure->result().attempts) /
                                                            options_.attempts
                                                      : 0);
    case Stage::Done: return 1;
  }
  return 1;
}

bool ProveJob::step(double seconds) {
  // A negative time counts as zero.
  const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(std::max(0.0, seconds)));
  engine::GuestScope scope(parts_->guest);
  // The body runs before the clock is looked at, so even step(0) makes progress. A call can
  // overrun its time, because building the level or playing one measured attempt is not split up.
  do advance(kSliceFrames);
  while (!done() && Clock::now() < until);
  return done();
}

void ProveJob::advance(int64_t frames) {
  Parts& p = *parts_;
  // The single way to Done from inside a stage. The frame count is copied before release()
  // destroys the player that holds it. An empty error is a normal end, with or without a win.
  auto finish = [&](std::string error) {
    result_.error = std::move(error);
    if (p.player) result_.frames = p.player->framesPlayed();
    p.release();
    stage_ = Stage::Done;
  };
  switch (stage_) {
    case Stage::Build: {
      nlohmann::json scene;
      std::string error;
      // Building, loading and inspecting the level happen in one call, whatever `frames` says. A
      // level that fails here ends the job before any search starts.
      if (!BuildPlayerLevel(document_, scene, error)) return finish(error);
      LevelPlayer::Setup setup;
      setup.scene = kPlayerLevelScene;
      setup.seed = options_.seed;
      setup.assets = options_.assets;
      setup.document = std::make_shared<const nlohmann::json>(std::move(scene));
      p.player = std::make_unique<LevelPlayer>(setup);
      // The search and the measurement both work from this layout, so it has to be filled before
      // either is created.
      if (!p.player->inspect(p.layout, error)) return finish(error);
      SolveOptions solve;
      solve.budgetSeconds = std::numeric_limits<double>::infinity();  // the caller's cancel() is the clock
      solve.maxPlays = options_.maxPlays;
      p.search.emplace(*p.player, p.layout, solve);
      stage_ = Stage::Search;
      return;
    }
    case Stage::Search: {
      std::string error;
      // False means the search has more to do. True means it ended, either with an error or with a
      // result that may or may not be a win.
      if (!p.search->advance(frames, error)) return;
      if (!error.empty()) return finish(error);
      // A reference into the search, so what is needed must be copied out before finish() destroys
      // it.
      const SolveResult& found = p.search->result();
      result_.plays = found.stats.plays;
      result_.proof.plays = found.stats.plays;
      result_.won = found.won;
      // No win is not an error: `error` stays empty, and callers tell the case by `won` being
      // false.
      if (!found.won) return finish("");
      result_.proof.plan = found.plan;
      // Asking for no attempts skips the measurement, and the proof stands with the plan alone.
      if (options_.attempts <= 0) return finish("");
      LookingOptions looking;
      looking.attempts = options_.attempts;
      // The search object stays alive beside the measurement; release() later ends both in the
      // right order.
      p.measure.emplace(*p.player, p.layout, looking);
      stage_ = Stage::Measure;
      return;
    }
    case Stage::Measure: {
      std::string error;
      // One attempt a call: the looking player plays it in one go (up to 90 s of game clock).
      if (!p.measure->playOne(error)) {
        // The win is withdrawn when its measurement fails, so `won` is true at the end only for a
        // job that ran through every stage asked for.
        result_.won = false;
        return finish(error);
      }
      if (!p.measure->done()) return;
      result_.proof.difficulty = p.measure->result().share();
      result_.proof.attempts = p.measure->result().attempts;
      return finish("");
    }
    case Stage::Done: return;
  }
}

// ------------------------------------------------------------------ cupful level prove FILE

namespace {

constexpr const char* kUsage =
    "usage: cupful level prove FILE [--seed S] [--plays N] [--attempts N] [--assets DIR]";
// A level document is small; anything this large is not one.
constexpr std::uintmax_t kMaxDocumentBytes = 1u << 20;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "cupful level prove: %s\n", message.c_str());
  return status;
}

}  // namespace

// Returns 0 when the proof is written or help was asked for, 2 for bad arguments, and 1 when the
// file can't be used or no win is found. In those last cases the level file stays as it was.
int runLevelProve(const std::vector<std::string>& args) {
  // args: "level", "prove", then the file and the flags.
  std::string file;
  ProveOptions options;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s\n", kUsage);
      return 0;
    }
    // Anything that does not begin with two dashes is taken as the level file, apart from -h
    // above.
    if (a.rfind("--", 0) != 0) {
      if (!file.empty()) return fail(2, "one level file at a time (got '" + file + "' and '" + a + "')");
      file = a;
      continue;
    }
    if (a != "--seed" && a != "--plays" && a != "--attempts" && a != "--assets")
      return fail(2, "unknown option '" + a + "' (" + kUsage + ")");
    // The next argument is taken as the value whatever it looks like; only a missing or empty one
    // is refused here.
    if (i + 1 >= args.size() || args[i + 1].empty()) return fail(2, a + " needs a value (" + kUsage + ")");
    const std::string& v = args[++i];
    long long n = 0;
    if (a == "--seed") {
      if (!parseWholeInRange(v, 0, 4294967295LL, n)) return fail(2, "--seed needs a whole number from 0 to 4294967295 (got '" + v + "')");
      options.seed = static_cast<uint32_t>(n);
    } else if (a == "--plays") {
      if (!parseWholeInRange(v, 1, 10000000, n)) return fail(2, "--plays needs a whole number from 1 to 10000000 (got '" + v + "')");
      options.maxPlays = n;
    } else if (a == "--attempts") {
      if (!parseWholeInRange(v, 0, 100000, n)) return fail(2, "--attempts needs a whole number from 0 to 100000 (got '" + v + "')");
      options.attempts = static_cast<int>(n);
    } else {
      options.assets = v;
    }
  }
  if (file.empty()) return fail(2, std::string("a level file is required (") + kUsage + ")");

  std::string text, why;
  if (!engine::readTextFile(file, text, why, kMaxDocumentBytes)) return fail(1, "the level '" + file + "' " + why);
  // Checked first with the depth limit every file read has; then read keeping its fields' order.
  if (nlohmann::json checked; !engine::parseJson(text, checked, why)) return fail(1, file + ": malformed JSON: " + why);
  // A failed parse gives a discarded value, which is not an object, so the test below covers it
  // too.
  Json document = Json::parse(text, nullptr, false);
  if (!document.is_object()) return fail(1, file + ": a level document is a JSON object");
  // The proof is written back into the same file, so its folder is checked now rather than after a
  // long search.
  if (std::string why2; !engine::outputFolderExists(file, why2)) return fail(1, why2);

  engine::Log::setEcho(false);  // thousands of plays: only the progress lines are printed
  // The job works on its own copy; `document` stays here to receive the proof.
  ProveJob job(document, options);
  const Clock::time_point start = Clock::now();
  double lastReport = 0;
  // Steps of a quarter second keep the progress lines close to one per second, since the time is
  // compared only between steps.
  while (!job.step(0.25)) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds - lastReport >= 1.0) {
      lastReport = seconds;
      std::fprintf(stderr, "cupful level prove: %s: %.0f s, %.0f %%\n", file.c_str(), seconds, 100 * job.progress());
    }
  }
  const ProveResult& r = job.result();
  if (!r.error.empty()) return fail(1, file + ": " + r.error);
  if (!r.won)
    return fail(1, "no win found for " + file + " in " + std::to_string(r.plays) +
                       " plays on seed " + std::to_string(options.seed) +
                       "; the level is not proved (try --seed or a larger --plays, or make it easier)");
  // An existing proof is replaced where it stands; a new one is added after the other fields,
  // whose order is kept.
  document["proof"] = ProofJson(r.proof);
  std::string error;
  if (!engine::writeFileAtomically(file, document.dump(2) + "\n", error)) return fail(1, error);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The number of wins is worked back from the share: 0.35 of 20 attempts gives 7, rounded because
  // the product may fall just beside a whole number.
  std::fprintf(stderr,
               "cupful level prove: %s proved on seed %u with %zu presses: %lld plays, %lld frames in %.1f s; the looking "
               "player won %d of %d attempts (%.0f %%)\n",
               file.c_str(), r.proof.seed, r.proof.plan.presses.size(), static_cast<long long>(r.plays),
               static_cast<long long>(r.frames), seconds, static_cast<int>(std::lround(r.proof.difficulty * r.proof.attempts)),
               r.proof.attempts, 100 * r.proof.difficulty);
  return 0;
}

}  // namespace cupful::app
