/*
 * Turns the game's JSON data assets into GameData and LevelsData. Each Parse walks the keys that
 * are present and hands numbers and texts to small readers that check them before storing; absent
 * keys keep the struct's defaults. The first bad value ends the parse with false and a message
 * naming the field, while an unknown key only logs a warning. After a failure the output may be
 * partly filled.
 */
#include "levels/game_data.h"

#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/math/number_text.h"
#include "platform/scene/scene_source.h"

namespace cupful {

namespace {

constexpr double kMaxStep = 1.0;  // seconds of a physics step
constexpr int kMaxLevels = 10000;
constexpr int kMaxReward = 1000000;
constexpr int kMaxPar = 1000;

// Every number of the game's data lies in a range, so no value of the file can overflow a
// counter or stall the clock.
bool readReal(const nlohmann::json& v, const std::string& name, double lo, double hi, double& out, std::string& error) {
  if (!v.is_number()) {
    error = "\"" + name + "\" must be a number, not " + v.type_name();
    return false;
  }
  const double d = v.get<double>();
  // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
  // The lower bound is excluded: with limits 0 and 1, a step of 0 fails and a step of 1 passes.
  if (!(d > lo && d <= hi)) {
    error = "\"" + name + "\" must be above " + engine::shortestText(lo) + " and at most " + engine::shortestText(hi) +
            " (got " + v.dump() + ")";
    return false;
  }
  out = d;
  return true;
}

bool readInt(const nlohmann::json& v, const std::string& name, int lo, int hi, int& out, std::string& error) {
  if (!v.is_number()) {
    error = "\"" + name + "\" must be a whole number, not " + v.type_name();
    return false;
  }
  const double d = v.get<double>();  // exact for every value an int can hold
  // 3.0 and 1e3 count as whole; 2.5 differs from its floor, 2, and is refused.
  if (d != std::floor(d)) {
    error = "\"" + name + "\" must be a whole number, not a fraction";
    return false;
  }
  // Must come before the cast below, since converting a double outside int's range is undefined
  // behaviour: 1e12 passes the whole-number test and is stopped here.
  if (!(d >= lo && d <= hi)) {
    error = "\"" + name + "\" must be from " + std::to_string(lo) + " to " + std::to_string(hi) + " (got " + v.dump() + ")";
    return false;
  }
  out = static_cast<int>(d);
  return true;
}

bool readText(const nlohmann::json& v, const std::string& name, std::string& out, std::string& error) {
  if (!v.is_string()) {
    error = "\"" + name + "\" must be a text, not " + v.type_name();
    return false;
  }
  out = v.get<std::string>();
  return true;
}

}  // namespace

bool GameData::Parse(const nlohmann::json& j, GameData& out, std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    bool ok = true;
    if (key == "defaultFixedDeltaTime") ok = readReal(v, key, 0, kMaxStep, out.defaultFixedDeltaTime, error);
    else if (key == "fixedDeltaTime") ok = readReal(v, key, 0, kMaxStep, out.fixedDeltaTime, error);
    else if (key == "mainMenuSceneName") ok = readText(v, key, out.mainMenuSceneName, error);
    else if (key == "infinityModeSceneName") ok = readText(v, key, out.infinityModeSceneName, error);
    else if (key == "infinityModeActualSceneName") ok = readText(v, key, out.infinityModeActualSceneName, error);
    else if (key == "levelScenePrefix") ok = readText(v, key, out.levelScenePrefix, error);
    else if (key == "buyLevelTemplate") {
      if (v.is_null()) {
        out.buyLevelTemplate = {};
      } else if ((ok = readText(v, key, out.buyLevelTemplate.name, error)) &&
                 !out.buyLevelTemplate.name.empty() && !engine::isPlainName(out.buyLevelTemplate.name)) {
        // Reached only when the text was read, is not empty and is not a plain name, such as
        // "buy/form". readText left ok true, so it is cleared by hand.
        error = "\"buyLevelTemplate\" must be a template name (letters, digits, '_' or '-'), not '" +
                out.buyLevelTemplate.name + "'";
        ok = false;
      }
    } else {
      engine::Log::warning("GameData: unknown field \"" + key + "\" skipped");
    }
    if (!ok) return false;
  }
  return true;
}

bool LevelsData::Parse(const nlohmann::json& j, LevelsData& out, std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "levelsNumber") {
      if (!readInt(v, key, 0, kMaxLevels, out.levelsNumber, error)) return false;
    } else if (key == "levelDatas") {
      if (!v.is_array()) {
        error = std::string("\"levelDatas\" must be an array, not ") + v.type_name();
        return false;
      }
      // Emptied first so that entry k describes level k + 1 even if out already held entries.
      out.levelDatas.clear();
      for (size_t i = 0; i < v.size(); ++i) {
        // Counts from zero: a bad par of level 3 is reported as levelDatas[2].par.
        const std::string where = "levelDatas[" + std::to_string(i) + "]";
        if (!v[i].is_object()) {
          error = "\"" + where + "\" must be an object, not " + v[i].type_name();
          return false;
        }
        // A new record for each entry, so a missing field is 0 and not the previous level's value;
        // an empty object still takes its place in the list.
        LevelData d;
        for (auto f = v[i].begin(); f != v[i].end(); ++f) {
          if (f.key() == "completionReward") {
            if (!readInt(f.value(), where + ".completionReward", 0, kMaxReward, d.completionReward, error)) return false;
          } else if (f.key() == "par") {
            if (!readInt(f.value(), where + ".par", 0, kMaxPar, d.par, error)) return false;
          } else {
            engine::Log::warning("LevelsData: unknown field \"" + where + "." + f.key() + "\" skipped");
          }
        }
        out.levelDatas.push_back(d);
      }
    } else {
      engine::Log::warning("LevelsData: unknown field \"" + key + "\" skipped");
    }
  }
  // Compared after the loop, when both keys have been read whatever their order. With levelsNumber
  // 5 and three entries, ForLevel gives nullptr for levels 4 and 5. The cast relies on readInt
  // refusing negatives, which would become huge as size_t.
  if (out.levelDatas.size() < static_cast<size_t>(out.levelsNumber))
    engine::Log::warning("LevelsData: levelsNumber is " + std::to_string(out.levelsNumber) + " but levelDatas holds " +
                         std::to_string(out.levelDatas.size()) + " entries; the levels without one pay no reward");
  return true;
}

}  // namespace cupful
