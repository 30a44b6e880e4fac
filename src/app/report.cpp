#include "app/report.h"

#include "core/game_state_machine.h"
#include "levels/player_db.h"
#include "platform/audio/audio.h"
#include "platform/data/safe_io.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/sdk/analytics.h"
#include "platform/storage/pref_store.h"

namespace cupful::app {

nlohmann::ordered_json buildReport(engine::Engine& engine) {
  using json = nlohmann::ordered_json;
  json r = json::object();
  r["scene"] = engine.activeSceneName();
  auto* machine = engine.scene().find<cupful::GameStateMachine>();
  r["state"] = machine ? json(cupful::gameStateName(machine->CurrentState())) : json(nullptr);
  r["frames"] = engine.time().frameCount();
  r["gameTime"] = engine.time().time();
  engine::PrefStore* prefs = engine.get<engine::PrefStore>();
  r["money"] = prefs ? cupful::PlayerDB::StoredMoney(*prefs) : 0;  // what the game plays with
  r["prefs"] = prefs ? json(prefs->entriesJson()) : json::object();
  auto* analytics = engine.get<engine::Analytics>();
  r["analytics"] = analytics ? analytics->eventsJson() : json::array();
  json log = json::array();
  for (const engine::LogLine& l : engine::Log::lines())
    log.push_back({{"level", engine::Log::levelName(l.level)}, {"text", l.text}});
  r["log"] = std::move(log);
  r["scenes"] = engine.loadedScenes();
  json sounds = json::array();
  if (const auto* audio = engine.get<engine::Audio>())
    for (const engine::PlayRecord& p : audio->history())
      sounds.push_back({{"clip", p.clip}, {"start", p.startedAt}, {"end", p.endedAt < 0 ? json(nullptr) : json(p.endedAt)}});
  r["sounds"] = std::move(sounds);
  return r;
}

bool writeReport(engine::Engine& engine, const std::string& path, std::string& error) {
  // Log lines may quote bytes that are not UTF-8 (a stray byte from a parse error, a file
  // name, a stored text): they are written as U+FFFD instead of stopping the dump.
  const std::string text = buildReport(engine).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  return engine::writeFileAtomically(path, text, error);
}

}  // namespace cupful::app
