#pragma once
/// @file
/// CameraShake: one-shot shakes of the object it sits on (the camera). Each shake is smooth
/// noise scaled by a magnitude that fades in and then out; the sum of all running shakes
/// offsets the object's local position and rotation for drawing only.
///
/// The offset is put on after every lateUpdate() of a frame and taken off again at the start
/// of the next one (by the Tweens system), so components that move the camera or follow it
/// — in update(), routines or lateUpdate() — always read and write the unshaken pose.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/component.h"

namespace engine {

class Tweens;

class CameraShake : public Component {
 public:
  // --- authored ---
  /// Offset in world units per unit of magnitude, per axis, for shakes that name no influence.
  glm::vec3 defaultPosInfluence{0.15f, 0.15f, 0.15f};
  /// Turn in degrees per unit of magnitude, per axis, for shakes that name no influence.
  glm::vec3 defaultRotInfluence{1.0f, 1.0f, 1.0f};
  /// The shake of ShakeDefault(): magnitude (unitless strength), roughness (noise cycles per
  /// second: higher is jerkier), fade-in and fade-out times (seconds).
  float defaultMagnitude = 1.5f;
  float defaultRoughness = 8.0f;
  float defaultFadeInTime = 0.05f;
  float defaultFadeOutTime = 0.6f;
  /// The shake of ShakeWin(), same units.
  float winMagnitude = 3.0f;
  float winRoughness = 6.0f;
  float winFadeInTime = 0.1f;
  float winFadeOutTime = 1.5f;

  /// Starts a shake that grows from nothing to `magnitude` over exactly `fadeInTime` seconds and
  /// shrinks back to nothing over exactly `fadeOutTime` seconds, then ends. Times of 0 or less
  /// are instant. Uses the default influences. Any number of shakes may run at once; they add up.
  void shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
  /// Same with its own influences.
  void shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                 const glm::vec3& posInfluence, const glm::vec3& rotInfluence);
  /// The two authored presets (for authored events: "CameraShake.ShakeDefault").
  void ShakeDefault();
  void ShakeWin();
  /// Ends every shake at once; the offset comes off at the start of the next frame.
  void stopAll();

  /// Shakes still running.
  size_t activeShakes() const { return shakes_.size(); }
  /// The offset on the object now (zero between the start of a frame and its lateUpdate()s).
  glm::vec3 appliedPositionOffset() const { return applied_ ? appliedPos_ : glm::vec3(0.0f); }
  glm::vec3 appliedRotationOffset() const { return applied_ ? appliedRotDeg_ : glm::vec3(0.0f); }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class Tweens;
  struct Shake {
    float magnitude, roughness, fadeIn, fadeOut;
    glm::vec3 posInfluence, rotInfluence;
    float age = 0;    // seconds since it began
    float tick = 0;   // noise coordinate
    uint32_t seed = 0;
  };
  // Called by Tweens: at the start of a frame, and after the lateUpdate()s with the frame time.
  void removeOffset();
  void applyOffset(float dt);

  std::vector<Shake> shakes_;
  glm::vec3 appliedPos_{0.0f};
  glm::vec3 appliedRotDeg_{0.0f};
  glm::quat appliedRot_{1.0f, 0.0f, 0.0f, 0.0f};
  bool applied_ = false;
  Tweens* tweens_ = nullptr;
};

}  // namespace engine
