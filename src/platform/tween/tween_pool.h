#pragma once
/// @file
/// Private to src/platform/tween: the tween pool behind the Tweens service, its state flags
/// and the frame's step with its per-curve fast paths. Included only by tweens.cpp; game code
/// and other headers use tweens.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/handle.h"
#include "platform/tween/tweens.h"

namespace engine {

struct Tweens::Pool {
  Pool(Tweens& owner, Engine& engine) : owner_(owner), engine_(engine) {}

  // What the service's calls of the same names do (see tweens.h).
  Tween move(Transform& target, const glm::vec3& to, float duration, bool snapping);
  Tween moveLocal(Transform& target, const glm::vec3& to, float duration, bool snapping);
  Tween rotate(Transform& target, const glm::vec3& toDegrees, float duration);
  Tween scale(Transform& target, float factor, float duration);
  Tween scale(Transform& target, const glm::vec3& to, float duration);
  Tween fade(Tintable& target, float toAlpha, float duration);
  Tween color(Tintable& target, const Color& to, float duration);
  Tween shake(Transform& target, float duration, const glm::vec3& strength, int vibrato, float randomness,
              bool snapping, bool fadeOut);
  int restartById(const SceneObject& object, std::string_view id);
  int playById(const SceneObject& object, std::string_view id);
  int pauseAll(const SceneObject& object, std::string_view id);
  int killAll(const SceneObject& object);
  void advance(float dt);
  void beginFrame();
  void visibility();
  void addCameraShake(CameraShake* shake);
  void removeCameraShake(CameraShake* shake);

  // The pool is kept as parallel arrays indexed by slot, split by when they are read. The
  // frame's step reads state_, elapsed_ and invDuration_ for a block of tweens in one tight
  // pass (and works out their eased progress there), then place_ for each tween it moves;
  // Cold is read when a tween starts, ends a loop or is controlled.
  // 32 bytes, two to a cache line. base and change are the first three channels of the
  // tween's values; the fourth (a colour's alpha) is in Cold.
  struct Place {
    glm::vec3 base{0.0f};        // start of the current loop (moves on with incremental loops)
    glm::vec3 change{0.0f};      // end minus start of one loop
    void* target = nullptr;      // Transform* or Tintable*; used only while targetIds_ says alive
  };
  struct Cold {
    uint32_t generation = 1;     // of this slot; bumped when it is freed
    TweenKind kind = TweenKind::Position;
    LoopKind loopKind = LoopKind::Restart;
    float duration = 0;          // seconds per loop
    int32_t loops = 1;           // -1: without end
    int32_t loopsDone = 0;
    float delay = 0;
    EaseParams easeParams{};     // resolved
    glm::vec4 origin{0.0f};      // start value of the run
    glm::vec4 endGiven{0.0f};    // end value as built (an offset when relative); shake: strength
    HandleId objectId{};         // scene object the tween belongs to, for ids
    Ref<Rigidbody2D> body;       // the target object's rigid body (kBody)
    uint32_t idKey = 0;          // interned id; 0 none
    uint32_t seed = 0;           // shake
    int32_t vibrato = 0;         // shake
    float randomness = 0;        // shake, degrees
    float baseW = 0, changeW = 0;  // fourth channel of Place::base and Place::change
  };
  // state_: these flags in the low 16 bits, the ease in bits 16-23.
  static constexpr uint32_t kUsed = 1 << 0, kPlaying = 1 << 1, kComplete = 1 << 2, kStarted = 1 << 3,
                            kRelative = 1 << 4, kFrom = 1 << 5, kSnap = 1 << 6, kAutoKill = 1 << 7,
                            kFadeOut = 1 << 8, kReverse = 1 << 9,
                            // A started, unsnapped world-position tween past its delay: the
                            // common case, which the frame's step handles inline.
                            kFastMove = 1 << 10,
                            // The target object carries a Rigidbody2D: moves go through it.
                            kBody = 1 << 11;
  static constexpr int kEaseShift = 16;
  static constexpr uint32_t kEaseBits = 0xffu << kEaseShift;
  static Ease easeOf(uint32_t state) { return static_cast<Ease>((state & kEaseBits) >> kEaseShift); }

  Tween make(TweenKind kind, void* target, HandleId targetId, HandleId objectId, const glm::vec4& end, float duration);
  // The slot of a live handle whose target still exists; frees the tween of a dead target.
  // Every call that may change a tween goes through it (or through make or forObject),
  // which tells a running step that its plan for the rest of a block is stale.
  int32_t live(TweenHandle h);
  int32_t peek(TweenHandle h) const;
  void release(uint32_t index);
  void startUp(uint32_t index);
  void computeChange(uint32_t index);
  void restartSlot(uint32_t index, bool includeDelay);
  void loopBoundary(uint32_t index);
  void finish(uint32_t index);
  // Writes a value to the target. A `jump` places a physical target instead of moving it.
  void apply(uint32_t index, const glm::vec4& value, bool jump = false);
  bool moveBody(uint32_t index, const glm::vec3& value);
  void stepGeneral(uint32_t index, float dt);
  void updateFastFlag(uint32_t index);
  // Counts of one step, to pick the curve the next steps' tight loop is compiled for: moving
  // position tweens on the current one (hits) and on another one it could be compiled for
  // (misses).
  struct StepTally {
    Ease hoisted;
    uint32_t hits = 0, misses = 0;
    Ease missed = hoisted;
    void note(Ease e);
  };
  template <int E> void advanceAll(float dt);
  template <int E, bool kTrusted> uint32_t stepFours(uint32_t i, uint32_t end, float dt, StepTally& tally);
  void stepOne(uint32_t i, float dt, StepTally& tally);
  bool nextLoop(uint32_t i, float elapsed);
  glm::vec4 base(uint32_t i) const { return glm::vec4(place_[i].base, cold_[i].baseW); }
  glm::vec4 change(uint32_t i) const { return glm::vec4(place_[i].change, cold_[i].changeW); }
  void setBase(uint32_t i, const glm::vec4& v) {
    place_[i].base = glm::vec3(v);
    cold_[i].baseW = v.w;
  }
  void setChange(uint32_t i, const glm::vec4& v) {
    place_[i].change = glm::vec3(v);
    cold_[i].changeW = v.w;
  }
  glm::vec4 valueAt(uint32_t index, float t) const;
  glm::vec4 shakeOffset(uint32_t index, float t) const;
  glm::vec4 readTarget(uint32_t index) const;
  void setFrom(TweenHandle h, const glm::vec4& start);
  uint32_t internId(std::string_view id);
  uint32_t lookupId(std::string_view id) const;
  template <class F> int forObject(const SceneObject& object, std::string_view id, bool anyId, F&& f);

  Tweens& owner_;
  Engine& engine_;
  std::vector<uint32_t> state_;
  std::vector<float> elapsed_;      // seconds into the current loop; negative while in the delay
  std::vector<float> invDuration_;  // 1 / seconds per loop (infinite for an instant tween)
  std::vector<Place> place_;
  std::vector<HandleId> targetIds_;  // scene object (transform kinds) or component (tint kinds)
  std::vector<Cold> cold_;
  uint32_t changes_ = 0;            // bumped by every call that may change a tween
  Ease hoisted_ = kDefaultEase;     // the curve the step's tight pass is compiled for
  static constexpr uint64_t kNeverSeen = ~uint64_t{0};
  uint64_t releasesSeen_ = kNeverSeen;  // HandleTable::releaseCount() when all targets were last known alive
  std::vector<uint32_t> free_;
  size_t live_ = 0;
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<Ref<CameraShake>> cameraShakes_;
};

}  // namespace engine
