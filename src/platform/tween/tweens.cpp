#include "platform/math/hash.h"
#include "platform/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/render/tintable.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/camera_shake.h"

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

bool Tween::alive() const { return owner_ && owner_->peek(handle_) >= 0; }

bool Tween::isPlaying() const {
  const int32_t i = owner_ ? owner_->peek(handle_) : -1;
  return i >= 0 && (owner_->hot_[i].flags & Tweens::kPlaying);
}

bool Tween::isComplete() const {
  const int32_t i = owner_ ? owner_->peek(handle_) : -1;
  return i >= 0 && (owner_->hot_[i].flags & Tweens::kComplete);
}

float Tween::elapsed() const {
  const int32_t i = owner_ ? owner_->peek(handle_) : -1;
  return i >= 0 ? std::max(0.0f, owner_->hot_[i].elapsed) : 0.0f;
}

int Tween::completedLoops() const {
  const int32_t i = owner_ ? owner_->peek(handle_) : -1;
  return i >= 0 ? owner_->cold_[i].loopsDone : 0;
}

Tween& Tween::setEase(Ease ease, EaseParams params) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return *this;
  if (static_cast<int>(ease) >= kEaseCount) {
    Log::error("Tweens: unknown ease; the tween keeps its ease");
    return *this;
  }
  owner_->hot_[i].ease = ease;
  owner_->cold_[i].easeParams = resolveEaseParams(ease, params);
  return *this;
}

Tween& Tween::setLoops(int count, LoopKind kind) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return *this;
  owner_->cold_[i].loops = count < 0 ? -1 : std::max(count, 1);
  owner_->hot_[i].loopKind = kind;
  return *this;
}

Tween& Tween::setRelative(bool relative) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return *this;
  Tweens::Hot& h = owner_->hot_[i];
  if (h.flags & Tweens::kFrom) return *this;  // a from-tween's start is absolute
  if (relative) h.flags |= Tweens::kRelative;
  else h.flags &= ~Tweens::kRelative;
  if (h.flags & Tweens::kStarted) {
    owner_->computeChange(i);
    if (h.loopKind != LoopKind::Incremental || owner_->cold_[i].loopsDone == 0) h.base = owner_->cold_[i].origin;
  }
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return *this;
  const float d = seconds > 0 ? seconds : 0;
  Tweens::Hot& h = owner_->hot_[i];
  owner_->cold_[i].delay = d;
  if (!(h.flags & Tweens::kStarted) && h.elapsed <= 0) h.elapsed = -d;
  return *this;
}

Tween& Tween::setId(std::string_view id) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i >= 0) owner_->cold_[i].idKey = id.empty() ? 0 : owner_->internId(id);
  return *this;
}

Tween& Tween::setAutoKill(bool autoKill) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return *this;
  if (autoKill) owner_->hot_[i].flags |= Tweens::kAutoKill;
  else owner_->hot_[i].flags &= ~Tweens::kAutoKill;
  return *this;
}

Tween& Tween::setSnapping(bool snapping) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return *this;
  if (snapping) owner_->hot_[i].flags |= Tweens::kSnap;
  else owner_->hot_[i].flags &= ~Tweens::kSnap;
  Tweens::updateFastFlag(owner_->hot_[i]);
  return *this;
}

Tween& Tween::from(const glm::vec3& start) {
  if (owner_) owner_->setFrom(handle_, glm::vec4(start, 0.0f));
  return *this;
}

Tween& Tween::fromColor(const Color& start) {
  if (owner_) owner_->setFrom(handle_, glm::vec4(start.r, start.g, start.b, start.a));
  return *this;
}

Tween& Tween::from(float start) {
  const int32_t i = owner_ ? owner_->peek(handle_) : -1;
  if (i < 0) return *this;
  const bool alpha = owner_->hot_[i].kind == TweenKind::Alpha;
  owner_->setFrom(handle_, alpha ? glm::vec4(start, 0, 0, 0) : glm::vec4(start, start, start, 0));
  return *this;
}

void Tween::play() {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return;
  Tweens::Hot& h = owner_->hot_[i];
  if (!(h.flags & Tweens::kComplete)) h.flags |= Tweens::kPlaying;
}

void Tween::pause() {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i >= 0) owner_->hot_[i].flags &= ~Tweens::kPlaying;
}

void Tween::restart(bool includeDelay) {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i >= 0) owner_->restartSlot(i, includeDelay);
}

void Tween::complete() {
  const int32_t i = owner_ ? owner_->live(handle_) : -1;
  if (i < 0) return;
  if (owner_->cold_[i].loops < 0) return;  // an endless tween has no end to jump to
  if (!(owner_->hot_[i].flags & Tweens::kStarted)) owner_->startUp(i);
  owner_->finish(i);
}

void Tween::kill() {
  const int32_t i = owner_ ? owner_->peek(handle_) : -1;
  if (i >= 0) owner_->release(i);
  else if (owner_ && handle_.index < owner_->cold_.size() && owner_->cold_[handle_.index].generation == handle_.generation &&
           (owner_->hot_[handle_.index].flags & Tweens::kUsed))
    owner_->release(handle_.index);  // target already gone: free it now
}

// ---------------------------------------------------------------- Tweens: pool

Tweens::Tweens(Engine& engine) : engine_(engine) {}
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

Tween Tweens::make(TweenKind kind, void* target, HandleId targetId, HandleId objectId, const glm::vec4& end,
                   float duration) {
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = static_cast<uint32_t>(hot_.size());
    hot_.emplace_back();
    cold_.emplace_back();
  }
  Hot& h = hot_[i];
  Cold& c = cold_[i];
  const uint32_t generation = c.generation;
  h = Hot{};
  c = Cold{};
  c.generation = generation;
  h.target = target;
  h.targetId = targetId;
  h.kind = kind;
  c.duration = duration;
  h.invDuration = duration > 0 ? 1.0f / duration : std::numeric_limits<float>::infinity();
  h.flags = kUsed | kPlaying;
  c.endGiven = end;
  c.objectId = objectId;
  c.easeParams = resolveEaseParams(kDefaultEase);
  ++live_;
  return Tween(this, TweenHandle{i, generation});
}

int32_t Tweens::peek(TweenHandle h) const {
  if (h.generation == 0 || h.index >= hot_.size()) return -1;
  const Hot& hot = hot_[h.index];
  if (cold_[h.index].generation != h.generation || !(hot.flags & kUsed)) return -1;
  return HandleTable::alive(hot.targetId) ? static_cast<int32_t>(h.index) : -1;
}

int32_t Tweens::live(TweenHandle h) {
  if (h.generation == 0 || h.index >= hot_.size()) return -1;
  Hot& hot = hot_[h.index];
  if (cold_[h.index].generation != h.generation || !(hot.flags & kUsed)) return -1;
  if (!HandleTable::alive(hot.targetId)) {
    release(h.index);
    return -1;
  }
  return static_cast<int32_t>(h.index);
}

void Tweens::release(uint32_t index) {
  Hot& h = hot_[index];
  if (!(h.flags & kUsed)) return;
  h.flags = 0;
  h.target = nullptr;
  h.targetId = {};
  Cold& c = cold_[index];
  if (++c.generation == 0) c.generation = 1;
  free_.push_back(index);
  --live_;
}

uint32_t Tweens::internId(std::string_view id) {
  auto [it, added] = ids_.try_emplace(std::string(id), static_cast<uint32_t>(ids_.size() + 1));
  return it->second;
}

uint32_t Tweens::lookupId(std::string_view id) const {
  auto it = ids_.find(std::string(id));
  return it == ids_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- Tweens: building

Tween Tweens::move(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  const HandleId o = target.gameObject().handle();
  Tween t = make(TweenKind::Position, &target, o, o, glm::vec4(to, 0.0f), checkedDuration(duration, "a move"));
  if (snapping) t.setSnapping();
  return t;
}

Tween Tweens::moveLocal(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  const HandleId o = target.gameObject().handle();
  Tween t = make(TweenKind::LocalPosition, &target, o, o, glm::vec4(to, 0.0f), checkedDuration(duration, "a move"));
  if (snapping) t.setSnapping();
  return t;
}

Tween Tweens::rotate(Transform& target, const glm::vec3& toDegrees, float duration) {
  const HandleId o = target.gameObject().handle();
  return make(TweenKind::Rotation, &target, o, o, glm::vec4(toDegrees, 0.0f), checkedDuration(duration, "a rotation"));
}

Tween Tweens::scale(Transform& target, float factor, float duration) {
  return scale(target, glm::vec3(factor), duration);
}

Tween Tweens::scale(Transform& target, const glm::vec3& to, float duration) {
  const HandleId o = target.gameObject().handle();
  return make(TweenKind::Scale, &target, o, o, glm::vec4(to, 0.0f), checkedDuration(duration, "a scale"));
}

Tween Tweens::fade(Tintable& target, float toAlpha, float duration) {
  auto* c = dynamic_cast<Component*>(&target);
  if (!c) {
    Log::error("Tweens: a fade needs a tinted component (a sprite renderer or a UI graphic); nothing is faded");
    return {};
  }
  return make(TweenKind::Alpha, &target, c->handle(), c->gameObject().handle(), glm::vec4(toAlpha, 0, 0, 0),
              checkedDuration(duration, "a fade"));
}

Tween Tweens::color(Tintable& target, const Color& to, float duration) {
  auto* c = dynamic_cast<Component*>(&target);
  if (!c) {
    Log::error("Tweens: a colour tween needs a tinted component (a sprite renderer or a UI graphic); nothing is tinted");
    return {};
  }
  return make(TweenKind::Color, &target, c->handle(), c->gameObject().handle(), glm::vec4(to.r, to.g, to.b, to.a),
              checkedDuration(duration, "a colour"));
}

Tween Tweens::shake(Transform& target, float duration, const glm::vec3& strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  const HandleId o = target.gameObject().handle();
  Tween t = make(TweenKind::Shake, &target, o, o, glm::vec4(strength, 0.0f), checkedDuration(duration, "a shake"));
  Cold& c = cold_[t.handle().index];
  c.vibrato = std::max(vibrato, 1);
  c.randomness = std::clamp(randomness, 0.0f, 180.0f);
  c.seed = Random::next();
  if (snapping) hot_[t.handle().index].flags |= kSnap;
  if (fadeOut) hot_[t.handle().index].flags |= kFadeOut;
  return t;
}

// ---------------------------------------------------------------- Tweens: running

glm::vec4 Tweens::readTarget(const Hot& h) const {
  switch (h.kind) {
    case TweenKind::Position: return glm::vec4(transformOf(h.target).position(), 0.0f);
    case TweenKind::LocalPosition:
    case TweenKind::Shake: return glm::vec4(transformOf(h.target).localPosition(), 0.0f);
    case TweenKind::Rotation: return glm::vec4(transformOf(h.target).eulerAngles(), 0.0f);
    case TweenKind::Scale: return glm::vec4(transformOf(h.target).localScale(), 0.0f);
    case TweenKind::Color: {
      const Color c = tintOf(h.target).tintColor();
      return glm::vec4(c.r, c.g, c.b, c.a);
    }
    case TweenKind::Alpha: return glm::vec4(tintOf(h.target).tintColor().a, 0, 0, 0);
  }
  return glm::vec4(0.0f);
}

void Tweens::apply(const Hot& h, const glm::vec4& v) {
  switch (h.kind) {
    case TweenKind::Position: {
      glm::vec3 p(v);
      if (h.flags & kSnap) p = glm::round(p);
      transformOf(h.target).setPosition(p);
      return;
    }
    case TweenKind::LocalPosition:
    case TweenKind::Shake: {
      glm::vec3 p(v);
      if (h.flags & kSnap) p = glm::round(p);
      transformOf(h.target).setLocalPosition(p);
      return;
    }
    case TweenKind::Rotation: transformOf(h.target).setRotation(Transform::fromEuler(glm::vec3(v))); return;
    case TweenKind::Scale: transformOf(h.target).setLocalScale(glm::vec3(v)); return;
    case TweenKind::Color: tintOf(h.target).setTintColor(Color(v.x, v.y, v.z, v.w)); return;
    case TweenKind::Alpha: {
      Tintable& t = tintOf(h.target);
      t.setTintColor(t.tintColor().withAlpha(v.x));
      return;
    }
  }
}

void Tweens::computeChange(uint32_t i) {
  Hot& h = hot_[i];
  const Cold& c = cold_[i];
  if (h.kind == TweenKind::Shake) {
    h.change = glm::vec4(0.0f);
    return;
  }
  const bool relative = (h.flags & kRelative) && !(h.flags & kFrom);
  if (relative) {
    h.change = c.endGiven;  // relative rotations turn in full
    return;
  }
  h.change = c.endGiven - c.origin;
  if (h.kind == TweenKind::Rotation)
    for (int a = 0; a < 3; ++a) h.change[a] = wrap180(h.change[a]);  // the short way round
}

void Tweens::startUp(uint32_t i) {
  Hot& h = hot_[i];
  Cold& c = cold_[i];
  h.flags |= kStarted;
  if (!(h.flags & kFrom)) c.origin = readTarget(h);
  computeChange(i);
  h.base = c.origin;
}

void Tweens::setFrom(TweenHandle handle, const glm::vec4& start) {
  const int32_t i = live(handle);
  if (i < 0) return;
  Hot& h = hot_[i];
  Cold& c = cold_[i];
  h.flags |= kFrom | kStarted;
  c.origin = start;
  computeChange(i);
  h.base = c.origin;
  apply(h, c.origin);
  updateFastFlag(h);
}

void Tweens::restartSlot(uint32_t i, bool includeDelay) {
  Hot& h = hot_[i];
  Cold& c = cold_[i];
  c.loopsDone = 0;
  h.flags &= ~(kComplete | kReverse);
  h.flags |= kPlaying;
  h.elapsed = includeDelay ? -c.delay : 0.0f;
  if (h.flags & kStarted) {
    h.base = c.origin;
    apply(h, c.origin);
  }
  updateFastFlag(h);
}

glm::vec4 Tweens::shakeOffset(uint32_t i, float t) const {
  const Cold& c = cold_[i];
  const bool fade = hot_[i].flags & kFadeOut;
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
    return glm::vec3(c.endGiven) * glm::vec3(std::cos(rad), std::sin(rad), z) * amp;
  };
  const float x = std::clamp(t, 0.0f, 1.0f) * n;
  int j = static_cast<int>(x);
  if (j >= n) j = n - 1;
  const float u = x - j;
  const glm::vec3 a = swing(j), b = swing(j + 1);
  return glm::vec4(a + (b - a) * u, 0.0f);
}

glm::vec4 Tweens::valueAt(uint32_t i, float t) const {
  const Hot& h = hot_[i];
  if (h.kind == TweenKind::Shake) return cold_[i].origin + shakeOffset(i, t);
  const float u = (h.flags & kReverse) ? 1 - t : t;
  const float k = evaluateEase(h.ease, u, usesParams(h.ease) ? cold_[i].easeParams : kNoParams);
  return h.base + h.change * k;
}

void Tweens::finish(uint32_t i) {
  Hot& h = hot_[i];
  Cold& c = cold_[i];
  const int last = c.loops < 0 ? c.loopsDone : c.loops - 1;  // index of the last loop
  const int remaining = std::max(last - c.loopsDone, 0);
  // The curve's own value at its end: 1, except an even flash count, which ends on 0.
  const float atEnd = evaluateEase(h.ease, 1.0f, usesParams(h.ease) ? c.easeParams : kNoParams);
  // Landing on the end value itself, not on start + (end - start), which may be off by a bit.
  glm::vec4 end = c.origin + h.change;
  if (h.kind != TweenKind::Rotation) end = (h.flags & kRelative) && !(h.flags & kFrom) ? c.origin + c.endGiven : c.endGiven;
  const glm::vec4 atEndValue = atEnd == 1.0f ? end : c.origin + h.change * atEnd;
  glm::vec4 v = c.origin;
  h.flags &= ~kReverse;
  if (h.kind != TweenKind::Shake) {
    switch (h.loopKind) {
      case LoopKind::Restart: v = atEndValue; break;
      case LoopKind::BackAndForth:
        if (last % 2) h.flags |= kReverse;  // the last loop runs back and ends on the start
        else v = atEndValue;
        break;
      case LoopKind::Incremental:
        h.base += h.change * static_cast<float>(remaining);
        v = h.base + h.change * atEnd;
        break;
    }
  }
  c.loopsDone = last + 1;
  h.elapsed = c.duration;
  h.flags = static_cast<uint16_t>((h.flags & ~kPlaying) | kComplete);
  apply(h, v);
  if (h.flags & kAutoKill) release(i);
}

void Tweens::loopBoundary(uint32_t i) {
  Hot& h = hot_[i];
  Cold& c = cold_[i];
  if (h.kind == TweenKind::Shake && h.elapsed < c.duration) {
    glm::vec4 v = c.origin + shakeOffset(i, h.elapsed / c.duration);
    apply(h, v);
    return;
  }
  if (!(c.duration > 0)) {
    finish(i);
    return;
  }
  const double q = std::floor(static_cast<double>(h.elapsed) / c.duration);
  const int passed = static_cast<int>(std::min(q, 1.0e9));
  if (c.loops >= 0 && static_cast<int64_t>(c.loopsDone) + passed >= c.loops) {
    finish(i);
    return;
  }
  c.loopsDone = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(c.loopsDone) + passed, INT32_MAX));
  h.elapsed = static_cast<float>(h.elapsed - static_cast<double>(passed) * c.duration);
  if (!(h.elapsed >= 0 && h.elapsed < c.duration)) h.elapsed = 0;
  if (h.kind != TweenKind::Shake) {
    switch (h.loopKind) {
      case LoopKind::Restart: break;
      case LoopKind::BackAndForth:
        if (passed % 2) h.flags ^= kReverse;
        break;
      case LoopKind::Incremental:
        h.base += h.change * static_cast<float>(passed);
        if (h.kind == TweenKind::Rotation)
          for (int a = 0; a < 3; ++a) h.base[a] = wrap360(h.base[a]);  // same pose, no drift of precision
        break;
    }
  }
  apply(h, valueAt(i, h.elapsed / c.duration));
}

void Tweens::updateFastFlag(Hot& h) {
  const bool fast = h.kind == TweenKind::Position && (h.flags & (kStarted | kSnap)) == kStarted && h.elapsed >= 0;
  h.flags = static_cast<uint16_t>(fast ? (h.flags | kFastMove) : (h.flags & ~kFastMove));
}

namespace {
// The everyday curves inline (the same formulas as evaluateEase), the rest through it.
inline float easeInline(Ease ease, float u, const EaseParams* cold) {
  switch (ease) {
    case Ease::Linear: return u;
    case Ease::OutQuad: return 1 - (1 - u) * (1 - u);
    case Ease::InQuad: return u * u;
    case Ease::InOutQuad: return u < 0.5f ? 0.5f * ((2 * u) * (2 * u)) : 1 - 0.5f * ((2 - 2 * u) * (2 - 2 * u));
    default: return evaluateEase(ease, u, usesParams(ease) ? *cold : kNoParams);
  }
}
}  // namespace

// Everything but the common case: delays, start-up, loop ends, shakes and the other kinds.
void Tweens::stepGeneral(uint32_t i, float dt) {
  Hot& h = hot_[i];
  const float e = h.elapsed + dt;
  h.elapsed = e;
  if (e < 0) return;  // still waiting out its delay
  if (!(h.flags & kStarted)) startUp(i);
  const float t = e * h.invDuration;
  if (!(t < 1) || h.kind == TweenKind::Shake) {
    loopBoundary(i);
  } else {
    const float u = (h.flags & kReverse) ? 1 - t : t;
    apply(h, h.base + h.change * easeInline(h.ease, u, &cold_[i].easeParams));
  }
  if (h.flags & kUsed) updateFastFlag(h);
}

void Tweens::advance(float dt) {
  if (!(dt >= 0)) dt = 0;
  const uint32_t n = static_cast<uint32_t>(hot_.size());
  // Tweens made during the loop (only possible from a tint setter called by the general step)
  // take their first step next frame; the pool may move then, so the pointer is refreshed.
  Hot* hot = hot_.data();
  // Targets live all over the heap; the pool knows which ones come next, so it asks for them
  // a few tweens ahead and the writes rarely wait on memory. (A prefetch never faults, even
  // for a freed or null target.)
  constexpr uint32_t kAhead = 16;
  const uint32_t prefetchEnd = n > kAhead ? n - kAhead : 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (i < prefetchEnd) {
      const char* next = static_cast<const char*>(hot[i + kAhead].target);
      __builtin_prefetch(next, 1);       // the position…
      __builtin_prefetch(next + 48, 1);  // …and the parent link
    }
    Hot& h = hot[i];
    const uint16_t flags = h.flags;
    if (!(flags & kPlaying)) continue;
    if (!HandleTable::alive(h.targetId)) {
      release(i);
      continue;
    }
    if (flags & kFastMove) {
      const float e = h.elapsed + dt;
      const float t = e * h.invDuration;
      if (t < 1) {  // inside the current loop: no bookkeeping
        h.elapsed = e;
        const float back = (flags & kReverse) ? 1.0f : 0.0f;
        const float u = t + back * (1 - 2 * t);  // t going forth, 1 - t going back
        const float k = easeInline(h.ease, u, &cold_[i].easeParams);
        const glm::vec3 p = glm::vec3(h.base) + glm::vec3(h.change) * k;
        Transform& tr = transformOf(h.target);
        if (!tr.parent()) tr.setLocalPosition(p);  // a root's local position is its world one
        else tr.setPosition(p);
        continue;
      }
    }
    stepGeneral(i, dt);
    hot = hot_.data();
  }
}

// ---------------------------------------------------------------- Tweens: by object

template <class F>
int Tweens::forObject(const SceneObject& object, std::string_view id, bool anyId, F&& f) {
  uint32_t key = 0;
  if (!anyId) {
    key = lookupId(id);
    if (key == 0) return 0;
  }
  const HandleId o = object.handle();
  int count = 0;
  for (uint32_t i = 0; i < hot_.size(); ++i) {
    if (!(hot_[i].flags & kUsed) || !(cold_[i].objectId == o) || (!anyId && cold_[i].idKey != key)) continue;
    if (!HandleTable::alive(hot_[i].targetId)) {
      release(i);
      continue;
    }
    f(i);
    ++count;
  }
  return count;
}

int Tweens::restartById(const SceneObject& object, std::string_view id) {
  return forObject(object, id, false, [&](uint32_t i) { restartSlot(i, true); });
}

int Tweens::playById(const SceneObject& object, std::string_view id) {
  return forObject(object, id, false, [&](uint32_t i) {
    if (!(hot_[i].flags & kComplete)) hot_[i].flags |= kPlaying;
  });
}

int Tweens::pauseAll(const SceneObject& object, std::string_view id) {
  return forObject(object, id, id.empty(), [&](uint32_t i) { hot_[i].flags &= ~kPlaying; });
}

int Tweens::killAll(const SceneObject& object) {
  return forObject(object, {}, true, [&](uint32_t i) { release(i); });
}

// ---------------------------------------------------------------- Tweens: frame

void Tweens::beginFrame() {
  for (const Ref<CameraShake>& r : cameraShakes_)
    if (CameraShake* s = r.get()) s->removeOffset();
}

void Tweens::afterUpdate() { advance(engine_.time().deltaTime()); }

void Tweens::visibility() {
  const float dt = engine_.time().deltaTime();
  std::erase_if(cameraShakes_, [](const Ref<CameraShake>& r) { return !r; });
  for (size_t i = 0; i < cameraShakes_.size(); ++i)
    if (CameraShake* s = cameraShakes_[i].get()) s->applyOffset(dt);
}

void Tweens::addCameraShake(CameraShake* shake) {
  for (const Ref<CameraShake>& r : cameraShakes_)
    if (r.get() == shake) return;
  cameraShakes_.emplace_back(shake);
}

void Tweens::removeCameraShake(CameraShake* shake) {
  std::erase_if(cameraShakes_, [&](const Ref<CameraShake>& r) { return !r || r.get() == shake; });
}

}  // namespace engine
