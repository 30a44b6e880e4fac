/*
 * Publishes the camera, motion and effect components to the global registry under the names that
 * scene files use. The camera followers go through a shared template that adds their common fields
 * first; the other types are added directly. The fields are authored input that the components
 * read as they run, many of them just once in start, so a later change to those has no effect.
 */
#include "effects/register.h"

#include "effects/camera_follow.h"
#include "effects/motion.h"
#include "effects/vfx.h"
#include "platform/scene/registration.h"

namespace cupful {

namespace {

// A follow component with the fields every follow has.
template <class T>
engine::TypeBuilder<T> follow(engine::ComponentRegistry& r, const char* name) {
  engine::TypeBuilder<T> b = r.add<T>(name);
  // The members come from BaseCameraFollow, so this compiles for its subclasses only. The chain's
  // result is dropped and b itself returned, which lets a caller go on adding fields of its own
  // type.
  b.isA("BaseCameraFollow")
      .field("swift", &T::swift, "Offset from the followed object's position to the goal, world units")
      .field("smoothTime", &T::smoothTime, "Seconds the approach roughly takes (above 0)")
      .field("lookAtEnabled", &T::lookAtEnabled, "Turn the object each frame to face the followed object");
  return b;
}

}  // namespace

void registerEffectsComponents() {
  if (!engine::ComponentRegistry::firstTime(&registerEffectsComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  follow<CameraMultiFollow>(r, "CameraMultiFollow")
      .field("targets", &CameraMultiFollow::targets, "The objects that can be followed, in order")
      .field("startTarget", &CameraMultiFollow::startTarget, "The object followed first (it need not be in targets)")
      .method("SetPreviousTarget", &CameraMultiFollow::SetPreviousTarget)
      .method("SetNextTarget", &CameraMultiFollow::SetNextTarget);
  // Has no target field to author, because it looks up the Player itself.
  follow<CameraPlayerFollow>(r, "CameraPlayerFollow");
  follow<CameraTargetFollow>(r, "CameraTargetFollow").field("target", &CameraTargetFollow::target, "The object to follow");
  r.add<CameraConsistentZoom>("CameraConsistentZoom")
      .field("horizontalResolution", &CameraConsistentZoom::horizontalResolution, "Width of the world kept in view, world units (> 0)");

  // Speed 2 gives a tween of 0.5 s, but Mover::update starts a new tween each frame, so this sets
  // how quickly the object closes in and not the length of a leg. A minSpeed of 0 makes start log
  // an error and leave the object at its shifted start position.
  r.add<Mover>("Mover")
      .field("minX", &Mover::minX, "Lowest x of the far point, world coordinates")
      .field("maxX", &Mover::maxX, "Highest x of the far point, world coordinates")
      .field("minY", &Mover::minY, "Lowest y of the far point, world coordinates")
      .field("maxY", &Mover::maxY, "Highest y of the far point, world coordinates")
      .field("swiftMinX", &Mover::swiftMinX, "Lowest x of the random shift of the start position, world units")
      .field("swiftMaxX", &Mover::swiftMaxX, "Highest x of the random shift of the start position, world units")
      .field("swiftMinY", &Mover::swiftMinY, "Lowest y of the random shift of the start position, world units")
      .field("swiftMaxY", &Mover::swiftMaxY, "Highest y of the random shift of the start position, world units")
      .field("minSpeed", &Mover::minSpeed, "Lowest speed (above 0); a leg's tween lasts 1 / speed seconds")
      .field("maxSpeed", &Mover::maxSpeed, "Highest speed (at least minSpeed)")
      .field("destinationArea", &Mover::destinationArea, "A mark for level designers; the code does not use it")
      .field("originArea", &Mover::originArea, "A mark for level designers; the code does not use it");
  // At 90 degrees per second and 60 frames per second it turns 1.5 degrees a frame. Without _sign,
  // a negative range turns it clockwise.
  r.add<Rotator>("Rotator")
      .field("minSpeed", &Rotator::minSpeed, "Lowest speed, degrees per second (counter-clockwise)")
      .field("maxSpeed", &Rotator::maxSpeed, "Highest speed, degrees per second")
      .field("_sign", &Rotator::_sign, "The direction is drawn at random too");
  r.add<Scaler>("Scaler").field("minScale", &Scaler::minScale, "Smallest uniform scale factor").field("maxScale", &Scaler::maxScale, "Largest uniform scale factor");
  // With isUniform the y and z ranges don't affect the result: x from 1 to 2 and y from 5 to 6
  // scale y by 1 to 2 as well.
  r.add<RandomScaleOnStart>("RandomScaleOnStart")
      .field("minScale", &RandomScaleOnStart::minScale, "Smallest scale, per axis")
      .field("maxScale", &RandomScaleOnStart::maxScale, "Largest scale, per axis")
      .field("isUniform", &RandomScaleOnStart::isUniform, "One factor for all axes (from the x ranges)");
  // The pick is by position in the list, so a tint listed twice among three entries comes up two
  // times in three.
  r.add<RandomColorOnStart>("RandomColorOnStart").field("colors", &RandomColorOnStart::colors, "The candidate tints");

  r.add<AdjustParticlesWidthToTabletScreen>("AdjustParticlesWidthToTabletScreen")
      .field("minTabletWidth", &AdjustParticlesWidthToTabletScreen::minTabletWidth, "Window width in pixels above which the screen counts as wide")
      .field("tabletPsWidth", &AdjustParticlesWidthToTabletScreen::tabletPsWidth, "Emission radius on wide screens, world units");
  r.add<HealthVFX>("HealthVFX")
      .field("DestroyVFX", &HealthVFX::DestroyVFX, "Effects placed when the health dies (Health raises Destroyed before its object goes, so they appear where it died)")
      .field("DamageVFX", &HealthVFX::DamageVFX, "Effects placed for each hit that leaves it alive");
  // Has no fields: placing it in a scene is the whole setting. Its start checks no platform, so it
  // takes effect wherever that scene runs.
  r.add<ConsistentFpsIos>("ConsistentFpsIos");
}

}  // namespace cupful
