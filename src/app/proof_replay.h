#pragma once
/// @file
/// A level's proof played back where the player can watch it (the editor's Prove view): the
/// level built from its document and played from its start on the proof's seed by the proof's
/// script, one frame at a time, in an engine of its own beside the game's (engine::GuestScope),
/// exactly as the proof was found; each frame it draws is shown scaled into a rectangle of the
/// game's screen, with every press drawn over it as it happens.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/level_prove.h"
#include "core/game_state.h"
#include "editor/editor_services.h"
#include "platform/render/draw_context.h"
#include "platform/scene/guest_scope.h"

namespace engine {
class Engine;
}

namespace cupful::app {

class ProofReplayRun final : public editor::ProofReplay {
 public:
  /// Starts the replay of `document`'s proof on the assets in `assets`; nullptr with `error`
  /// when the document has no proof or its level cannot be built or loaded.
  static std::unique_ptr<ProofReplayRun> start(const nlohmann::ordered_json& document, const std::filesystem::path& assets,
                                               std::string& error);
  ~ProofReplayRun() override;

  bool advance() override;
  void draw(engine::DrawContext& dc, const engine::PixelRect& rect) const override;
  double time() const override { return time_; }
  bool won() const override { return state_ == GameState::Win; }

  /// The level's state after the last frame played.
  GameState state() const { return state_; }
  /// The last frame drawn, as the replay's engine drew it (without the presses).
  const engine::ImagePixels& frame() const { return frame_; }

 private:
  ProofReplayRun() = default;

  engine::GuestState guest_;
  std::unique_ptr<engine::Engine> engine_;
  LevelProof proof_;
  engine::ImagePixels frame_;
  engine::PixelRect viewport_;  // the level's view in the frame's pixels
  double time_ = 0;
  double end_ = 0;              // the script's last release and a few seconds to land
  GameState state_ = GameState::Pregame;
  bool over_ = false;
};

}  // namespace cupful::app
