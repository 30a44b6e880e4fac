#pragma once
/// @file
/// Hit points: BaseHealth with damage, death and their events, and its two concrete forms,
/// Health (maximum authored on the component) and SOHealth (maximum from a HealthData asset).

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"

namespace cupful {

class BaseHealth : public engine::Component {
 public:
  /// Maximum hit points.
  float MaxHP() const { return maxHP; }
  /// Sets the maximum and refills: a health whose maximum is set is always full. A value of 0
  /// or less is logged ("Max HP Must be more than 0! But you have …") and replaced by 1.
  void MaxHP(float value);
  /// Current hit points; at or below 0 the health is dead.
  float CurrentHP() const { return currentHP; }
  /// The attacker of the last hit applied (fatal or not); null before the first hit or once
  /// that object is gone.
  engine::SceneObject* LastAttacker() const { return lastAttacker.get(); }

  /// Applies a hit. Ignored when `damagePoints` <= 0 or the health is already dead. A hit that
  /// leaves it alive raises Damaged first (CurrentHP and LastAttacker still hold their old
  /// values inside the handlers); a fatal one raises Destroyed and then asks the platform to
  /// destroy this scene object at the end of the frame. `attacker` may be null.
  void ApplyDamage(engine::SceneObject* attacker, float damagePoints);

  /// Raised for each hit that leaves the health alive, with the attacker (may be null).
  engine::Event<engine::SceneObject*> Damaged;
  /// Raised once, when a hit brings the health to 0 or below, before the object is destroyed.
  engine::Event<> Destroyed;

  /// Creation step: a maximum of 0 or less becomes 1, and the health is full; then onAwake().
  /// Final so that no subclass can skip it.
  void awake() final;

 protected:
  /// Run at the end of awake().
  virtual void onAwake() {}
  void CurrentHP(float value) { currentHP = value; }

 private:
  float maxHP = 0;
  float currentHP = 0;
  engine::Ref<engine::SceneObject> lastAttacker;
};

/// A health whose maximum is authored on the component.
class Health : public BaseHealth {
 public:
  /// Maximum hit points chosen in the scene (> 0; 0 or less is logged and becomes 1).
  float maxHP = 1;

 protected:
  void onAwake() override;
};

/// A health whose maximum is the integer `hp` of a HealthData data asset.
class SOHealth : public BaseHealth {
 public:
  /// Name of the HealthData data asset (assets/data/NAME.json, {"hp": 3}).
  std::string data;

 protected:
  void onAwake() override;
};

}  // namespace cupful
