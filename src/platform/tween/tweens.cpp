#include "platform/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/log/log.h"
#include "platform/math/float_math.h"
#include "platform/math/hash.h"
#include "platform/math/random.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/tintable.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/camera_shake.h"
#include "platform/tween/tween_pool.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr EaseParams kNoParams{0, 0};

float wrap180(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180.0f) deg -= 360.0f;
  else if (deg <= -180.0f) deg += 360.0f;
  return deg;
}

float wrap360(float deg) {
  deg = std::fmod(deg, 360.0f);
  return deg < 0 ? deg + 360.0f : deg;
}

// Back, elastic and flash read their shape parameters; the rest need none.
bool usesParams(Ease e) { return (e >= Ease::InElastic && e <= Ease::InOutBack) || e >= Ease::Flash; }

float unit(uint32_t seed, uint32_t i) { return static_cast<float>(mixBits(seed ^ mixBits(i + 0x9e3779b9U)) >> 8) / 16777215.0f; }

float checkedDuration(float d, const char* what) {
  if (d >= 0) return d;
  Log::error(std::string("Tweens: ") + what + " tween with a negative or invalid duration; it runs for 0 seconds");
  return 0;
}

Transform& transformOf(void* p) { return *static_cast<Transform*>(p); }
Tintable& tintOf(void* p) { return *static_cast<Tintable*>(p); }

}  // namespace

// ---------------------------------------------------------------- Tween

bool Tween::alive() const { return owner_ && owner_->pool_->peek(handle_) >= 0; }

bool Tween::isPlaying() const {
  const int32_t i = owner_ ? owner_->pool_->peek(handle_) : -1;
  return i >= 0 && (owner_->pool_->state_[i] & Tweens::Pool::kPlaying);
}

bool Tween::isComplete() const {
  const int32_t i = owner_ ? owner_->pool_->peek(handle_) : -1;
  return i >= 0 && (owner_->pool_->state_[i] & Tweens::Pool::kComplete);
}

float Tween::elapsed() const {
  const int32_t i = owner_ ? owner_->pool_->peek(handle_) : -1;
  return i >= 0 ? std::max(0.0f, owner_->pool_->elapsed_[i]) : 0.0f;
}

int Tween::completedLoops() const {
  const int32_t i = owner_ ? owner_->pool_->peek(handle_) : -1;
  return i >= 0 ? owner_->pool_->cold_[i].loopsDone : 0;
}

Tween& Tween::setEase(Ease ease, EaseParams params) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return *this;
  if (static_cast<int>(ease) >= kEaseCount) {
    Log::error("Tweens: unknown ease; the tween keeps its ease");
    return *this;
  }
  uint32_t& st = owner_->pool_->state_[i];
  st = (st & ~Tweens::Pool::kEaseBits) | (static_cast<uint32_t>(ease) << Tweens::Pool::kEaseShift);
  owner_->pool_->cold_[i].easeParams = resolveEaseParams(ease, params);
  return *this;
}

Tween& Tween::setLoops(int count, LoopKind kind) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return *this;
  owner_->pool_->cold_[i].loops = count < 0 ? -1 : std::max(count, 1);
  owner_->pool_->cold_[i].loopKind = kind;
  return *this;
}

Tween& Tween::setRelative(bool relative) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return *this;
  uint32_t& st = owner_->pool_->state_[i];
  if (st & Tweens::Pool::kFrom) return *this;  // a from-tween's start is absolute
  if (relative) st |= Tweens::Pool::kRelative;
  else st &= ~Tweens::Pool::kRelative;
  if (st & Tweens::Pool::kStarted) {
    owner_->pool_->computeChange(i);
    const Tweens::Pool::Cold& c = owner_->pool_->cold_[i];
    if (c.loopKind != LoopKind::Incremental || c.loopsDone == 0) owner_->pool_->setBase(i, c.origin);
  }
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return *this;
  const float d = seconds > 0 ? seconds : 0;
  owner_->pool_->cold_[i].delay = d;
  float& e = owner_->pool_->elapsed_[i];
  // Not run yet: a from-tween counts as started from the moment it jumps to its start.
  const uint32_t st = owner_->pool_->state_[i];
  if (e <= 0 && (!(st & Tweens::Pool::kStarted) || (st & Tweens::Pool::kFrom))) {
    e = -d;
    owner_->pool_->updateFastFlag(i);
  }
  return *this;
}

Tween& Tween::setId(std::string_view id) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i >= 0) owner_->pool_->cold_[i].idKey = id.empty() ? 0 : owner_->pool_->internId(id);
  return *this;
}

Tween& Tween::setAutoKill(bool autoKill) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return *this;
  if (autoKill) owner_->pool_->state_[i] |= Tweens::Pool::kAutoKill;
  else owner_->pool_->state_[i] &= ~Tweens::Pool::kAutoKill;
  return *this;
}

Tween& Tween::setSnapping(bool snapping) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return *this;
  if (snapping) owner_->pool_->state_[i] |= Tweens::Pool::kSnap;
  else owner_->pool_->state_[i] &= ~Tweens::Pool::kSnap;
  owner_->pool_->updateFastFlag(i);
  return *this;
}

Tween& Tween::from(const glm::vec3& start) {
  if (owner_) owner_->pool_->setFrom(handle_, glm::vec4(start, 0.0f));
  return *this;
}

Tween& Tween::fromColor(const Color& start) {
  if (owner_) owner_->pool_->setFrom(handle_, glm::vec4(start.r, start.g, start.b, start.a));
  return *this;
}

Tween& Tween::from(float start) {
  const int32_t i = owner_ ? owner_->pool_->peek(handle_) : -1;
  if (i < 0) return *this;
  const bool alpha = owner_->pool_->cold_[i].kind == TweenKind::Alpha;
  owner_->pool_->setFrom(handle_, alpha ? glm::vec4(start, 0, 0, 0) : glm::vec4(start, start, start, 0));
  return *this;
}

void Tween::play() {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return;
  uint32_t& st = owner_->pool_->state_[i];
  if (!(st & Tweens::Pool::kComplete)) st |= Tweens::Pool::kPlaying;
}

void Tween::pause() {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i >= 0) owner_->pool_->state_[i] &= ~Tweens::Pool::kPlaying;
}

void Tween::restart(bool includeDelay) {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i >= 0) owner_->pool_->restartSlot(i, includeDelay);
}

void Tween::complete() {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;
  if (i < 0) return;
  if (owner_->pool_->cold_[i].loops < 0) return;  // an endless tween has no end to jump to
  if (!(owner_->pool_->state_[i] & Tweens::Pool::kStarted)) owner_->pool_->startUp(i);
  owner_->pool_->finish(i);
}

void Tween::kill() {
  const int32_t i = owner_ ? owner_->pool_->live(handle_) : -1;  // frees it already when its target is gone
  if (i >= 0) owner_->pool_->release(i);
}

// ---------------------------------------------------------------- Tweens: pool

Tweens::Tweens(Engine& engine) : pool_(std::make_unique<Pool>(*this, engine)) {}
Tweens::~Tweens() = default;

Tweens* Tweens::of(Engine& engine) {
  Tweens* t = engine.get<Tweens>();
  static bool told = false;
  if (!t && !told) {
    told = true;
    Log::error("Tweens: this engine has no tween service (installPlatform adds it); tweens are not played");
  }
  return t;
}

Tween Tweens::Pool::make(TweenKind kind, void* target, HandleId targetId, HandleId objectId, const glm::vec4& end,
                   float duration) {
  ++changes_;
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<uint32_t>(state_.size());
    state_.emplace_back();
    elapsed_.emplace_back();
    invDuration_.emplace_back();
    place_.emplace_back();
    targetIds_.emplace_back();
    cold_.emplace_back();
  }
  Place& p = place_[i];
  Cold& c = cold_[i];
  const uint32_t generation = c.generation;
  p = Place{};
  c = Cold{};
  c.generation = generation;
  p.target = target;
  targetIds_[i] = targetId;
  c.kind = kind;
  c.duration = duration;
  elapsed_[i] = 0;
  invDuration_[i] = duration > 0 ? 1.0f / duration : std::numeric_limits<float>::infinity();
  state_[i] = kUsed | kPlaying | (static_cast<uint32_t>(kDefaultEase) << kEaseShift);
  c.endGiven = end;
  c.objectId = objectId;
  c.easeParams = resolveEaseParams(kDefaultEase);
  if (kind == TweenKind::Position || kind == TweenKind::LocalPosition || kind == TweenKind::Rotation ||
      kind == TweenKind::Shake) {
    if (auto* rb = transformOf(target).gameObject().getComponent<Rigidbody2D>()) {
      c.body = rb;
      state_[i] |= kBody;
    }
  }
  ++live_;
  return Tween(&owner_, TweenHandle{i, generation});
}

int32_t Tweens::Pool::peek(TweenHandle h) const {
  if (h.generation == 0 || h.index >= state_.size()) return -1;
  if (cold_[h.index].generation != h.generation || !(state_[h.index] & kUsed)) return -1;
  return HandleTable::alive(targetIds_[h.index]) ? static_cast<int32_t>(h.index) : -1;
}

int32_t Tweens::Pool::live(TweenHandle h) {
  ++changes_;
  if (h.generation == 0 || h.index >= state_.size()) return -1;
  if (cold_[h.index].generation != h.generation || !(state_[h.index] & kUsed)) return -1;
  if (!HandleTable::alive(targetIds_[h.index])) {
    release(h.index);
    return -1;
  }
  return static_cast<int32_t>(h.index);
}

void Tweens::Pool::release(uint32_t index) {
  if (!(state_[index] & kUsed)) return;
  state_[index] = 0;
  place_[index].target = nullptr;
  targetIds_[index] = {};
  Cold& c = cold_[index];
  if (++c.generation == 0) c.generation = 1;
  free_.push_back(index);
  --live_;
}

uint32_t Tweens::Pool::internId(std::string_view id) {
  auto [it, added] = ids_.try_emplace(std::string(id), static_cast<uint32_t>(ids_.size() + 1));
  return it->second;
}

uint32_t Tweens::Pool::lookupId(std::string_view id) const {
  auto it = ids_.find(std::string(id));
  return it == ids_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- Tweens: building

Tween Tweens::Pool::move(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  const HandleId o = target.gameObject().handle();
  Tween t = make(TweenKind::Position, &target, o, o, glm::vec4(to, 0.0f), checkedDuration(duration, "a move"));
  if (snapping) t.setSnapping();
  return t;
}

Tween Tweens::Pool::moveLocal(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  const HandleId o = target.gameObject().handle();
  Tween t = make(TweenKind::LocalPosition, &target, o, o, glm::vec4(to, 0.0f), checkedDuration(duration, "a move"));
  if (snapping) t.setSnapping();
  return t;
}

Tween Tweens::Pool::rotate(Transform& target, const glm::vec3& toDegrees, float duration) {
  const HandleId o = target.gameObject().handle();
  return make(TweenKind::Rotation, &target, o, o, glm::vec4(toDegrees, 0.0f), checkedDuration(duration, "a rotation"));
}

Tween Tweens::Pool::scale(Transform& target, float factor, float duration) {
  return scale(target, glm::vec3(factor), duration);
}

Tween Tweens::Pool::scale(Transform& target, const glm::vec3& to, float duration) {
  const HandleId o = target.gameObject().handle();
  return make(TweenKind::Scale, &target, o, o, glm::vec4(to, 0.0f), checkedDuration(duration, "a scale"));
}

Tween Tweens::Pool::fade(Tintable& target, float toAlpha, float duration) {
  auto* c = dynamic_cast<Component*>(&target);
  if (!c) {
    Log::error("Tweens: a fade needs a tinted component (a sprite renderer or a UI graphic); nothing is faded");
    return {};
  }
  return make(TweenKind::Alpha, &target, c->handle(), c->gameObject().handle(), glm::vec4(toAlpha, 0, 0, 0),
              checkedDuration(duration, "a fade"));
}

Tween Tweens::Pool::color(Tintable& target, const Color& to, float duration) {
  auto* c = dynamic_cast<Component*>(&target);
  if (!c) {
    Log::error("Tweens: a colour tween needs a tinted component (a sprite renderer or a UI graphic); nothing is tinted");
    return {};
  }
  return make(TweenKind::Color, &target, c->handle(), c->gameObject().handle(), glm::vec4(to.r, to.g, to.b, to.a),
              checkedDuration(duration, "a colour"));
}

Tween Tweens::Pool::shake(Transform& target, float duration, const glm::vec3& strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  const HandleId o = target.gameObject().handle();
  Tween t = make(TweenKind::Shake, &target, o, o, glm::vec4(strength, 0.0f), checkedDuration(duration, "a shake"));
  const uint32_t i = t.handle().index;
  Cold& c = cold_[i];
  c.vibrato = std::max(vibrato, 1);
  c.randomness = std::clamp(randomness, 0.0f, 180.0f);
  c.seed = Random::next();
  if (snapping) state_[i] |= kSnap;
  if (fadeOut) state_[i] |= kFadeOut;
  return t;
}

// ---------------------------------------------------------------- Tweens: running

glm::vec4 Tweens::Pool::readTarget(uint32_t i) const {
  void* target = place_[i].target;
  switch (cold_[i].kind) {
    case TweenKind::Position: return glm::vec4(transformOf(target).position(), 0.0f);
    case TweenKind::LocalPosition:
    case TweenKind::Shake: return glm::vec4(transformOf(target).localPosition(), 0.0f);
    case TweenKind::Rotation: return glm::vec4(transformOf(target).eulerAngles(), 0.0f);
    case TweenKind::Scale: return glm::vec4(transformOf(target).localScale(), 0.0f);
    case TweenKind::Color: {
      const Color c = tintOf(target).tintColor();
      return glm::vec4(c.r, c.g, c.b, c.a);
    }
    case TweenKind::Alpha: return glm::vec4(tintOf(target).tintColor().a, 0, 0, 0);
  }
  return glm::vec4(0.0f);
}

// A transform value (world or local position, Euler degrees) of a tween whose object carries a
// rigid body, handed to the body as its goal for the next physics step. False when the body is
// gone: the caller writes the transform.
bool Tweens::Pool::moveBody(uint32_t i, const glm::vec3& v) {
  Rigidbody2D* rb = cold_[i].body.get();
  if (!rb) return false;
  Transform& t = transformOf(place_[i].target);
  if (cold_[i].kind == TweenKind::Rotation) {
    const glm::vec3 x = Transform::fromEuler(v) * glm::vec3(1.0f, 0.0f, 0.0f);
    rb->moveRotation(fmath::atan2(x.y, x.x) * (180.0f / kPi));
    return true;
  }
  const SceneObject* parent = cold_[i].kind == TweenKind::Position ? nullptr : t.parent();
  const glm::vec3 world = parent ? parent->transform().transformPoint(v) : v;
  // Depth is no business of the physics: it is written straight away.
  if (const glm::vec3 now = t.position(); now.z != world.z) t.setPosition(glm::vec3(now.x, now.y, world.z));
  rb->movePosition(glm::vec2(world));
  return true;
}

void Tweens::Pool::apply(uint32_t i, const glm::vec4& v, bool jump) {
  void* target = place_[i].target;
  const bool snap = state_[i] & kSnap;
  const bool body = (state_[i] & kBody) && !jump;
  switch (cold_[i].kind) {
    case TweenKind::Position: {
      glm::vec3 p(v);
      if (snap) p = glm::round(p);
      if (!(body && moveBody(i, p))) transformOf(target).setPosition(p);
      return;
    }
    case TweenKind::LocalPosition:
    case TweenKind::Shake: {
      glm::vec3 p(v);
      if (snap) p = glm::round(p);
      if (!(body && moveBody(i, p))) transformOf(target).setLocalPosition(p);
      return;
    }
    case TweenKind::Rotation:
      if (!(body && moveBody(i, glm::vec3(v)))) transformOf(target).setRotation(Transform::fromEuler(glm::vec3(v)));
      return;
    case TweenKind::Scale: transformOf(target).setLocalScale(glm::vec3(v)); return;
    case TweenKind::Color: tintOf(target).setTintColor(Color(v.x, v.y, v.z, v.w)); return;
    case TweenKind::Alpha: {
      Tintable& t = tintOf(target);
      t.setTintColor(t.tintColor().withAlpha(v.x));
      return;
    }
  }
}

void Tweens::Pool::computeChange(uint32_t i) {
  const Cold& c = cold_[i];
  if (c.kind == TweenKind::Shake) {
    setChange(i, glm::vec4(0.0f));
    return;
  }
  const bool relative = (state_[i] & kRelative) && !(state_[i] & kFrom);
  if (relative) {
    setChange(i, c.endGiven);  // relative rotations turn in full
    return;
  }
  glm::vec4 change = c.endGiven - c.origin;
  if (c.kind == TweenKind::Rotation)
    for (int a = 0; a < 3; ++a) change[a] = wrap180(change[a]);  // the short way round
  setChange(i, change);
}

void Tweens::Pool::startUp(uint32_t i) {
  Cold& c = cold_[i];
  state_[i] |= kStarted;
  if (!(state_[i] & kFrom)) c.origin = readTarget(i);
  computeChange(i);
  setBase(i, c.origin);
}

void Tweens::Pool::setFrom(TweenHandle handle, const glm::vec4& start) {
  const int32_t i = live(handle);
  if (i < 0) return;
  Cold& c = cold_[i];
  state_[i] |= kFrom | kStarted;
  c.origin = start;
  computeChange(i);
  setBase(i, c.origin);
  apply(i, c.origin, true);
  updateFastFlag(i);
}

void Tweens::Pool::restartSlot(uint32_t i, bool includeDelay) {
  Cold& c = cold_[i];
  c.loopsDone = 0;
  state_[i] &= ~(kComplete | kReverse);
  state_[i] |= kPlaying;
  elapsed_[i] = includeDelay ? -c.delay : 0.0f;
  if (state_[i] & kStarted) {
    setBase(i, c.origin);
    apply(i, c.origin, true);
  }
  updateFastFlag(i);
}

glm::vec4 Tweens::Pool::shakeOffset(uint32_t i, float t) const {
  const Cold& c = cold_[i];
  const bool fade = state_[i] & kFadeOut;
  const int n = std::max(c.vibrato, 1);
  // Swing j (1..n-1) heads the opposite way of swing j-1, turned by up to ±randomness degrees;
  // the run starts and ends on the origin.
  auto swing = [&](int j) -> glm::vec3 {
    if (j <= 0 || j >= n) return glm::vec3(0.0f);
    float angle = unit(c.seed, 0) * 360.0f;
    for (int k = 2; k <= j; ++k) angle += 180.0f + (unit(c.seed, k) * 2 - 1) * c.randomness;
    const float rad = angle * (kPi / 180.0f);
    const float amp = fade ? 1.0f - static_cast<float>(j) / n : 1.0f;
    const float z = (j % 2 ? 1.0f : -1.0f) * unit(c.seed, 1000 + j);
    return glm::vec3(c.endGiven) * glm::vec3(fmath::cos(rad), fmath::sin(rad), z) * amp;
  };
  const float x = std::clamp(t, 0.0f, 1.0f) * n;
  int j = static_cast<int>(x);
  if (j >= n) j = n - 1;
  const float u = x - j;
  const glm::vec3 a = swing(j), b = swing(j + 1);
  return glm::vec4(a + (b - a) * u, 0.0f);
}

glm::vec4 Tweens::Pool::valueAt(uint32_t i, float t) const {
  const Cold& c = cold_[i];
  if (c.kind == TweenKind::Shake) return c.origin + shakeOffset(i, t);
  const uint32_t st = state_[i];
  const float u = (st & kReverse) ? 1 - t : t;
  const Ease ease = easeOf(st);
  const float k = evaluateEase(ease, u, usesParams(ease) ? c.easeParams : kNoParams);
  return base(i) + change(i) * k;
}

void Tweens::Pool::finish(uint32_t i) {
  Cold& c = cold_[i];
  uint32_t& st = state_[i];
  const glm::vec4 change = this->change(i);
  const int last = c.loops < 0 ? c.loopsDone : c.loops - 1;  // index of the last loop
  const int remaining = std::max(last - c.loopsDone, 0);
  // The curve's own value at its end: 1, except an even flash count, which ends on 0.
  const Ease ease = easeOf(st);
  const float atEnd = evaluateEase(ease, 1.0f, usesParams(ease) ? c.easeParams : kNoParams);
  // Landing on the end value itself, not on start + (end - start), which may be off by a bit.
  glm::vec4 end = c.origin + change;
  if (c.kind != TweenKind::Rotation) end = (st & kRelative) && !(st & kFrom) ? c.origin + c.endGiven : c.endGiven;
  const glm::vec4 atEndValue = atEnd == 1.0f ? end : c.origin + change * atEnd;
  glm::vec4 v = c.origin;
  st &= ~kReverse;
  if (c.kind != TweenKind::Shake) {
    switch (c.loopKind) {
      case LoopKind::Restart: v = atEndValue; break;
      case LoopKind::BackAndForth:
        if (last % 2) st |= kReverse;  // the last loop runs back and ends on the start
        else v = atEndValue;
        break;
      case LoopKind::Incremental:
        setBase(i, base(i) + change * static_cast<float>(remaining));
        v = base(i) + change * atEnd;
        break;
    }
  }
  c.loopsDone = last + 1;
  elapsed_[i] = c.duration;
  st = (st & ~kPlaying) | kComplete;
  apply(i, v);
  if (state_[i] & kAutoKill) release(i);
}

void Tweens::Pool::loopBoundary(uint32_t i) {
  Cold& c = cold_[i];
  float& elapsed = elapsed_[i];
  if (c.kind == TweenKind::Shake && elapsed < c.duration) {
    glm::vec4 v = c.origin + shakeOffset(i, elapsed / c.duration);
    apply(i, v);
    return;
  }
  if (!(c.duration > 0)) {
    finish(i);
    return;
  }
  const double q = std::floor(static_cast<double>(elapsed) / c.duration);
  const int passed = static_cast<int>(std::min(q, 1.0e9));
  if (c.loops >= 0 && static_cast<int64_t>(c.loopsDone) + passed >= c.loops) {
    finish(i);
    return;
  }
  c.loopsDone = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(c.loopsDone) + passed, INT32_MAX));
  elapsed = static_cast<float>(elapsed - static_cast<double>(passed) * c.duration);
  if (!(elapsed >= 0 && elapsed < c.duration)) elapsed = 0;
  if (c.kind != TweenKind::Shake) {
    switch (c.loopKind) {
      case LoopKind::Restart: break;
      case LoopKind::BackAndForth:
        if (passed % 2) state_[i] ^= kReverse;
        break;
      case LoopKind::Incremental: {
        glm::vec4 b = base(i) + change(i) * static_cast<float>(passed);
        if (c.kind == TweenKind::Rotation)
          for (int a = 0; a < 3; ++a) b[a] = wrap360(b[a]);  // same pose, no drift of precision
        setBase(i, b);
        break;
      }
    }
  }
  apply(i, valueAt(i, elapsed / c.duration));
}

void Tweens::Pool::updateFastFlag(uint32_t i) {
  uint32_t& st = state_[i];
  const bool fast = cold_[i].kind == TweenKind::Position && (st & (kStarted | kSnap | kBody)) == kStarted && elapsed_[i] >= 0;
  st = fast ? (st | kFastMove) : (st & ~kFastMove);
}

namespace {

// The curves the step's tight loop is compiled for (the same formulas as evaluateEase).
constexpr bool isHoistable(Ease e) {
  switch (e) {
    case Ease::Linear: case Ease::InQuad: case Ease::OutQuad: case Ease::InOutQuad:
    case Ease::InCubic: case Ease::OutCubic: case Ease::InOutCubic: return true;
    default: return false;
  }
}

// Four floats (or lanes of 32-bit integers) side by side: the step works on four tweens at once.
using F4 = float __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));

template <class V> inline V load4(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V> inline void store4(void* p, const V& v) { std::memcpy(p, &v, sizeof v); }

// True when every lane is all ones (lanes are all ones or zero).
inline bool allLanes(U4 m) {
#if defined(__SSE2__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xf;
#else
  return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// Curve E at u, for one float or four at once (T is float or F4).
template <int E, class T> inline T curve(T u) {
  constexpr Ease e = static_cast<Ease>(E);
  if constexpr (e == Ease::Linear) return u;
  else if constexpr (e == Ease::InQuad) return u * u;
  else if constexpr (e == Ease::OutQuad) return 1 - (1 - u) * (1 - u);
  else if constexpr (e == Ease::InOutQuad) {
    const T a = 2 * u, b = 2 - 2 * u;
    return u < 0.5f ? 0.5f * (a * a) : 1 - 0.5f * (b * b);
  } else if constexpr (e == Ease::InCubic) return u * u * u;
  else if constexpr (e == Ease::OutCubic) {
    const T v = 1 - u;
    return 1 - v * v * v;
  } else {
    static_assert(e == Ease::InOutCubic);
    const T a = 2 * u, b = 2 - 2 * u;
    return u < 0.5f ? 0.5f * (a * a * a) : 1 - 0.5f * (b * b * b);
  }
}

// The everyday curves inline, the rest through evaluateEase.
inline float easeInline(Ease ease, float u, const EaseParams& params) {
  switch (ease) {
    case Ease::Linear: return curve<static_cast<int>(Ease::Linear)>(u);
    case Ease::OutQuad: return curve<static_cast<int>(Ease::OutQuad)>(u);
    case Ease::InQuad: return curve<static_cast<int>(Ease::InQuad)>(u);
    case Ease::InOutQuad: return curve<static_cast<int>(Ease::InOutQuad)>(u);
    default: return evaluateEase(ease, u, usesParams(ease) ? params : kNoParams);
  }
}

}  // namespace

void Tweens::Pool::StepTally::note(Ease e) {
  if (e == hoisted) ++hits;
  else if (isHoistable(e)) ++misses, missed = e;
}

namespace {

// A child's world position goes through its parents (kept out of the loop that calls it).
[[gnu::noinline]] void moveChild(Transform& tr, float x, float y, float z) { tr.setPosition({x, y, z}); }

// How many tweens ahead the step asks for a target's memory.
constexpr uint32_t kAhead = 32;

}  // namespace

// Everything but the common case: delays, start-up, loop ends, shakes, snapping, the other
// kinds and the curves the tight loop was not compiled for.
void Tweens::Pool::stepGeneral(uint32_t i, float dt) {
  const float e = elapsed_[i] + dt;
  elapsed_[i] = e;
  if (e < 0) return;  // still waiting out its delay
  if (!(state_[i] & kStarted)) startUp(i);
  const float t = e * invDuration_[i];
  if (!(t < 1) || cold_[i].kind == TweenKind::Shake) {
    loopBoundary(i);
  } else {
    const uint32_t st = state_[i];
    const float u = (st & kReverse) ? 1 - t : t;
    apply(i, base(i) + change(i) * easeInline(easeOf(st), u, cold_[i].easeParams));
  }
  if (state_[i] & kUsed) updateFastFlag(i);
}

// One slot's step, on any curve: a moving position tween inside its loop is written here, the
// rest goes to the general step.
void Tweens::Pool::stepOne(uint32_t i, float dt, StepTally& tally) {
  const uint32_t st = state_[i];
  if (!(st & kUsed)) return;
  // Also a paused or completed tween: its holder may have died with the target and never call
  // through its handle again.
  if (!HandleTable::alive(targetIds_[i])) {
    release(i);
    return;
  }
  if (!(st & kPlaying)) return;
  const Ease ease = easeOf(st);
  if (st & kFastMove) {
    tally.note(ease);
    const float e = elapsed_[i] + dt;
    const float t = e * invDuration_[i];
    if (t < 1) {  // inside the current loop: no bookkeeping
      elapsed_[i] = e;
      const float u = (st & kReverse) ? 1 - t : t;  // going back runs the mirrored curve
      const Place& p = place_[i];
      const glm::vec3 v = p.base + p.change * easeInline(ease, u, cold_[i].easeParams);
      Transform& tr = transformOf(p.target);
      if (!tr.parent()) tr.setLocalPosition(v);  // a root's local position is its world one
      else tr.setPosition(v);
      return;
    }
    if (nextLoop(i, e)) return;
  }
  stepGeneral(i, dt);
}

// A moving position tween that has just run past the end of its loop into the next one (or
// has not quite: t rounds to 1 before the elapsed time reaches the duration), with loops to go:
// what loopBoundary does for it, without the general step's detours. Returns false (having
// changed nothing) for everything else.
bool Tweens::Pool::nextLoop(uint32_t i, float e) {
  Cold& c = cold_[i];
  const float d = c.duration;
  if (!(d > 0) || !(e < 2 * d)) return false;
  const int passed = e >= d ? 1 : 0;  // floor(e / d), as loopBoundary works it out
  if (c.loops >= 0 && static_cast<int64_t>(c.loopsDone) + passed >= c.loops) return false;  // it ends
  c.loopsDone = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(c.loopsDone) + passed, INT32_MAX));
  float elapsed = static_cast<float>(e - static_cast<double>(passed) * d);
  if (!(elapsed >= 0 && elapsed < d)) elapsed = 0;
  elapsed_[i] = elapsed;
  switch (c.loopKind) {
    case LoopKind::Restart: break;
    case LoopKind::BackAndForth:
      if (passed) state_[i] ^= kReverse;
      break;
    case LoopKind::Incremental: setBase(i, base(i) + change(i) * static_cast<float>(passed)); break;
  }
  transformOf(place_[i].target).setPosition(glm::vec3(valueAt(i, elapsed / d)));
  return true;
}

// Slots [i, end) (end a multiple of 4 from i), four at a time, in slot order. For each four the
// loop works out elapsed time, progress and eased progress together; when all four are moving
// position tweens inside their loop on curve E (the everyday case) they are written straight
// away, otherwise slot by slot, the rest going to the general step. With kTrusted, no object
// has been destroyed since every target was last seen alive, so the targets need no check; it
// returns early when that stops being so (only the general step can call code that destroys).
// The general step may also call code that changes other tweens (a tint setter): the rest of
// that four is then stepped afresh.
template <int E, bool kTrusted> uint32_t Tweens::Pool::stepFours(uint32_t i, uint32_t end, float dt, StepTally& tally) {
  constexpr uint32_t kFastBits = kPlaying | kFastMove;
  constexpr uint32_t want = kFastBits | (static_cast<uint32_t>(E) << kEaseShift);
  const uint64_t releases = HandleTable::releaseCount();
  const uint32_t total = static_cast<uint32_t>(state_.size());
  for (; i < end; i += 4) {
    const U4 st = load4<U4>(state_.data() + i);
    const F4 e = load4<F4>(elapsed_.data() + i) + dt;
    const F4 t = e * load4<F4>(invDuration_.data() + i);
    const F4 k = curve<E>((st & kReverse) != 0 ? 1 - t : t);  // going back runs the mirrored curve
    // t < 1 is false for a NaN t (an instant tween).
    const U4 moving = reinterpret_cast<U4>((st & (kFastBits | kEaseBits)) == want) & reinterpret_cast<U4>(t < 1);
    // Targets live all over the heap; the pool knows which ones come next, so it asks for
    // them a few tweens ahead and the writes rarely wait on memory. (A prefetch never faults,
    // even for a freed or null target.)
    if (i + kAhead + 4 <= total) {
      // The parent link, the stamp and the position, at the start of the transform.
      for (uint32_t l = 0; l < 4; ++l) __builtin_prefetch(place_[i + kAhead + l].target, 1);
    }
    auto write = [&](uint32_t l) {
      // base + change * k in lanes 0-2: the 16 bytes at base reach into change, those at
      // change into target, both inside the record.
      static_assert(offsetof(Place, change) == 12 && offsetof(Place, change) + 16 <= sizeof(Place));
      const Place& p = place_[i + l];
      const F4 r = load4<F4>(&p.base) + load4<F4>(&p.change) * k[l];
      Transform& tr = transformOf(p.target);
      if (!tr.parent()) [[likely]] tr.setLocalPosition(glm::vec3(r[0], r[1], r[2]));  // a root's local position is its world one
      else moveChild(tr, r[0], r[1], r[2]);
    };
    if (allLanes(moving)) {
      store4(elapsed_.data() + i, e);
      for (uint32_t l = 0; l < 4; ++l) {
        if (!kTrusted && !HandleTable::alive(targetIds_[i + l])) {
          release(i + l);
          continue;
        }
        write(l);
      }
      tally.hits += 4;
      continue;
    }
    for (uint32_t l = 0; l < 4; ++l) {
      const uint32_t slot = i + l;
      if (moving[l]) {
        if (!kTrusted && !HandleTable::alive(targetIds_[slot])) {
          release(slot);
          continue;
        }
        elapsed_[slot] = e[l];
        write(l);
        ++tally.hits;
        continue;
      }
      const uint32_t changes = changes_;
      stepOne(slot, dt, tally);
      if (changes_ == changes && HandleTable::releaseCount() == releases) continue;
      for (uint32_t r = l + 1; r < 4; ++r) stepOne(slot - l + r, dt, tally);
      if (kTrusted && HandleTable::releaseCount() != releases) return i + 4;
      break;
    }
  }
  return end;
}

template <int E> void Tweens::Pool::advanceAll(float dt) {
  // Tweens made during the step (only possible from a tint setter called by the general step)
  // take their first step next frame.
  const uint32_t n = static_cast<uint32_t>(state_.size());
  StepTally tally{static_cast<Ease>(E)};
  // Every playing tween's target was alive when the handle table's release count was
  // releasesSeen_ (checked at the last step, or made or resumed since, which checks); while the
  // count stays there, they all still are.
  const uint64_t releases = HandleTable::releaseCount();
  const uint32_t fours = n & ~3u;
  uint32_t i = 0;
  if (releases == releasesSeen_) i = stepFours<E, true>(0, fours, dt, tally);
  i = stepFours<E, false>(i, fours, dt, tally);
  for (; i < n; ++i) stepOne(i, dt, tally);
  // An object destroyed during the step may be the target of a tween passed over before: the
  // next step checks them all.
  releasesSeen_ = HandleTable::releaseCount() == releases ? releases : kNeverSeen;
  // Most moving tweens on another curve: the next frames' loop is the one for that curve.
  if (tally.misses > tally.hits) hoisted_ = tally.missed;
}

void Tweens::Pool::advance(float dt) {
  if (!(dt >= 0)) dt = 0;
  ++changes_;  // a step run from inside a step leaves the outer one's plan stale
  switch (hoisted_) {
#define CUPFUL_TWEEN_CURVE(e) \
  case Ease::e: advanceAll<static_cast<int>(Ease::e)>(dt); break;
    CUPFUL_TWEEN_CURVE(Linear)
    CUPFUL_TWEEN_CURVE(InQuad)
    CUPFUL_TWEEN_CURVE(OutQuad)
    CUPFUL_TWEEN_CURVE(InOutQuad)
    CUPFUL_TWEEN_CURVE(InCubic)
    CUPFUL_TWEEN_CURVE(OutCubic)
    CUPFUL_TWEEN_CURVE(InOutCubic)
#undef CUPFUL_TWEEN_CURVE
    default: advanceAll<static_cast<int>(kDefaultEase)>(dt); break;  // not reached: hoisted_ is one of those
  }
}

// ---------------------------------------------------------------- Tweens: by object

template <class F>
int Tweens::Pool::forObject(const SceneObject& object, std::string_view id, bool anyId, F&& f) {
  ++changes_;
  uint32_t key = 0;
  if (!anyId) {
    key = lookupId(id);
    if (key == 0) return 0;
  }
  const HandleId o = object.handle();
  int count = 0;
  for (uint32_t i = 0; i < state_.size(); ++i) {
    if (!(state_[i] & kUsed) || !(cold_[i].objectId == o) || (!anyId && cold_[i].idKey != key)) continue;
    if (!HandleTable::alive(targetIds_[i])) {
      release(i);
      continue;
    }
    f(i);
    ++count;
  }
  return count;
}

int Tweens::Pool::restartById(const SceneObject& object, std::string_view id) {
  return forObject(object, id, false, [&](uint32_t i) { restartSlot(i, true); });
}

int Tweens::Pool::playById(const SceneObject& object, std::string_view id) {
  return forObject(object, id, false, [&](uint32_t i) {
    if (!(state_[i] & kComplete)) state_[i] |= kPlaying;
  });
}

int Tweens::Pool::pauseAll(const SceneObject& object, std::string_view id) {
  return forObject(object, id, id.empty(), [&](uint32_t i) { state_[i] &= ~kPlaying; });
}

int Tweens::Pool::killAll(const SceneObject& object) {
  return forObject(object, {}, true, [&](uint32_t i) { release(i); });
}

// ---------------------------------------------------------------- Tweens: frame

void Tweens::Pool::beginFrame() {
  for (const Ref<CameraShake>& r : cameraShakes_)
    if (CameraShake* s = r.get()) s->removeOffset();
}


void Tweens::Pool::visibility() {
  const float dt = engine_.time().deltaTime();
  std::erase_if(cameraShakes_, [](const Ref<CameraShake>& r) { return !r; });
  for (size_t i = 0; i < cameraShakes_.size(); ++i)
    if (CameraShake* s = cameraShakes_[i].get()) s->applyOffset(dt);
}

void Tweens::Pool::addCameraShake(CameraShake* shake) {
  for (const Ref<CameraShake>& r : cameraShakes_)
    if (r.get() == shake) return;
  cameraShakes_.emplace_back(shake);
}

void Tweens::Pool::removeCameraShake(CameraShake* shake) {
  std::erase_if(cameraShakes_, [&](const Ref<CameraShake>& r) { return !r || r.get() == shake; });
}

// ---------------------------------------------------------------- Tweens: the public face

Tween Tweens::move(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  return pool_->move(target, to, duration, snapping);
}
Tween Tweens::moveLocal(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  return pool_->moveLocal(target, to, duration, snapping);
}
Tween Tweens::rotate(Transform& target, const glm::vec3& toDegrees, float duration) {
  return pool_->rotate(target, toDegrees, duration);
}
Tween Tweens::scale(Transform& target, float factor, float duration) {
  return pool_->scale(target, glm::vec3(factor), duration);
}
Tween Tweens::scale(Transform& target, const glm::vec3& to, float duration) { return pool_->scale(target, to, duration); }
Tween Tweens::fade(Tintable& target, float toAlpha, float duration) { return pool_->fade(target, toAlpha, duration); }
Tween Tweens::color(Tintable& target, const Color& to, float duration) { return pool_->color(target, to, duration); }
Tween Tweens::shake(Transform& target, float duration, const glm::vec3& strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  return pool_->shake(target, duration, strength, vibrato, randomness, snapping, fadeOut);
}
int Tweens::restartById(const SceneObject& object, std::string_view id) { return pool_->restartById(object, id); }
int Tweens::playById(const SceneObject& object, std::string_view id) { return pool_->playById(object, id); }
int Tweens::pauseAll(const SceneObject& object, std::string_view id) { return pool_->pauseAll(object, id); }
int Tweens::killAll(const SceneObject& object) { return pool_->killAll(object); }
size_t Tweens::liveCount() const { return pool_->live_; }
size_t Tweens::capacity() const { return pool_->state_.size(); }
void Tweens::advance(float dt) { pool_->advance(dt); }
void Tweens::beginFrame() { pool_->beginFrame(); }
void Tweens::afterUpdate() { pool_->advance(pool_->engine_.time().deltaTime()); }
void Tweens::visibility() { pool_->visibility(); }
void Tweens::addCameraShake(CameraShake* shake) { pool_->addCameraShake(shake); }
void Tweens::removeCameraShake(CameraShake* shake) { pool_->removeCameraShake(shake); }

}  // namespace engine
