/*
 * Emits, moves and draws short-lived particles kept in one vector in world space. play() checks
 * the settings, emits a burst and wakes the updates; update() adds looped particles, advances all
 * of them, drops the expired ones and pauses itself once nothing is left to do. bounds() and
 * draw() only read that vector, so size, speed and starting colour stay as emit() fixed them.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log/log.h"
#include "platform/math/float_math.h"
#include "platform/math/random.h"
#include "platform/render/camera.h"
#include "platform/render/geometry.h"
#include "platform/render/internal/canvas.h"
#include "platform/scene/engine.h"

namespace engine {

float ParticleSystem::scaleFactor() const {
  glm::vec3 s = scalingMode == ParticleScaling::Local ? transform().localScale() : transform().lossyScale();
  // Absolute values keep a mirrored object working: a scale of (-2, 1) gives 1.5.
  return (std::abs(s.x) + std::abs(s.y)) * 0.5f;
}

void ParticleSystem::onEnabled() {
  if (playOnAwake) play();
}

void ParticleSystem::onDisabled() {
  particles_.clear();
  emitting_ = false;
}

void ParticleSystem::play() {
  // The negated test refuses a NaN lifetime too. The error is logged once per component, however
  // often play() is called.
  if (!(lifetime > 0.0f) || count < 0 || count > 10000) {
    if (!warned_) {
      Log::error("ParticleSystem on '" + gameObject().name() + "': lifetime must be above 0 and count from 0 to 10000");
      warned_ = true;
    }
    return;
  }
  emit(count);
  emitting_ = loop;
  emitCarry_ = 0;
  // update() may have paused itself while idle; without this the new particles would neither move
  // nor age.
  resumeUpdates();
  boundsChanged();
}

void ParticleSystem::stop() {
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::emit(int n) {
  const float k = scaleFactor();
  const glm::vec3 p = transform().position();
  const float var = std::clamp(variation, 0.0f, 1.0f);
  particles_.reserve(particles_.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float angle = Random::range(0.0f, 2.0f * std::numbers::pi_v<float>);
    // The square root spreads particles evenly over the disc's area; a plain random distance would
    // crowd them at the centre. A draw of 0.25 lands at half the radius.
    float dist = emissionRadius * k * std::sqrt(Random::value());
    glm::vec2 dir{fmath::cos(angle), fmath::sin(angle)};
    Particle q;
    q.position = glm::vec2(p.x, p.y) + dir * dist;
    q.velocity = dir * startSpeed * k * (1.0f + Random::range(-var, var));
    q.size = std::max(0.0f, startSize * k * (1.0f + Random::range(-var, var)));
    q.life = lifetime;
    q.color = startColor;
    particles_.push_back(q);
  }
}

void ParticleSystem::update() {
  const float dt = engine().time().deltaTime();
  if (emitting_ && rate > 0) {
    // Carries the fraction between frames: at rate 10 and 0.016 s a frame adds 0.16, so the
    // seventh reaches 1.12, emits one and keeps 0.12.
    emitCarry_ += rate * dt;
    int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    if (n > 0) emit(std::min(n, 10000));
  }
  for (Particle& q : particles_) {
    q.age += dt;
    // Velocity changes before position, so this frame's gravity already counts in this frame's
    // move.
    q.velocity.y -= gravity * dt;
    q.position += q.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& q) { return q.age >= q.life; });
  if (!emitting_ && particles_.empty()) pauseUpdates();  // idle until the next play()
}

Bounds2D ParticleSystem::bounds() const {
  Bounds2D b;
  if (particles_.empty()) {
    // Idle (most of the time): the emission disc, remembered while nothing it depends on moved.
    const uint64_t stamp = transform().chainChangeStamp();
    if (stamp == idleStamp_ && emissionRadius == idleRadius_ && scalingMode == idleScaling_) return idleBounds_;
    glm::vec3 p = transform().position();
    // The minimum keeps the box from shrinking to a point when the radius or scale is 0.
    float r = std::max(emissionRadius * scaleFactor(), 0.01f);
    idleStamp_ = stamp;
    idleRadius_ = emissionRadius;
    idleScaling_ = scalingMode;
    idleBounds_ = Bounds2D{{p.x - r, p.y - r}, {p.x + r, p.y + r}};
    return idleBounds_;
  }
  for (const Particle& q : particles_) {
    glm::vec2 h{q.size * 0.5f};
    b.encapsulate(q.position - h);
    b.encapsulate(q.position + h);
  }
  return b;
}

void ParticleSystem::draw(SdlCanvas& canvas, const CameraView& view) {
  const float ppu = view.pixelsPerUnit();
  const float endFactor = std::max(0.0f, endSizeFactor);
  for (const Particle& q : particles_) {
    float t = std::clamp(q.age / q.life, 0.0f, 1.0f);
    Color c = q.color.withAlpha(q.color.a * (1.0f - t));
    // Radius in pixels: size 0.2, end factor 0.5, half the life gone and 100 pixels per unit give
    // 0.2 * 0.75 * 0.5 * 100 = 7.5.
    float r = q.size * (1.0f + (endFactor - 1.0f) * t) * 0.5f * ppu;
    if (c.a <= 0 || r <= 0.05f) continue;
    glm::vec2 centre = view.worldToScreen(glm::vec3(q.position, 0.0f));
    scratch_.clear();
    if (particleShape == ParticleShape::Square) {
      float a = view.angle;
      // Two half sides at right angles, each r long and turned by the view's angle; at angle 0 the
      // corners lie r away from the centre on both axes.
      glm::vec2 ux{fmath::cos(a) * r, -fmath::sin(a) * r}, uy{fmath::sin(a) * r, fmath::cos(a) * r};
      scratch_.insert(scratch_.end(), {centre - ux - uy, centre + ux - uy, centre + ux + uy, centre - ux + uy});
    } else {
      geometry::appendEllipse(centre, {r, r}, std::clamp(geometry::circleSegments(r), 8, 32), scratch_);
    }
    canvas.fillPath(scratch_, true, c);
  }
}

}  // namespace engine
