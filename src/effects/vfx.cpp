/*
 * Adjusts a particle system to the window width, places effect copies when a health reports a hit
 * or death, and sets the frame rate while silencing the log. HealthVFX finds its health in awake,
 * subscribes in onEnable and drops the subscriptions in onDisable, so awake has to come first.
 */
#include "effects/vfx.h"

#include "gameplay/health.h"
#include "platform/log/log.h"
#include "platform/render/particle_system.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace cupful {

// ---------------------------------------------------------------- AdjustParticlesWidthToTabletScreen

void AdjustParticlesWidthToTabletScreen::start() {
  ps = getComponent<engine::ParticleSystem>();
  engine::ParticleSystem* p = ps.get();
  if (!p) {
    engine::Log::warning("AdjustParticlesWidthToTabletScreen on '" + gameObject().name() + "': its object has no ParticleSystem");
    return;
  }
  // The width is read once, so a later resize changes nothing. The test is strict: with the
  // default 1200, a window of 1200 pixels keeps its authored radius and one of 1201 doesn't.
  const engine::Screen* screen = engine().get<engine::Screen>();
  if (screen && static_cast<float>(screen->width()) > minTabletWidth) p->emissionRadius = tabletPsWidth;
}

// ---------------------------------------------------------------- HealthVFX

void HealthVFX::awake() {
  health = getComponent<BaseHealth>();
  if (!health && (!DamageVFX.empty() || !DestroyVFX.empty()))
    engine::Log::warning("HealthVFX on '" + gameObject().name() + "': its object has no Health, so no effect ever plays");
}

// An empty list gets no subscription, so effects added to it later play only after the component
// is disabled and enabled again.
void HealthVFX::onEnable() {
  BaseHealth* h = health.get();
  if (!h) return;
  if (!DamageVFX.empty()) damaged_ = h->Damaged.subscribe(this, [this](engine::SceneObject* by) { PlayAllDamageVFX(by); });
  if (!DestroyVFX.empty()) destroyed_ = h->Destroyed.subscribe(this, [this] { PlayAllDestroyVFX(); });
}

void HealthVFX::onDisable() {
  if (BaseHealth* h = health.get()) {
    h->Damaged.unsubscribe(damaged_);
    h->Destroyed.unsubscribe(destroyed_);
  }
  damaged_ = destroyed_ = 0;
}

void HealthVFX::PlayAllDamageVFX(engine::SceneObject*) { place(DamageVFX); }
void HealthVFX::PlayAllDestroyVFX() { place(DestroyVFX); }

void HealthVFX::place(const std::vector<engine::TemplateRef>& effects) {
  const engine::Transform& t = transform();
  // One copy per entry: a template listed twice is placed twice.
  for (const engine::TemplateRef& effect : effects) {
    // Placed before it wakes: a burst that plays on awake starts where the hit or death was.
    engine().instantiate(effect.name, engine::Engine::Pose{t.position(), t.rotation()});
  }
}

// ---------------------------------------------------------------- ConsistentFpsIos

void ConsistentFpsIos::start() {
  if (engine::Screen* screen = engine().get<engine::Screen>()) screen->setTargetFrameRate(60);
  // Has to come before the log is switched off, or this line would be lost too.
  engine::Log::info("ConsistentFpsIos on '" + gameObject().name() + "': 60 frames per second; the log is off from now on");
  engine::Log::setEnabled(false);
}

}  // namespace cupful
