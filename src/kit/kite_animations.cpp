#include "kit/kite_animations.h"

#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"

namespace Kite::Animations {

using Utils::KiteMathSugar;
using Utils::Range;

// ---------------------------------------------------------------- ranges and draws

Range KiteAnimation::To() const { return isRandomnessSupported ? _to : Range{to, to}; }
Range KiteAnimation::Duration() const { return isRandomnessSupported ? _duration : Range{duration, duration}; }
Range KiteAnimation::StartDelay() const { return isRandomnessSupported ? _startDelay : Range{startDelay, startDelay}; }
Range KiteAnimation::DelayBetween() const {
  return isRandomnessSupported ? _delayBetweenCycles : Range{delayBetweenCycles, delayBetweenCycles};
}

float KiteAnimation::CalculatedDuration() {
  // Drawn once because the tween's length and the routine's waits must agree; a fresh draw for
  // each would cut runs short or leave gaps.
  if (_calculatedDuration < 0) _calculatedDuration = KiteMathSugar::Random(Duration());
  return _calculatedDuration;
}

engine::Tweens* KiteAnimation::tweens() { return engine::Tweens::of(engine()); }

// ---------------------------------------------------------------- building and playing

bool KiteAnimation::InitAnimation() {
  engine::Tween t = CreateAnimation();
  if (!t) return false;
  _tween = t;  // a tween built earlier keeps going; it is only no longer ours
  _tween.setAutoKill(false);  // the loop routines and Restart replay it after it completes
  if (_isRelative) _tween.setRelative(true);
  _tween.setEase(_ease);
  // The order sets the priority: incremental wins over back and forth, and either one rules out
  // _destroyOnFinish, since an endless tween has no finish.
  if (isIncremental) {
    _tween.setLoops(-1, engine::LoopKind::Incremental);
  } else if (_isPong) {
    _tween.setLoops(-1, engine::LoopKind::BackAndForth);
  } else if (_destroyOnFinish) {
    engine().destroy(gameObject(), CalculatedDuration());  // counted from the build
  }
  return true;
}

bool KiteAnimation::drawsDelays() {
  const float s = KiteMathSugar::Random(StartDelay());
  const float p = KiteMathSugar::Random(DelayBetween());
  // Fixed values of 0 and 0.5 give 0.5 and select the routine; 0 and 0 leave the tween to run by
  // itself.
  return s + p > 0;
}

void KiteAnimation::startLoop() {
  // The old routine goes first, so that two of them don't restart and pause the same tween.
  if (_loopRoutine) stopRoutine(_loopRoutine);
  _loopRoutine = startRoutine(isIncremental ? PlayLooped() : RestartLooped());
}

void KiteAnimation::Play() {
  if (!_tween && !InitAnimation()) return;
  if (!drawsDelays()) {
    _tween.play();
    return;
  }
  startLoop();
}

void KiteAnimation::Restart(bool forceInit) {
  // A forced build draws a new end value but keeps the cached duration.
  if ((!_tween || forceInit) && !InitAnimation()) return;
  if (!drawsDelays()) {
    _tween.restart();
    return;
  }
  startLoop();
}

void KiteAnimation::Stop() {
  // As a first call this builds the tween too, with all that InitAnimation does, including the
  // scheduled destruction for _destroyOnFinish.
  if (!_tween && !InitAnimation()) return;
  if (!drawsDelays()) {
    _tween.pause();
    return;
  }
  if (_loopRoutine) stopRoutine(_loopRoutine);
  // Zero marks that no routine is running, which startLoop tests.
  _loopRoutine = 0;
}

engine::Routine KiteAnimation::RestartLooped() {
  const bool pong = _isPong && !isIncremental;
  // Holds the tween still during the start delay.
  _tween.pause();
  co_await engine::WaitSeconds{KiteMathSugar::Random(StartDelay())};
  while (true) {
    _tween.restart();
    // The duration covers one direction. With 0.5 s and a pause of 0.2 s, a new cycle begins about
    // every 0.7 s, or every 1.2 s back and forth.
    co_await engine::WaitSeconds{CalculatedDuration() * (pong ? 2.0f : 1.0f)};  // there (and back)
    _tween.pause();
    co_await engine::WaitSeconds{KiteMathSugar::Random(DelayBetween())};
  }
}

engine::Routine KiteAnimation::PlayLooped() {
  _loopCount = 0;
  co_await engine::WaitSeconds{KiteMathSugar::Random(StartDelay())};  // the tween is not paused first
  while (true) {
    // Just the first cycle rewinds. Later ones resume the endless incremental tween, because a
    // restart would throw away the progress made: steps of 90 degrees pause near 90, 180 and 270.
    if (_loopCount == 0) _tween.restart();
    else _tween.play();
    co_await engine::WaitSeconds{CalculatedDuration()};
    _tween.pause();
    co_await engine::WaitSeconds{KiteMathSugar::Random(DelayBetween())};
    ++_loopCount;
  }
}

void KiteAnimation::onEnable() {
  // Waits to be seen, in frames nobody sees too (headless runs play the same).
  if (_playMode == AnimationPlayMode::PlayOnVisible && !_isAlreadyAnimated) listenToVisibility(true);
}

void KiteAnimation::start() {
  if (_playMode == AnimationPlayMode::PlayOnStart) Play();
}

void KiteAnimation::onBecameVisible() {
  if (_playMode != AnimationPlayMode::PlayOnVisible || _isAlreadyAnimated) return;
  Play();
  _isAlreadyAnimated = true;
  listenToVisibility(false);  // played once: nothing more to wait for
}

// ---------------------------------------------------------------- the four kinds

engine::Tween FadeAnimation::CreateAnimation() {
  engine::Tweens* tw = tweens();
  if (!tw) return {};
  const float v = drawTo();
  auto* sprite = getComponent<engine::SpriteRenderer>();
  auto* graphic = getComponent<engine::Graphic>();
  // A graphic that is not maskable counts as absent, so it alone leads to the error below.
  if (graphic && !graphic->maskable()) graphic = nullptr;
  if (!sprite && !graphic) {
    engine::Log::error("FadeAnimation on '" + gameObject().name() +
                       "': can't fade, the object has neither a maskable graphic nor a sprite renderer");
    return {};
  }
  engine::Tween result;
  if (sprite) result = tw->fade(*sprite, v, CalculatedDuration());
  // A graphic gets its own draw; its tween is the one kept (a sprite tween still runs).
  if (graphic) result = tw->fade(*graphic, drawTo(), CalculatedDuration());
  return result;
}

engine::Tween MovementAnimation::CreateAnimation() {
  engine::Tweens* tw = tweens();
  if (!tw) return {};
  const float v = drawTo();
  glm::vec3 point(0.0f);
  // The Axis values double as vector indices. Y with 3 gives (0, 3, 0), so an absolute move also
  // takes x and z to 0.
  point[static_cast<int>(_axis)] = v;
  if (isEndPointMode_) point = _endPoint;
  engine::Transform& t = transform();
  if (_isFrom) {
    // From the point back to here. The relative flag the base sets later does not apply to a
    // from-tween, so a relative point is made absolute now.
    if (_isRelative) point += t.position();
    // An object at (2, 0, 0) with a relative point of (0, 3, 0) starts at (2, 3, 0) and moves back
    // to (2, 0, 0).
    return tw->move(t, t.position(), CalculatedDuration()).from(point);
  }
  return tw->move(t, point, CalculatedDuration());
}

engine::Tween RotateAnimation::CreateAnimation() {
  engine::Tweens* tw = tweens();
  if (!tw) return {};
  glm::vec3 euler(0.0f);
  // The other two angles stay 0: Z with 90 gives (0, 0, 90).
  euler[static_cast<int>(_axis)] = drawTo();
  return tw->rotate(transform(), euler, CalculatedDuration());
}

engine::Tween ScaleAnimation::CreateAnimation() {
  engine::Tweens* tw = tweens();
  if (!tw) return {};
  const float v = drawTo();
  return tw->scale(transform(), v, CalculatedDuration());
}

}  // namespace Kite::Animations
