/*
 * Puts the kit's components into the engine's component registry under the names that scene files
 * use. One registration function runs its body once, names the enum values, then adds the
 * components. Two templates add what the animation kinds and the feedback animations share and
 * hand back the builder, onto which a kind chains its own fields. Run-time state is not
 * registered, so a scene file has no field for it.
 */
#include "kit/register.h"
#include "kit/kite_animations.h"
#include "kit/kite_ui.h"
#include "platform/scene/registration.h"

namespace Kite {
namespace {

using namespace Animations;
using namespace UI;

// The authored fields and calls every animation kind shares.
template <class T>
engine::TypeBuilder<T> animation(engine::ComponentRegistry& r, const char* name) {
  auto b = r.add<T>(name);
  // The second name lets an authored call say KiteAnimation.Play whatever the concrete kind.
  // Restart takes a bool, so it is offered as two calls without argument: Restart keeps an
  // existing tween, RestartForceInit rebuilds it with a newly drawn end value. The duration stays
  // as first drawn either way.
  b.isA("KiteAnimation")
      .field("_to", &KiteAnimation::_to, "End value range, used when isRandomnessSupported")
      .field("to", &KiteAnimation::to, "Fixed end value otherwise")
      .field("_duration", &KiteAnimation::_duration, "Duration range of one run, seconds")
      .field("duration", &KiteAnimation::duration, "Fixed duration, seconds")
      .field("_delayBetweenCycles", &KiteAnimation::_delayBetweenCycles, "Pause range between cycles, seconds")
      .field("_startDelay", &KiteAnimation::_startDelay, "Wait range before the first cycle, seconds")
      .field("delayBetweenCycles", &KiteAnimation::delayBetweenCycles, "Fixed pause between cycles, seconds")
      .field("startDelay", &KiteAnimation::startDelay, "Fixed wait before the first cycle, seconds")
      .field("_isPong", &KiteAnimation::_isPong, "Back and forth without end")
      .field("_isRelative", &KiteAnimation::_isRelative, "The end value is an offset from the start value")
      .field("_destroyOnFinish", &KiteAnimation::_destroyOnFinish, "Not looping: destroy the object one duration after the build")
      .field("_ease", &KiteAnimation::_ease, "Easing curve of each run")
      .field("_playMode", &KiteAnimation::_playMode, "When it plays: on its first frame, when first visible, or only when called")
      .field("isRandomnessSupported", &KiteAnimation::isRandomnessSupported, "True: the four ranges; false: the four fixed values")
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
  // Positive and Negative are pure virtual in UIAnim; a call through these member pointers still
  // dispatches to the concrete kind's override.
  b.isA("UIAnim")
      .field("eventType", &UIAnim::eventType, "What plays it: a click (press and release) or the pointer entering and leaving")
      .field("duration", &UIAnim::duration, "Seconds, of every tween of the animation")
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
  // The function's own address is the key, so a second call leaves here and nothing is added
  // twice.
  if (!engine::ComponentRegistry::firstTime(&registerKitComponents)) return;
  // Scene files hold these texts, so changing one breaks the files that use it, while renaming the
  // C++ enumerator does not.
  engine::EnumNames<AnimationPlayMode>::set({{"PlayOnStart", AnimationPlayMode::PlayOnStart},
                                              {"PlayOnVisible", AnimationPlayMode::PlayOnVisible},
                                              {"PlayByScript", AnimationPlayMode::PlayByScript}});
  engine::EnumNames<Axis>::set({{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
  engine::EnumNames<UIEvent>::set({{"Click", UIEvent::Click}, {"Hover", UIEvent::Hover}});

  engine::ComponentRegistry& r = engine::ComponentRegistry::global();
  using Kite::animation;
  using Kite::uiAnim;
  animation<FadeAnimation>(r, "FadeAnimation");
  // End-point mode is private, starts off and has no field, so authored data reaches it only
  // through ToggleMode. Two calls cancel out, and a tween already built keeps its target until the
  // next build.
  animation<MovementAnimation>(r, "MovementAnimation")
      .field("_axis", &MovementAnimation::_axis, "Axis along which the end value is measured")
      .field("_isFrom", &MovementAnimation::_isFrom, "Jump to the computed point and move back to where it was")
      .field("_endPoint", &MovementAnimation::_endPoint, "World point used in end-point mode")
      .method("ToggleMode", &MovementAnimation::ToggleMode);
  // Only _isIncremental is authored; awake() copies it, so a later change does not reach
  // isIncremental.
  animation<RotateAnimation>(r, "RotateAnimation")
      .field("_axis", &RotateAnimation::_axis, "Axis the object turns about")
      .field("_isIncremental", &RotateAnimation::_isIncremental, "Incremental looping (copied into isIncremental on creation)");
  animation<ScaleAnimation>(r, "ScaleAnimation");

  // Interactivity has no field: a button starts interactive and is switched by calling
  // SetInteractable.
  r.add<KiteButton>("KiteButton")
      .field("Clicked", &KiteButton::Clicked, "Authored calls run on each click (or on each press with _clickIsPointerDown); code may listen through Clicked.listeners (called after the authored calls)")
      .field("_disabledAlpha", &KiteButton::_disabledAlpha, "Alpha given to the element's graphics while not interactive")
      .field("_clickIsPointerDown", &KiteButton::_clickIsPointerDown, "True: the click is raised at the press itself and the UI's click notification is ignored")
      .method("SetInteractable", &KiteButton::SetInteractable)
      .method("SetPointerDownAsClick", &KiteButton::SetPointerDownAsClick);
  // The field "to" is registered per kind because its type differs: a colour here, a
  // two-dimensional scale in SizeUIAnim. originalColors is left out, being captured on creation.
  uiAnim<ColorUIAnim>(r, "ColorUIAnim")
      .field("to", &ColorUIAnim::to, "Target colour (or alpha, or offset) of Positive")
      .field("isAlphaOnly", &ColorUIAnim::isAlphaOnly, "Animate the alpha only")
      .field("isRelative", &ColorUIAnim::isRelative, "To is added to each graphic's captured colour (not clamped)")
      .field("targetGraphics", &ColorUIAnim::targetGraphics, "The graphics animated, in order. Left empty, it is filled on creation with every graphic of the object and its descendants");
  uiAnim<SizeUIAnim>(r, "SizeUIAnim")
      .field("from", &SizeUIAnim::from, "Rest scale")
      .field("to", &SizeUIAnim::to, "Pressed scale")
      .field("ease", &SizeUIAnim::ease, "Easing curve of both tweens");
}

}  // namespace cupful
