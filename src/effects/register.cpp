#include "effects/register.h"

#include "effects/camera_follow.h"
#include "effects/motion.h"
#include "effects/vfx.h"
#include "platform/scene/registry.h"

namespace cupful {

namespace {

// A follow component with the fields every follow has.
template <class T>
engine::TypeBuilder<T> follow(engine::ComponentRegistry& r, const char* name) {
  engine::TypeBuilder<T> b = r.add<T>(name);
  b.isA("BaseCameraFollow")
      .field("swift", &T::swift)
      .field("smoothTime", &T::smoothTime)
      .field("lookAtEnabled", &T::lookAtEnabled);
  return b;
}

}  // namespace

void registerEffectsComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  follow<CameraMultiFollow>(r, "CameraMultiFollow")
      .field("targets", &CameraMultiFollow::targets)
      .field("startTarget", &CameraMultiFollow::startTarget)
      .method("SetPreviousTarget", &CameraMultiFollow::SetPreviousTarget)
      .method("SetNextTarget", &CameraMultiFollow::SetNextTarget);
  follow<CameraPlayerFollow>(r, "CameraPlayerFollow");
  follow<CameraTargetFollow>(r, "CameraTargetFollow").field("target", &CameraTargetFollow::target);
  r.add<CameraConsistentZoom>("CameraConsistentZoom")
      .field("horizontalResolution", &CameraConsistentZoom::horizontalResolution);

  r.add<Mover>("Mover")
      .field("minX", &Mover::minX)
      .field("maxX", &Mover::maxX)
      .field("minY", &Mover::minY)
      .field("maxY", &Mover::maxY)
      .field("swiftMinX", &Mover::swiftMinX)
      .field("swiftMaxX", &Mover::swiftMaxX)
      .field("swiftMinY", &Mover::swiftMinY)
      .field("swiftMaxY", &Mover::swiftMaxY)
      .field("minSpeed", &Mover::minSpeed)
      .field("maxSpeed", &Mover::maxSpeed)
      .field("destinationArea", &Mover::destinationArea)
      .field("originArea", &Mover::originArea);
  r.add<Rotator>("Rotator")
      .field("minSpeed", &Rotator::minSpeed)
      .field("maxSpeed", &Rotator::maxSpeed)
      .field("_sign", &Rotator::_sign);
  r.add<Scaler>("Scaler").field("minScale", &Scaler::minScale).field("maxScale", &Scaler::maxScale);
  r.add<RandomScaleOnStart>("RandomScaleOnStart")
      .field("minScale", &RandomScaleOnStart::minScale)
      .field("maxScale", &RandomScaleOnStart::maxScale)
      .field("isUniform", &RandomScaleOnStart::isUniform);
  r.add<RandomColorOnStart>("RandomColorOnStart").field("colors", &RandomColorOnStart::colors);

  r.add<AdjustParticlesWidthToTabletScreen>("AdjustParticlesWidthToTabletScreen")
      .field("minTabletWidth", &AdjustParticlesWidthToTabletScreen::minTabletWidth)
      .field("tabletPsWidth", &AdjustParticlesWidthToTabletScreen::tabletPsWidth);
  r.add<HealthVFX>("HealthVFX")
      .field("DestroyVFX", &HealthVFX::DestroyVFX)
      .field("DamageVFX", &HealthVFX::DamageVFX);
  r.add<ConsistentFpsIos>("ConsistentFpsIos");
}

}  // namespace cupful
