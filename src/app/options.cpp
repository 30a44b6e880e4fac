#include "app/options.h"

#include <charconv>
#include <cmath>

namespace cupful::app {
namespace {

template <class T>
bool parseNumber(const std::string& text, T& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

std::string usageText() {
  return R"(Usage: cupful [options]

Without options, opens the game in a window on the main menu.

  --headless          run without a window (offscreen); needs --frames or --seconds
  --scene NAME        start in scene NAME (a file assets/scenes/NAME.json)
  --frames N          run N frames, then exit (headless)
  --seconds S         run S seconds of game clock, then exit (headless)
  --dt S              fixed frame time in seconds (headless default 1/60)
  --seed N            seed of the global random stream, for repeatable runs
  --script FILE       scripted input (JSON timeline of pointer, key and click events)
  --screenshot FILE   write the last frame as a PNG
  --report FILE       write a JSON run report (scene, state, money, prefs, events, log)
  --data-dir DIR      keep the preference store in DIR instead of the user's data folder
  --assets DIR        read scenes, templates and data from DIR
  --help              print this text

Exit status: 0 when the run completed, 2 for bad arguments, 1 for bad files.
)";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--scene") { if (!value(o.scene)) return std::nullopt; }
    else if (a == "--script") { if (!value(o.script)) return std::nullopt; }
    else if (a == "--screenshot") { if (!value(o.screenshot)) return std::nullopt; }
    else if (a == "--report") { if (!value(o.report)) return std::nullopt; }
    else if (a == "--data-dir") { if (!value(o.dataDir)) return std::nullopt; }
    else if (a == "--assets") { if (!value(o.assetsDir)) return std::nullopt; }
    else if (a == "--frames") {
      int64_t n = 0;
      if (!value(v)) return std::nullopt;
      if (!parseNumber(v, n) || n < 0) {
        error = "--frames needs a whole number of frames, 0 or more (got '" + v + "')";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--seconds" || a == "--dt") {
      double d = 0;
      if (!value(v)) return std::nullopt;
      bool ok = parseNumber(v, d) && std::isfinite(d);
      if (ok && a == "--dt") ok = d > 0 && d <= 1;
      if (ok && a == "--seconds") ok = d >= 0;
      if (!ok) {
        error = a == "--dt" ? "--dt needs a frame time in seconds, above 0 and at most 1 (got '" + v + "')"
                            : "--seconds needs a number of seconds, 0 or more (got '" + v + "')";
        return std::nullopt;
      }
      (a == "--dt" ? o.dt : o.seconds) = d;
    } else if (a == "--seed") {
      uint32_t n = 0;
      if (!value(v)) return std::nullopt;
      if (!parseNumber(v, n)) {
        error = "--seed needs a whole number from 0 to 4294967295 (got '" + v + "')";
        return std::nullopt;
      }
      o.seed = n;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  if (o.frames && o.seconds) {
    error = "give --frames or --seconds, not both";
    return std::nullopt;
  }
  if (o.headless && !o.frames && !o.seconds && !o.help) {
    error = "--headless needs --frames N or --seconds S";
    return std::nullopt;
  }
  return o;
}

}  // namespace cupful::app
