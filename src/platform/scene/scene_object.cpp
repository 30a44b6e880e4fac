/*
 * Implements the object hierarchy and the way its changes reach the engine. Transforms store only
 * local values and compute world poses on demand by walking up the parent pointers, so moving a
 * parent needs no update of its children. The scene owns all its objects in one flat list, while
 * parents, children and roots are plain pointers into it. Changes of activity, enabling and
 * pausing are reported to the engine only when the effective state changes and the object is in a
 * scene. Component calls that go through engine() therefore need an owner that is already in a
 * scene.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/math/rotation.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace engine {

// ---------------------------------------------------------------- Transform

glm::mat4 Transform::localToWorld() const {
  // Read right to left: a point is scaled, then rotated, then moved, and only then taken through
  // the parent's matrix.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->transform().localToWorld() * local : local;
}

glm::vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return glm::vec3(parent_->transform().localToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const glm::vec3& world) {
  changed();
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  // Undoes the parent's whole matrix. Under an unrotated parent at x = 10 with scale 2, world x =
  // 14 is stored as local x = 2.
  localPosition_ = glm::vec3(glm::inverse(parent_->transform().localToWorld()) * glm::vec4(world, 1.0f));
}

glm::quat Transform::rotation() const {
  return parent_ ? parent_->transform().rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const glm::quat& world) {
  changed();
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->transform().rotation()) * world : world);
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate when a rotated
// object sits under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
  return parent_ ? parent_->transform().lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

// Starts at the parent, so an object is not a child of itself.
bool Transform::isChildOf(const SceneObject* ancestor) const {
  for (SceneObject* p = parent_; p; p = p->transform().parent_)
    if (p == ancestor) return true;
  return false;
}

bool Transform::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return true;
  // Parenting to itself or to a descendant would close a loop, and every walk up the parent chain
  // would then never end.
  if (parent == &owner_ || (parent && parent->transform().isChildOf(&owner_))) return false;
  Scene* scene = owner_.scene_;
  if (parent && parent->scene_ != scene) return false;

  // The activity and world pose must be read before parent_ changes, as all of them are computed
  // through the parent chain.
  const bool wasActive = owner_.activeInHierarchy();
  const glm::vec3 wp = position();
  const glm::quat wr = rotation();
  const glm::vec3 ws = lossyScale();

  // siblingList() depends on parent_: this call yields the old list, and the one after the
  // assignment yields the new one. The object joins at the end of its new siblings.
  if (auto* list = siblingList()) std::erase(*list, &owner_);
  parent_ = parent;
  changed();  // the world pose now follows another chain
  if (auto* list = siblingList()) list->push_back(&owner_);

  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    glm::vec3 ps = parent_ ? parent_->transform().lossyScale() : glm::vec3(1.0f);
    // World scale 6 under a parent of scale 2 becomes local scale 3. On an axis where the parent's
    // scale is practically zero, the world value is kept to avoid the division.
    for (int i = 0; i < 3; ++i) localScale_[i] = std::abs(ps[i]) > 1e-12f ? ws[i] / ps[i] : ws[i];
  }
  // The object's own flag is untouched, but an inactive ancestor gained or lost can still switch
  // it.
  const bool nowActive = owner_.activeInHierarchy();
  if (scene && wasActive != nowActive) scene->engine().activeChanged(owner_, nowActive);
  return true;
}

// Null only for an object with neither parent nor scene.
std::vector<SceneObject*>* Transform::siblingList() const {
  if (parent_) return &parent_->transform().children_;
  return owner_.scene_ ? &owner_.scene_->roots_ : nullptr;
}

int Transform::siblingIndex() const {
  const std::vector<SceneObject*>* list = siblingList();
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), &owner_);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Transform::setSiblingIndex(int index) {
  std::vector<SceneObject*>* list = siblingList();
  if (!list) return;
  std::erase(*list, &owner_);
  // Clamped after the removal, so the index is the final position. In [A, B, C], moving A to 5
  // clamps to 2 and gives [B, C, A].
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, &owner_);
}

glm::quat Transform::fromEuler(const glm::vec3& deg) {
  const glm::vec3 r = glm::radians(deg);
  // Applied about z, then x, then y.
  return engine::angleAxis(r.y, glm::vec3(0, 1, 0)) * engine::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         engine::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto R = [&](int row, int col) { return m[col][row]; };  // glm is column-major
  float x, y, z;
  // For the y, x, z product built by fromEuler(), this element is minus the sine of x. Rounding
  // may push it just past 1, where asin would give NaN.
  const float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
  x = fmath::asin(sx);
  if (std::abs(sx) < 0.99999f) {
    y = fmath::atan2(R(0, 2), R(2, 2));
    z = fmath::atan2(R(1, 0), R(1, 1));
  } else {
    // With x at 90 degrees either way, y and z turn about the same axis and cannot be told apart.
    // The whole turn goes to y: (90, 30, 10) comes back as (90, 20, 0).
    y = fmath::atan2(-R(2, 0), R(0, 0));
    z = 0;
  }
  auto wrap = [](float radians) {
    float d = std::fmod(glm::degrees(radians), 360.0f);
    if (d < 0) d += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which this brings back to 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

// ---------------------------------------------------------------- SceneObject

namespace {
// Shared by all scenes and incremented before use, so the first object gets 1.
uint64_t nextCreationIndex = 0;
}

SceneObject::SceneObject(std::string name)
    : name_(std::move(name)), transform_(*this), creationIndex_(++nextCreationIndex) {}

SceneObject::~SceneObject() {
  // Components go first so that their handles die before the object's.
  components_.clear();
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->transform_.parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  const bool now = activeInHierarchy();
  // Under an inactive parent the flag changes but the effective state does not, so the engine
  // hears nothing.
  if (scene_ && was != now) scene_->engine().activeChanged(*this, now);
}

Engine* SceneObject::engine() const { return scene_ ? &scene_->engine() : nullptr; }

Component& SceneObject::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  components_.push_back(std::move(component));
  ++attachCount_;
  if (scene_) {
    // Remembered finds are invalidated before the engine is told, so a find made during that call
    // can already see the new component.
    scene_->structureChanged();
    scene_->engine().componentAttached(c);
  }
  return c;
}

// ---------------------------------------------------------------- Component

Scene& Component::scene() const { return *owner_->scene(); }
Engine& Component::engine() const { return owner_->scene()->engine(); }

// Changes are appended until the limit; the next one empties the list and sets the overflow flag,
// and later ones are dropped until watchChanges(). An empty list therefore means no changes only
// while the flag is clear.
void Transform::noteChange() {
  if (changesOverflowed_) return;
  if (changedList_.size() >= kMaxWatchedChanges) {
    changesOverflowed_ = true;
    changedList_.clear();
    return;
  }
  changedList_.emplace_back(&owner_);
}

void Transform::watchChanges() {
  watchStamp_ = latestStamp_;
  changedList_.clear();
  changesOverflowed_ = false;
}

// Only the update bit is touched, so other paused steps keep their state. Pausing twice needs just
// one resume.
void Component::pauseUpdates() {
  if (pausedSteps_ & kUpdateStep) return;
  pausedSteps_ |= kUpdateStep;
  if (owner_ && owner_->scene()) engine().componentPausedChanged(*this);
}

void Component::resumeUpdates() {
  if (!(pausedSteps_ & kUpdateStep)) return;
  pausedSteps_ &= static_cast<uint8_t>(~kUpdateStep);
  if (owner_ && owner_->scene()) engine().componentPausedChanged(*this);
}

void Component::listenToVisibility(bool on) {
  if (hearsVisibility_ == on) return;
  hearsVisibility_ = on;
  // A component that is not running only records the wish.
  if (running_) engine().visibilityListenerChanged(on);
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_ && owner_->scene()) engine().componentEnabledChanged(*this);
}

TimerId Component::callAfter(double seconds, std::function<void()> action) {
  return engine().timers().after(seconds, std::move(action), this);
}

void Component::invokeRepeating(std::string name, double firstDelay, double period, std::function<void()> action) {
  engine().timers().repeating(this, std::move(name), firstDelay, period, std::move(action));
}

void Component::cancelRepeating(std::string_view name) { engine().timers().cancel(this, name); }

RoutineId Component::startRoutine(Routine routine) {
  // Returns 0 when nothing was started. Only the object's activity is tested, not whether this
  // component is enabled.
  if (!owner_ || !owner_->scene() || !owner_->activeInHierarchy()) return 0;
  return engine().routines().start(this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) { engine().routines().stop(id); }
void Component::stopAllRoutines() { engine().routines().stopAll(this); }

// ---------------------------------------------------------------- Scene

Scene::~Scene() {
  // Children before parents is not needed: every object is owned here, flatly.
  roots_.clear();
  // Cleared in the body, so the objects are destroyed while the scene's other members still exist.
  objects_.clear();
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(std::move(name));
  SceneObject& ref = *obj;
  // The scene must be set and the object listed as a root before setParent(), which refuses a
  // parent from another scene and takes the object out of its current sibling list.
  ref.scene_ = this;
  objects_.push_back(std::move(obj));
  roots_.push_back(&ref);
  // An empty object at the end cannot change an earlier find, so the cheaper notice is enough.
  objectsAppended();
  if (parent) ref.transform().setParent(parent, false);
  return ref;
}

SceneObject* Scene::findObject(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->name() == name) return o.get();
  return nullptr;
}

}  // namespace engine
