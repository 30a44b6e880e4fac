#pragma once
/// @file
/// ParticleSystem: bursts of small round (or square) particles. Particles live in world space:
/// once emitted they no longer follow the object. The object's scale (the mean of |x| and |y|)
/// multiplies size, speed and emission radius at emission time: by default only the object's
/// own local scale, so an effect placed under a growing shape is not scaled twice; with
/// `scalingMode` Hierarchy the world scale through its parents.
/// Every random draw comes from engine::Random, so a seeded run repeats exactly.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/physics/watched.h"
#include "platform/render/drawable.h"

namespace engine {

enum class ParticleShape { Circle, Square };
/// Which scale multiplies the particles: the object's own local scale, or its world scale.
enum class ParticleScaling { Local, Hierarchy };

class ParticleSystem : public Drawable {
 public:
  /// Colour of a new particle; its alpha falls linearly to 0 over the particle's life.
  Color startColor = Color::white();
  /// Diameter (or side) of a particle in world units, before scale.
  float startSize = 0.2f;
  /// Speed at emission, world units per second, before scale; the direction points away from
  /// the emission centre (at random when the radius is 0).
  float startSpeed = 3;
  /// Each particle's speed and size vary by up to this fraction either way (0..1).
  float variation = 0.3f;
  /// Particles start at random points of a disc of this radius, world units, before scale.
  Watched<float> emissionRadius = 0.2f;
  /// Seconds a particle lives (> 0).
  float lifetime = 0.8f;
  /// Downward acceleration, world units per second squared (negative pulls up).
  float gravity = 4;
  /// Particles per burst (0..10000).
  int count = 20;
  /// Size at the end of life as a fraction of the start size.
  float endSizeFactor = 0.5f;
  ParticleShape particleShape = ParticleShape::Circle;
  Watched<ParticleScaling> scalingMode = ParticleScaling::Local;
  /// Play when the component is enabled.
  bool playOnAwake = false;
  /// Keep emitting while playing: `rate` particles per second after the first burst.
  bool loop = false;
  float rate = 10;

  /// Emits one burst of `count` particles now at the object's world position (and, when
  /// looping, keeps emitting). Safe to call while playing: the bursts add up.
  void play();
  /// Stops emitting and removes every particle now.
  void stop();
  /// True while emitting or while any particle is alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  void setStartColor(const Color& c) { startColor = c; }

  /// Particles alive now.
  size_t aliveCount() const { return particles_.size(); }
  struct Particle {
    glm::vec2 position{0.0f}, velocity{0.0f};
    float size = 0, age = 0, life = 1;
    Color color;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  /// Advances the particles by the frame's game time; while idle (nothing emitting or alive) it
  /// sits out the update calls until the next play().
  void update() override;
  /// Box around the live particles, or around the emission disc when there are none.
  Bounds2D bounds() const override;
  /// While idle: the emission disc follows the object (particles, once emitted, do not).
  bool boundsFollowTransform() const override { return particles_.empty(); }
  void draw(SdlCanvas& canvas, const CameraView& view) override;

 protected:
  /// Plays on enable with playOnAwake; stops and clears on disable.
  void onEnabled() override;
  void onDisabled() override;

 private:
  void emit(int n);
  float scaleFactor() const;
  std::vector<Particle> particles_;
  bool emitting_ = false;
  float emitCarry_ = 0;
  bool warned_ = false;
  std::vector<glm::vec2> scratch_;
  // bounds() while idle and what it was made from.
  mutable Bounds2D idleBounds_;
  mutable uint64_t idleStamp_ = 0;
  mutable float idleRadius_ = 0;
  mutable ParticleScaling idleScaling_ = ParticleScaling::Local;
};

}  // namespace engine
