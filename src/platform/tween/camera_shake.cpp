/*
 * Sums the noise of all running shakes into one position and rotation offset on the object's local
 * transform. shakeOnce() only queues a shake; applyOffset() ages the shakes, drops finished ones
 * and adds the sum, and removeOffset() undoes it from the stored values. applied_ pairs the two,
 * so one offset is not added or removed twice.
 */
#include "platform/math/hash.h"
#include "platform/tween/camera_shake.h"

#include <cmath>

#include "platform/math/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tweens.h"

namespace engine {
namespace {


// Slope in [-1, 1] at lattice point i of noise channel `seed`.
float slope(uint32_t seed, int32_t i) {
  // The top 24 bits of the hash fit a float exactly; 0 maps to -1 and 16777215 to 1.
  return static_cast<float>(mixBits(seed * 0x9e3779b9U ^ static_cast<uint32_t>(i)) >> 8) / 8388607.5f - 1.0f;
}

// Smooth one-dimensional gradient noise, about [-1, 1], 0 at whole x.
float noise(uint32_t seed, float x) {
  const float fl = std::floor(x);
  const int32_t i = static_cast<int32_t>(fl);
  const float f = x - fl;
  const float a = slope(seed, i) * f, b = slope(seed, i + 1) * (f - 1);
  const float s = f * f * f * (f * (f * 6 - 15) + 10);
  // The factor 2 restores the range: slopes 1 and -1 at f = 0.5 give a = b = 0.5, so the result is
  // 1.
  return 2.0f * (a + (b - a) * s);
}

}  // namespace

void CameraShake::onEnable() {
  tweens_ = Tweens::of(engine());
  if (tweens_) tweens_->addCameraShake(this);
}

void CameraShake::onDisable() {
  removeOffset();
  if (tweens_) tweens_->removeCameraShake(this);
  tweens_ = nullptr;
}

void CameraShake::shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
  shakeOnce(magnitude, roughness, fadeInTime, fadeOutTime, defaultPosInfluence, defaultRotInfluence);
}

void CameraShake::shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                            const glm::vec3& posInfluence, const glm::vec3& rotInfluence) {
  Shake s{};
  // A non-finite offset could not be subtracted out of the transform again.
  s.magnitude = std::isfinite(magnitude) ? magnitude : 0.0f;
  s.roughness = std::isfinite(roughness) ? roughness : 0.0f;
  s.fadeIn = fadeInTime > 0 ? fadeInTime : 0.0f;
  s.fadeOut = fadeOutTime > 0 ? fadeOutTime : 0.0f;
  s.posInfluence = posInfluence;
  s.rotInfluence = rotInfluence;
  s.seed = Random::next();
  s.tick = Random::value() * 1000.0f;  // each shake reads its own stretch of noise
  shakes_.push_back(s);
}

void CameraShake::ShakeDefault() { shakeOnce(defaultMagnitude, defaultRoughness, defaultFadeInTime, defaultFadeOutTime); }

void CameraShake::ShakeWin() { shakeOnce(winMagnitude, winRoughness, winFadeInTime, winFadeOutTime); }

void CameraShake::stopAll() { shakes_.clear(); }

void CameraShake::removeOffset() {
  if (!applied_) return;
  applied_ = false;
  Transform& t = transform();
  t.setLocalPosition(t.localPosition() - appliedPos_);
  // The turn was multiplied on the right, so its inverse must go on the right too.
  t.setLocalRotation(t.localRotation() * glm::inverse(appliedRot_));
}

void CameraShake::applyOffset(float dt) {
  removeOffset();  // in case a frame ran without its start (tests stepping by hand)
  if (shakes_.empty()) return;
  glm::vec3 pos(0.0f), rot(0.0f);
  size_t kept = 0;
  for (size_t i = 0; i < shakes_.size(); ++i) {
    Shake& s = shakes_[i];
    s.age += dt;
    s.tick += dt * s.roughness;
    // Linear fade: up over fadeIn seconds, down over fadeOut seconds.
    float fade;
    // A fade time of 0 fails its own test, so it is never a divisor. With fades 0.05 and 0.6, age
    // 0.35 gives 1 - 0.3 / 0.6 = 0.5.
    if (s.age < s.fadeIn) fade = s.age / s.fadeIn;
    else if (s.age < s.fadeIn + s.fadeOut) fade = 1.0f - (s.age - s.fadeIn) / s.fadeOut;
    else continue;  // over
    const float amp = s.magnitude * fade;
    // Seeds +0 to +2 drive position and +3 to +5 rotation, so the axes move independently.
    for (int a = 0; a < 3; ++a) {
      pos[a] += noise(s.seed + a, s.tick) * amp * s.posInfluence[a];
      rot[a] += noise(s.seed + 3 + a, s.tick) * amp * s.rotInfluence[a];
    }
    // Survivors move down in place and keep their order.
    shakes_[kept++] = s;
  }
  shakes_.resize(kept);
  if (kept == 0) return;
  Transform& t = transform();
  appliedPos_ = pos;
  appliedRotDeg_ = rot;
  appliedRot_ = Transform::fromEuler(rot);
  t.setLocalPosition(t.localPosition() + pos);
  t.setLocalRotation(t.localRotation() * appliedRot_);
  applied_ = true;
}

}  // namespace engine
