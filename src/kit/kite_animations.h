#pragma once
/// @file
/// Kite::Animations: components that fade, move, rotate or scale their own scene object with
/// one tween, set up entirely by authored values. Each builds its tween once (on the first
/// Play, Restart or Stop; for PlayOnStart, on its first frame) and then only plays, pauses and
/// restarts it. With a start delay or a pause between cycles, a timed routine drives the cycles;
/// every timing value can be fixed or drawn from a range, so that copies of one template do not
/// move in step.

#include <glm/glm.hpp>

#include "kit/kite_utils.h"
#include "platform/scene/component.h"
#include "platform/time/routine.h"
#include "platform/tween/tweens.h"

namespace Kite::Animations {

/// What starts an animation.
enum class AnimationPlayMode {
  PlayOnStart = 0,    ///< its component's first frame
  PlayOnVisible = 1,  ///< the first time its object becomes visible to the camera
  PlayByScript = 2,   ///< only Play, Restart or Stop from outside (code or authored events)
};

enum class Axis { X = 0, Y = 1, Z = 2 };

/// The shared base: authored values, the play logic and the two loop routines. Concrete kinds
/// build their tween in CreateAnimation(). Times are seconds of the game clock.
///
/// Play(), Restart() and Stop() are for code and authored events ("KiteAnimation.Play"); they
/// must be called while the component is in a scene. The loop routines belong to the component
/// and stop when its object is deactivated or destroyed (a later Play or Restart starts anew).
class KiteAnimation : public engine::Component {
 public:
  // --- authored (scene-file names as the fields) ---
  Utils::Range _to{1, 1};                  ///< end value range, used when isRandomnessSupported
  float to = 1;                            ///< fixed end value otherwise
  Utils::Range _duration{0.5f, 0.5f};      ///< duration range of one run, seconds
  float duration = 0.5f;                   ///< fixed duration, seconds
  Utils::Range _delayBetweenCycles{0, 0};  ///< pause range between cycles, seconds
  Utils::Range _startDelay{0, 0};          ///< wait range before the first cycle, seconds
  float delayBetweenCycles = 0;            ///< fixed pause between cycles, seconds
  float startDelay = 0;                    ///< fixed wait before the first cycle, seconds
  bool _isPong = false;                    ///< back and forth without end
  bool _isRelative = false;                ///< the end value is an offset from the start value
  bool _destroyOnFinish = false;           ///< not looping: destroy the object one duration after the build
  engine::Ease _ease = engine::Ease::Linear;
  AnimationPlayMode _playMode = AnimationPlayMode::PlayOnStart;
  bool isRandomnessSupported = false;      ///< true: the four ranges; false: the four fixed values

  // --- state (not authored) ---
  bool _isAlreadyAnimated = false;  ///< set once started by becoming visible
  engine::Tween _tween;             ///< the most recently built tween
  bool isIncremental = false;       ///< each loop continues where the last ended (RotateAnimation)
  float _calculatedDuration = -1;   ///< the duration in use, drawn once; negative: not drawn yet
  engine::RoutineId _loopRoutine = 0;
  int _loopCount = 0;               ///< cycles completed by the incremental loop routine

  /// The range in effect: the authored range with randomness on, else (v, v) of the fixed value.
  Utils::Range To() const;
  Utils::Range Duration() const;
  Utils::Range StartDelay() const;
  Utils::Range DelayBetween() const;
  /// The duration of every run: drawn from Duration() on first use, then kept (also across
  /// rebuilds of the tween).
  float CalculatedDuration();

  /// Builds the tween if there is none and plays it (a paused tween resumes where it stands),
  /// directly or, with a start delay or a pause between cycles, through a loop routine.
  void Play();
  /// Builds the tween if there is none or if `forceInit` (a new end value is drawn), then plays
  /// it from its beginning, directly or through a loop routine.
  void Restart(bool forceInit = false);
  /// Builds the tween if there is none; without delays pauses it, with delays stops the loop
  /// routine and leaves the tween as it stands.
  void Stop();
  /// The loop routine of ordinary and back-and-forth animations: pause, wait a start delay, then
  /// replay the same run every cycle with a pause between cycles.
  engine::Routine RestartLooped();
  /// The loop routine of incremental animations: the movement adds up over the cycles.
  engine::Routine PlayLooped();
  /// Builds this kind's tween of its own object, or returns an empty Tween after logging why it
  /// can't (then the calling Play, Restart or Stop ends there).
  virtual engine::Tween CreateAnimation() = 0;

  void onEnable() override;
  void start() override;
  void onBecameVisible() override;

 protected:
  /// The engine's tween service, or nullptr (logged).
  engine::Tweens* tweens();
  /// One draw from To().
  float drawTo() { return Utils::KiteMathSugar::Random(To()); }

 private:
  bool InitAnimation();
  // Draws a start delay and a pause between cycles (the loop routine draws its own): true when
  // either is above zero, so the tween runs through a loop routine.
  bool drawsDelays();
  void startLoop();
};

/// Fades the object's sprite renderer and/or UI graphic to an alpha (0 transparent, 1 opaque).
class FadeAnimation : public KiteAnimation {
 public:
  engine::Tween CreateAnimation() override;
};

/// Moves the object to (or, with _isFrom, from) a point on one axis or an end point.
class MovementAnimation : public KiteAnimation {
 public:
  Axis _axis = Axis::X;           ///< axis along which the end value is measured
  bool _isFrom = false;           ///< jump to the computed point and move back to where it was
  glm::vec3 _endPoint{0.0f};      ///< world point used in end-point mode

  /// End-point mode; changed only by ToggleMode(), effective at the next build of the tween.
  bool IsEndPointMode() const { return isEndPointMode_; }
  void ToggleMode() { isEndPointMode_ = !isEndPointMode_; }

  engine::Tween CreateAnimation() override;

 private:
  bool isEndPointMode_ = false;
};

/// Turns the object about one axis to an angle in degrees (or by it, relative).
class RotateAnimation : public KiteAnimation {
 public:
  Axis _axis = Axis::Z;
  bool _isIncremental = false;  ///< incremental looping (copied into isIncremental on creation)

  void awake() override { isIncremental = _isIncremental; }
  engine::Tween CreateAnimation() override;
};

/// Scales the object uniformly (local scale) to a factor (or by it, relative).
class ScaleAnimation : public KiteAnimation {
 public:
  engine::Tween CreateAnimation() override;
};

}  // namespace Kite::Animations
