#pragma once
/// @file
/// The tweening library: values of scene objects (position, rotation, scale, tint colour and
/// alpha) that move from a start to an end over a duration, along an easing curve, with loops,
/// delays and ids; and a position shake.
///
///     engine::Tweens& tweens = *engine().get<engine::Tweens>();
///     engine::Tween t = tweens.move(transform(), {0, 2, 0}, 0.5f)
///                           .setEase(engine::Ease::OutBack)
///                           .setLoops(-1, engine::LoopKind::BackAndForth);
///     ...
///     t.pause();  t.play();  t.restart();  t.kill();
///
/// Ownership: the Tweens service (an EngineSystem owned by the Engine) owns every tween in one
/// dense pool. Code holds `Tween` values: a checked handle (slot index and generation) that
/// does nothing once its tween is gone, so a stored Tween never dangles.
///
/// Timing: every tween advances once a frame, after update()s, timers and routines and before
/// lateUpdate()s, by the frame's game time (scaled by the clock speed factor). A tween made
/// before that point of a frame takes its first step in the same frame. A new tween plays at
/// once. Its start value is read when it takes its first step after its delay, not when it is
/// made (so the caller may still place the object in between).
///
/// Physical targets: a position or rotation tween (or a shake) of an object that carries a
/// Rigidbody2D moves the body through the physics step (Rigidbody2D::movePosition /
/// moveRotation) instead of writing the transform, so that what rests on it rides along; the
/// object then reaches each value at the next physics step. Jumps (restart(), from()) place
/// it at once, as a transform write does. A static or disabled body is placed, too.
///
/// Lifetime: a tween whose target (the scene object, or the component that carries the tint)
/// is destroyed is removed by the next step, also when paused or completed, and every call
/// through its handle does nothing.
/// A completed tween stays in the pool, stopped at its end, so that it can be restarted — until
/// it is killed or its target dies. Fire-and-forget tweens call setAutoKill() to be freed at
/// completion; code that makes a tween every frame (or on every press) must do so.
///
/// Memory: the pool grows to the largest number of tweens alive at once and is then reused; a
/// steady state of creating and completing tweens allocates nothing.

#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/scene/handle.h"
#include "platform/scene/system.h"
#include "platform/tween/ease.h"

namespace engine {

class Engine;
class SceneObject;
class Transform;
class Tintable;
class CameraShake;
class Rigidbody2D;
class Tweens;

/// Slot index and generation of one tween in the pool. generation 0 is "no tween".
struct TweenHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(TweenHandle, TweenHandle) = default;
};

/// What happens at the end of each loop but the last.
enum class LoopKind : uint8_t {
  Restart,       ///< jump back to the start value and run again
  BackAndForth,  ///< run back to the start value along the mirrored curve, then forth again
  Incremental,   ///< continue from where the loop ended: each loop adds the change once more
};

/// What a tween changes.
enum class TweenKind : uint8_t {
  Position,       ///< world position of a transform
  LocalPosition,  ///< local position of a transform
  Rotation,       ///< world rotation of a transform, as Euler degrees
  Scale,          ///< local scale of a transform
  Color,          ///< tint colour (r, g, b, a) of a Tintable
  Alpha,          ///< tint alpha of a Tintable
  Shake,          ///< position shake around the local position of a transform
};

/// A tween as code holds it: its handle and the service that owns it. Copyable, never owning.
/// Every call on a Tween whose tween is gone (killed, auto-killed, target destroyed) or that
/// was never set does nothing and reads as not alive. Settings return *this for chaining and
/// are meant to be made right after building the tween; each says when it takes effect.
/// Valid for the life of the Engine that owns the service.
class Tween {
 public:
  Tween() = default;
  Tween(Tweens* owner, TweenHandle handle) : owner_(owner), handle_(handle) {}

  TweenHandle handle() const { return handle_; }
  /// True while the tween exists in the pool (also when paused or completed).
  bool alive() const;
  explicit operator bool() const { return alive(); }
  /// Advancing (not paused, not completed). A tween waiting out its delay counts as playing.
  bool isPlaying() const;
  /// Ran all its loops and stopped at its end.
  bool isComplete() const;
  /// Seconds into the current loop (0 during the delay).
  float elapsed() const;
  /// Loops completed since it started or was restarted.
  int completedLoops() const;

  // --- settings ---
  /// Easing curve; `params` shape it (NaN members take the curve's defaults). Takes effect at
  /// the next step.
  Tween& setEase(Ease ease, EaseParams params = {});
  /// Number of loops (1 plays once; −1 without end; 0 counts as 1) and their kind.
  Tween& setLoops(int count, LoopKind kind = LoopKind::Restart);
  /// The end value is an offset from the start value. Ignored for a from-tween.
  Tween& setRelative(bool relative = true);
  /// Seconds to wait before the first step; restart() waits it again.
  Tween& setDelay(float seconds);
  /// Text id for restartById() and friends. An empty id clears it.
  Tween& setId(std::string_view id);
  /// Free the tween as soon as it completes (its handle then reads as dead).
  Tween& setAutoKill(bool autoKill = true);
  /// Round positions to whole units.
  Tween& setSnapping(bool snapping = true);
  /// Turns the tween into a from-tween: it jumps at once to `start` (an absolute value) and runs
  /// from there to the value it was built with. from(float) is an alpha for Alpha tweens and a
  /// uniform factor otherwise; fromColor() is for Color tweens.
  Tween& from(const glm::vec3& start);
  Tween& from(float start);
  Tween& fromColor(const Color& start);

  // --- control ---
  /// Resumes a paused tween where it stands. A completed tween stays completed.
  void play();
  /// Stops advancing where it stands.
  void pause();
  /// Back to the beginning (the start value is applied at once; a tween that never ran reads
  /// its start value at its first step), waits its own delay again (unless `includeDelay` is
  /// false) and plays. A completed tween replays the same run.
  void restart(bool includeDelay = true);
  /// Jumps to the end of its last loop and completes (not for endless tweens: ignored).
  void complete();
  /// Removes the tween from the pool now; the target stays where it is.
  void kill();

 private:
  Tweens* owner_ = nullptr;
  TweenHandle handle_{};
};

/// The tween service and system. Owned by the Engine (added by installPlatform() after physics
/// and before rendering; tests may `engine.emplace<Tweens>(engine)`). Single-threaded.
class Tweens final : public EngineSystem {
 public:
  explicit Tweens(Engine& engine);
  ~Tweens() override;
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  /// The service of the current engine, or nullptr (with an error line) when it has none.
  static Tweens* of(Engine& engine);

  // --- building: each returns a playing tween (see the file comment for timing) ---
  /// World position to `to` (world units).
  Tween move(Transform& target, const glm::vec3& to, float duration, bool snapping = false);
  /// Local position to `to`.
  Tween moveLocal(Transform& target, const glm::vec3& to, float duration, bool snapping = false);
  /// World rotation to Euler angles `toDegrees`. An absolute target is reached the short way on
  /// each axis (a target over 360° is wrapped); a relative change is turned in full (+360 is one
  /// whole turn).
  Tween rotate(Transform& target, const glm::vec3& toDegrees, float duration);
  /// Local scale to (factor, factor, factor).
  Tween scale(Transform& target, float factor, float duration);
  /// Local scale to `to`.
  Tween scale(Transform& target, const glm::vec3& to, float duration);
  /// Tint alpha of a Tintable (which must be a Component: a sprite renderer or a UI graphic).
  Tween fade(Tintable& target, float toAlpha, float duration);
  /// Tint colour (all four channels) of a Tintable component.
  Tween color(Tintable& target, const Color& to, float duration);
  /// Shakes the local position around where it stands when the shake starts, and ends exactly
  /// there. `strength` is the largest offset per axis (world units); `vibrato` the number of
  /// oscillations over the duration; `randomness` (0–180 degrees) how far each swing may turn
  /// from straight back; `fadeOut` shrinks the swings to nothing by the end. The swings are
  /// drawn once from the global random stream, so restart() replays the same shake.
  Tween shake(Transform& target, float duration, const glm::vec3& strength, int vibrato = 10,
              float randomness = 90, bool snapping = false, bool fadeOut = true);

  // --- by object and id ---
  /// Restarts (including delays) every tween of scene object `object` (or of its components)
  /// whose id is `id`. Returns how many.
  int restartById(const SceneObject& object, std::string_view id);
  /// Resumes every such tween. Returns how many.
  int playById(const SceneObject& object, std::string_view id);
  /// Pauses every tween of `object`, or only those with `id` when it is not empty.
  int pauseAll(const SceneObject& object, std::string_view id = {});
  /// Kills every tween of `object`.
  int killAll(const SceneObject& object);

  /// Tweens in the pool (playing, paused or completed).
  size_t liveCount() const;
  /// Slots the pool holds (its high-water mark).
  size_t capacity() const;

  /// Advances every playing tween by `dt` game seconds. The frame calls it from afterUpdate();
  /// tests and benchmarks may call it directly.
  void advance(float dt);

  // --- EngineSystem ---
  void beginFrame() override;
  void afterUpdate() override;
  void visibility() override;

  // --- used by CameraShake; not for game code ---
  /// Camera shakes registered here have their offset taken off at the start of each frame and
  /// put back after the lateUpdate()s, so code that moves the camera never sees it.
  void addCameraShake(CameraShake* shake);
  void removeCameraShake(CameraShake* shake);

 private:
  friend class Tween;
  /// The pool and the frame's step, defined in the tween folder's private header
  /// (tween_pool.h).
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

/// Registers the tween components (TweenList, CameraShake) and the Ease / LoopKind names for
/// scene files. Called by registerPlatformComponents().
void registerTweenComponents();

}  // namespace engine
