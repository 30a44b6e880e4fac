#include "kit/register.h"
#include "kit/kite_animations.h"
#include "kit/kite_ui.h"
#include "platform/scene/registry.h"

namespace engine {

/// Ranges are written [min, max].
template <>
struct FieldCodec<Kite::Utils::Range> {
  static void read(const Json& j, Kite::Utils::Range& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      return ctx.fail("expected a range [min, max], got " + jsonTypeName(j));
    out.min = j[0].get<float>();
    out.max = j[1].get<float>();
  }
};

}  // namespace engine

namespace Kite {
namespace {

using namespace Animations;
using namespace UI;

// The authored fields and calls every animation kind shares.
template <class T>
engine::TypeBuilder<T> animation(engine::ComponentRegistry& r, const char* name) {
  auto b = r.add<T>(name);
  b.isA("KiteAnimation")
      .field("_to", &KiteAnimation::_to)
      .field("to", &KiteAnimation::to)
      .field("_duration", &KiteAnimation::_duration)
      .field("duration", &KiteAnimation::duration)
      .field("_delayBetweenCycles", &KiteAnimation::_delayBetweenCycles)
      .field("_startDelay", &KiteAnimation::_startDelay)
      .field("delayBetweenCycles", &KiteAnimation::delayBetweenCycles)
      .field("startDelay", &KiteAnimation::startDelay)
      .field("_isPong", &KiteAnimation::_isPong)
      .field("_isRelative", &KiteAnimation::_isRelative)
      .field("_destroyOnFinish", &KiteAnimation::_destroyOnFinish)
      .field("_ease", &KiteAnimation::_ease)
      .field("_playMode", &KiteAnimation::_playMode)
      .field("isRandomnessSupported", &KiteAnimation::isRandomnessSupported)
      .method("Play", &KiteAnimation::Play)
      .method("Stop", &KiteAnimation::Stop)
      .method("Restart", engine::AuthoredArg::Kind::None, [](T& a, const engine::AuthoredArg&) { a.Restart(false); })
      .method("RestartForceInit", engine::AuthoredArg::Kind::None,
              [](T& a, const engine::AuthoredArg&) { a.Restart(true); });
  return b;
}

template <class T>
engine::TypeBuilder<T> uiAnim(engine::ComponentRegistry& r, const char* name) {
  auto b = r.add<T>(name);
  b.isA("UIAnim")
      .field("eventType", &UIAnim::eventType)
      .field("duration", &UIAnim::duration)
      .method("Positive", &UIAnim::Positive)
      .method("Negative", &UIAnim::Negative);
  return b;
}

}  // namespace
}  // namespace Kite

namespace cupful {

void registerKitComponents() {
  using namespace Kite::Animations;
  using namespace Kite::UI;
  static bool done = false;
  if (done) return;
  done = true;
  engine::EnumNames<AnimationPlayMode>::set({{"PlayOnStart", AnimationPlayMode::PlayOnStart},
                                              {"PlayOnVisible", AnimationPlayMode::PlayOnVisible},
                                              {"PlayByScript", AnimationPlayMode::PlayByScript}});
  engine::EnumNames<Axis>::set({{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
  engine::EnumNames<UIEvent>::set({{"Click", UIEvent::Click}, {"Hover", UIEvent::Hover}});

  engine::ComponentRegistry& r = engine::ComponentRegistry::global();
  using Kite::animation;
  using Kite::uiAnim;
  animation<FadeAnimation>(r, "FadeAnimation");
  animation<MovementAnimation>(r, "MovementAnimation")
      .field("_axis", &MovementAnimation::_axis)
      .field("_isFrom", &MovementAnimation::_isFrom)
      .field("_endPoint", &MovementAnimation::_endPoint)
      .method("ToggleMode", &MovementAnimation::ToggleMode);
  animation<RotateAnimation>(r, "RotateAnimation")
      .field("_axis", &RotateAnimation::_axis)
      .field("_isIncremental", &RotateAnimation::_isIncremental);
  animation<ScaleAnimation>(r, "ScaleAnimation");

  r.add<KiteButton>("KiteButton")
      .field("Clicked", &KiteButton::Clicked)
      .field("_disabledAlpha", &KiteButton::_disabledAlpha)
      .field("_clickIsPointerDown", &KiteButton::_clickIsPointerDown)
      .method("SetInteractable", &KiteButton::SetInteractable)
      .method("SetPointerDownAsClick", &KiteButton::SetPointerDownAsClick);
  uiAnim<ColorUIAnim>(r, "ColorUIAnim")
      .field("to", &ColorUIAnim::to)
      .field("isAlphaOnly", &ColorUIAnim::isAlphaOnly)
      .field("isRelative", &ColorUIAnim::isRelative)
      .field("targetGraphics", &ColorUIAnim::targetGraphics);
  uiAnim<SizeUIAnim>(r, "SizeUIAnim")
      .field("from", &SizeUIAnim::from)
      .field("to", &SizeUIAnim::to)
      .field("ease", &SizeUIAnim::ease);
}

}  // namespace cupful
