#pragma once
/// @file
/// Effects: particles widened on wide screens, effects spawned when a health is hit or dies,
/// and the application-wide frame rate and log switch.

#include <vector>

#include "platform/scene/authored.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class ParticleSystem;
}

namespace cupful {

class BaseHealth;

/// On its first frame: on a window wider than `minTabletWidth` pixels, the emission radius of
/// the particle system on its object becomes `tabletPsWidth`.
class AdjustParticlesWidthToTabletScreen : public engine::Component {
 public:
  /// "minTabletWidth": window width in pixels above which the screen counts as wide.
  float minTabletWidth = 1200;
  /// "tabletPsWidth": emission radius on wide screens, world units.
  float tabletPsWidth = 1;
  void start() final;

 protected:
  engine::Ref<engine::ParticleSystem> ps;
};

/// Places copies of effect templates where its object's health is hit (DamageVFX) or dies
/// (DestroyVFX), at the object's world position and rotation, as free objects. It listens while
/// it is enabled (a paused level that disables it does not end the effects for good).
class HealthVFX : public engine::Component {
 public:
  /// "DestroyVFX": effects placed when the health dies (Health raises Destroyed before its
  /// object goes, so they appear where it died).
  std::vector<engine::TemplateRef> DestroyVFX;
  /// "DamageVFX": effects placed for each hit that leaves it alive.
  std::vector<engine::TemplateRef> DamageVFX;

  /// On creation: takes the health on its object (a warning without one).
  void awake() final;
  /// Listens to the health's Damaged (if there are damage effects) and Destroyed (if there are
  /// destroy effects) while enabled.
  void onEnable() final;
  void onDisable() final;

 protected:
  engine::Ref<BaseHealth> health;
  virtual void PlayAllDamageVFX(engine::SceneObject* damager);
  virtual void PlayAllDestroyVFX();

 private:
  void place(const std::vector<engine::TemplateRef>& effects);
  engine::SubscriptionToken damaged_{}, destroyed_{};
};

/// On its first frame: asks for 60 frames per second (the window's frame pacing) and switches
/// the development log off for the rest of the run (after one line saying so). Meant for a
/// shipped build; with it in a scene no warning or error reaches the log or the run report.
class ConsistentFpsIos : public engine::Component {
 public:
  void start() final;
};

}  // namespace cupful
