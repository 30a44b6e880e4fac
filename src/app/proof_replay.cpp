#include "app/proof_replay.h"

#include <algorithm>
#include <cmath>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "platform/data/scene_files.h"
#include "platform/math/float_math.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"

namespace cupful::app {

namespace {

constexpr double kLandSeconds = 6.0;  // watched after the last release for the shapes to settle
constexpr double kFadeSeconds = 0.6;  // a released press's ring fades over this

// A ring of `width` pixels inside radius `r`: two half rings, each a simple polygon.
void ring(engine::DrawContext& dc, glm::vec2 c, float r, float width, engine::Color color) {
  constexpr int kSteps = 24;
  for (int half = 0; half < 2; ++half) {
    glm::vec2 points[2 * (kSteps + 1)];
    for (int i = 0; i <= kSteps; ++i) {
      const float a = 3.14159265f * (half + static_cast<float>(i) / kSteps);
      glm::vec2 d;
      engine::fmath::sincos(a, &d.y, &d.x);
      points[i] = c + d * r;
      points[2 * kSteps + 1 - i] = c + d * (r - width);
    }
    dc.fillPolygon(points, color);
  }
}

}  // namespace

std::unique_ptr<ProofReplayRun> ProofReplayRun::start(const nlohmann::ordered_json& document,
                                                      const std::filesystem::path& assets, std::string& error) {
  std::unique_ptr<ProofReplayRun> run(new ProofReplayRun());
  if (!ReadProof(document, run->proof_, error)) return nullptr;
  nlohmann::json scene;
  if (!BuildPlayerLevel(document, scene, error)) return nullptr;
  for (const Press& p : run->proof_.plan.presses) run->end_ = std::max(run->end_, p.down + p.hold);
  run->end_ += kLandSeconds;

  engine::GuestScope guest(run->guest_);
  // The engine a proof's plays run in (LevelPlayer), on the proof's seed with its script, and a
  // renderer drawing every frame offscreen.
  auto scenes = std::make_shared<engine::SceneFileSource>(assets);
  scenes->putScene(kPlayerLevelScene, std::move(scene));
  Options o;
  o.headless = true;
  o.dt = 1.0 / 60.0;
  o.seed = run->proof_.seed;
  engine::PlatformConfig config;
  config.headless = true;
  config.assetsDir = assets;
  config.scriptFile = "the proof's script";
  config.scriptText = ProofScript(run->proof_);
  config.scenes = scenes;
  run->engine_ = makeEngine(o, config, error);
  if (!run->engine_) return nullptr;
  if (!run->engine_->loadSceneNow(kPlayerLevelScene, &error)) {
    run->engine_->shutdown();
    run->engine_.reset();
    return nullptr;
  }
  return run;
}

ProofReplayRun::~ProofReplayRun() {
  if (!engine_) return;
  engine::GuestScope guest(guest_);
  engine_->shutdown();
  engine_.reset();
}

bool ProofReplayRun::advance() {
  if (over_ || !engine_) return true;
  engine::GuestScope guest(guest_);
  engine::Engine& eng = *engine_;
  eng.frame(true);
  time_ = eng.time().time();
  auto* machine = eng.scene().find<GameStateMachine>();
  state_ = machine ? machine->CurrentState() : GameState::Pregame;
  std::string error;
  if (auto* renderer = eng.get<engine::Renderer>(); renderer && renderer->readPixels(frame_.rgb, frame_.width, frame_.height, error))
    frame_.changed();
  if (engine::Camera* camera = engine::Camera::main(eng)) viewport_ = camera->view().viewport;
  over_ = state_ == GameState::Win || state_ == GameState::Lose || time_ + 1e-9 >= end_ || eng.quitRequested();
  return over_;
}

void ProofReplayRun::draw(engine::DrawContext& dc, const engine::PixelRect& rect) const {
  if (frame_.width <= 0 || frame_.height <= 0 || rect.w <= 0 || rect.h <= 0) return;
  // The frame's shape kept, centred in the rectangle.
  const float scale = std::min(rect.w / static_cast<float>(frame_.width), rect.h / static_cast<float>(frame_.height));
  const engine::PixelRect shown{rect.x + (rect.w - frame_.width * scale) / 2, rect.y + (rect.h - frame_.height * scale) / 2,
                                frame_.width * scale, frame_.height * scale};
  dc.drawImage(frame_, shown);
  // A press is given in fractions of the level's view, which lies in the frame at `viewport_`.
  auto at = [&](glm::vec2 f) {
    return glm::vec2{shown.x + (viewport_.x + f.x * viewport_.w) * scale, shown.y + (viewport_.y + f.y * viewport_.h) * scale};
  };
  const float unit = viewport_.h * scale / 20;  // a tenth of the view's half height
  const auto& presses = proof_.plan.presses;
  for (size_t i = 0; i < presses.size(); ++i) {
    const Press& p = presses[i];
    const double up = p.down + p.hold;
    if (time_ + 1e-9 < p.down || time_ > up + kFadeSeconds) continue;
    const glm::vec2 c = at(p.at);
    if (time_ <= up) {
      // Held: a ring that grows with the hold, and the press's number in it.
      const float grow = static_cast<float>(std::clamp((time_ - p.down) / std::max(p.hold, 0.05), 0.0, 1.0));
      const float r = unit * (0.8f + 1.2f * grow);
      dc.fillCircle(c, unit * 0.25f, engine::Color::hex(0xffd54a));
      ring(dc, c, r, unit * 0.22f, engine::Color::hex(0xffd54a).withAlpha(0.95f));
      engine::TextStyle s;
      s.size = unit * 1.2f;
      s.bold = true;
      s.color = engine::Color::hex(0xffd54a);
      dc.drawText(std::to_string(i + 1), s, {c.x + r, c.y - r - unit, 2 * unit, 2 * unit});
    } else {
      // Let go: the ring fades where it was.
      const float fade = 1.0f - static_cast<float>((time_ - up) / kFadeSeconds);
      ring(dc, c, unit * 2.0f, unit * 0.22f, engine::Color::hex(0xffd54a).withAlpha(0.8f * fade));
    }
  }
}

}  // namespace cupful::app
