/*
 * Turns the command line's words into the settings of one run, or into a message saying why they
 * can't be used. The words are read once, left to right: a flag that takes a value also consumes
 * the word after it, and numbers are accepted only when the whole text converts. Checks that
 * involve several flags wait until the pass is over, so the order of the flags doesn't matter to
 * them. On an empty result main prints the message to stderr and exits with 2; otherwise it prints
 * the help or the component list, or starts the run.
 */
#include "app/options.h"

#include "platform/math/number_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <cmath>

#include "platform/scene/scene_source.h"

namespace cupful::app {
namespace {

// Succeeds only if the conversion uses every character: "12" passes, while "12x" stops at the x
// and "+12" or " 12" fails at the first character. A number too large for T fails through `ec`.
template <class T>
bool parseNumber(const std::string& text, T& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

// Overload resolution prefers this non-template for a double, so --seconds and --dt come here
// while the integer flags use the template.
bool parseNumber(const std::string& text, double& out) { return engine::parseWhole(text, out); }

}  // namespace

// The limit of 19 characters fits the largest long long, 9223372036854775807; a 19-digit number
// above it makes stoll throw, which is caught as a refusal. `out` may already be overwritten when
// the range or trailing-text check returns false, so use it only after true.
bool parseWholeInRange(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty() || text.size() > 19) return false;
  try {
    size_t used = 0;
    out = std::stoll(text, &used);
    return used == text.size() && out >= lo && out <= hi;
  } catch (const std::exception&) {
    return false;
  }
}

std::string usageText() {
  return R"(Usage: cupful [options]

Without options, opens the game in a window on the main menu.

  --headless          run without a window (offscreen); needs --frames or --seconds
  --scene NAME        start in scene NAME (a file assets/scenes/NAME.json)
  --level CODE|FILE   play a shared level: a level code, or a file holding a level document
                      or a code; its proof is played first, and only a win marks it proven
  --frames N          run N frames, then exit (headless)
  --seconds S         run S seconds of game clock, then exit (headless)
  --dt S              fixed frame time in seconds (headless default 1/60)
  --seed N            seed of the global random stream, for repeatable runs
  --script FILE       scripted input (JSON timeline of pointer, key and click events)
  --screenshot FILE   write the last frame as a PNG
  --report FILE       write a JSON run report (scene, state, money, prefs, events, log)
  --data-dir DIR      keep the preference store in DIR instead of the user's data folder
  --assets DIR        read scenes, templates and data from DIR
  --components [FORMAT]
                      print every component type scene files may name, with its fields,
                      types, defaults and meanings, and exit; FORMAT is text (default),
                      markdown (docs/components.md), schema (docs/scene.schema.json) or json
  --help              print this text

Exit status: 0 when the run completed, 2 for bad arguments, 1 for bad files.
)";
}

// When a flag is repeated, its last value wins. `error` is set on each path that returns nullopt.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  // Flags whose value is kept as written.
  static const std::pair<const char*, std::string Options::*> kTextFlags[] = {
      {"--scene", &Options::scene},   {"--script", &Options::script},   {"--screenshot", &Options::screenshot},
      {"--report", &Options::report}, {"--data-dir", &Options::dataDir}, {"--assets", &Options::assetsDir},
      {"--level", &Options::level},
  };
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A next word starting with "--" counts as a missing value, so "--scene --headless" is
    // refused. A single dash passes, which lets "--frames -5" reach the range message below.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = a + " needs a value";
        return false;
      }
      if (args[i + 1].empty()) {
        error = a + " needs a value, not an empty text";
        return false;
      }
      // Moving `i` here keeps the loop from reading the value as a flag of its own.
      out = args[++i];
      return true;
    };
    auto refuse = [&](std::string message) {
      error = std::move(message);
      return std::nullopt;
    };
    const auto text = std::find_if(std::begin(kTextFlags), std::end(kTextFlags), [&](const auto& f) { return a == f.first; });
    std::string v;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--components") {
      o.components = "text";
      // FORMAT is optional: at the end of the line, or before another "--" flag, "text" stays.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        o.components = args[++i];
        if (o.components != "text" && o.components != "markdown" && o.components != "schema" && o.components != "json")
          return refuse("--components takes text, markdown, schema or json (got '" + o.components + "')");
      }
    }
    else if (text != std::end(kTextFlags)) { if (!value(o.*text->second)) return std::nullopt; }
    else if (a == "--frames") {
      int64_t n = 0;
      if (!value(v)) return std::nullopt;
      if (!parseNumber(v, n) || n < 0) return refuse("--frames needs a whole number of frames, 0 or more (got '" + v + "')");
      o.frames = n;
    } else if (a == "--seconds") {
      double d = 0;
      if (!value(v)) return std::nullopt;
      if (!parseNumber(v, d) || !std::isfinite(d) || d < 0)
        return refuse("--seconds needs a number of seconds, 0 or more (got '" + v + "')");
      o.seconds = d;
    } else if (a == "--dt") {
      double d = 0;
      if (!value(v)) return std::nullopt;
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (!parseNumber(v, d) || !(d > 0 && d <= 1))
        return refuse("--dt needs a frame time in seconds, above 0 and at most 1 (got '" + v + "')");
      o.dt = d;
    } else if (a == "--seed") {
      uint32_t n = 0;
      if (!value(v)) return std::nullopt;
      // The uint32_t target sets the range: 4294967296 overflows and "-1" has no unsigned form, so
      // both are refused.
      if (!parseNumber(v, n)) return refuse("--seed needs a whole number from 0 to 4294967295 (got '" + v + "')");
      o.seed = n;
    } else {
      return refuse("unknown option '" + a + "' (see --help)");
    }
  }
  if (!o.scene.empty() && !engine::isPlainName(o.scene)) {
    error = "--scene needs a plain scene name (letters, digits, '_' or '-'), not '" + o.scene + "'";
    return std::nullopt;
  }
  if (!o.scene.empty() && !o.level.empty()) {
    error = "give --scene or --level, not both: each names the first scene";
    return std::nullopt;
  }
  if (o.frames && o.seconds) {
    error = "give --frames or --seconds, not both";
    return std::nullopt;
  }
  // Help and the component list are exempt because main prints them and returns before any run
  // starts.
  if (o.headless && !o.frames && !o.seconds && !o.help && o.components.empty()) {
    error = "--headless needs --frames N or --seconds S";
    return std::nullopt;
  }
  return o;
}

}  // namespace cupful::app
