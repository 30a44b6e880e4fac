/*
 * Runs the frame loop and owns the life of scene objects and components, from adoption through
 * activation, start and per-frame steps to destruction. New objects arrive staged from the scene
 * source, are linked into the current scene by adopt() and only then woken. Components sit in a
 * main list and in three per-step lists with live bits, which runStep() walks. Removal leaves null
 * holes that are closed later, so passes in progress keep valid indices. Destruction and scene
 * changes asked for during a frame are queued and carried out at its end.
 */
#include "platform/scene/engine.h"

#include <algorithm>
#include <cctype>

#include "platform/log/log.h"
#include "platform/scene/registration.h"

namespace engine {
namespace {
Engine* g_current = nullptr;

// Pre-order list of an object and its descendants.
void collectTree(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (SceneObject* c : o.transform().children()) collectTree(*c, out);
}
}  // namespace

// Accepts 1 to 64 letters, digits, '_' or '-', not starting with '-'. Dots and slashes fail, so an
// accepted name can't carry a path. Scene and template names both pass through here before they
// reach the scene source.
bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    // std::isalnum is undefined for negative values, which a plain char may hold for bytes above
    // 127.
    unsigned char c = static_cast<unsigned char>(ch);
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

// A null clock gives fixed steps of 1/60 s. An empty scene is made at once, so scene_ can be
// dereferenced before the first load.
Engine::Engine(std::unique_ptr<FrameClock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<FixedClock>(1.0 / 60.0)),
      timers_(time_),
      routines_(time_),
      scene_(std::make_unique<Scene>(*this, "Empty")) {
  g_current = this;
}

// shutdown() comes first because its onDisable() and onDestroy() calls may still use timers,
// routines, systems and services. Owned objects then go last to first, so a later one is destroyed
// before those it may depend on.
Engine::~Engine() {
  shutdown();
  routines_.clear();
  timers_.clear();
  scene_.reset();
  systems_.clear();
  services_.clear();
  while (!owned_.empty()) owned_.pop_back();
  if (g_current == this) g_current = nullptr;
}

Engine* Engine::current() { return g_current; }
void Engine::makeCurrent(Engine* engine) { g_current = engine; }

// ---------------------------------------------------------------- lifecycle

void Engine::registerComponent(Component& c) {
  // The component remembers its index in the main list and its slot in each step list, so it can
  // be removed without a search.
  c.engineIndex_ = components_.size();
  components_.push_back(&c);
  for (int k = 0; k < 3; ++k) {
    const size_t slot = stepUsers_[k].size();
    c.stepSlots_[k] = static_cast<uint32_t>(slot);
    stepUsers_[k].push_back(&c);
    // One word holds the live bits of 64 slots, so a new word is needed at slots 0, 64, 128 and so
    // on. It must exist before refreshStepBits() sets a bit in it.
    if (slot % 64 == 0) stepLive_[k].push_back(0);
  }
  refreshStepBits(c);
}

// Recomputes whether a component takes part in each step: it must be running, started and not
// paused for that step. Call it after changing any of these, since runStep() looks at the bits and
// not at the flags.
void Engine::refreshStepBits(Component& c) {
  // The Component step bit of each per-step list.
  constexpr uint8_t kStepBit[3] = {Component::kFixedUpdateStep, Component::kUpdateStep, Component::kLateUpdateStep};
  // Lists 0, 1 and 2 are fixedUpdate, update and lateUpdate; the K arguments in frame() must
  // follow the same order.
  for (int k = 0; k < 3; ++k) {
    const uint32_t slot = c.stepSlots_[k];
    // A component dropped from a list keeps its old slot number, which may now be past the end or
    // belong to another component. Without this check it would change that one's bit.
    if (slot >= stepUsers_[k].size() || stepUsers_[k][slot] != &c) continue;
    setStepBit(k, slot, c.running_ && c.started_ && !(c.pausedSteps_ & kStepBit[k]));
  }
}

void Engine::componentAttached(Component& c) {
  registerComponent(c);
  activateComponent(c);
}

// Brings a component as far into its life as its object allows: awake() once, then onEnable(),
// then a place in the start queue. Calling it again on a running component does nothing, so
// several paths may call it for the same one.
void Engine::activateComponent(Component& c) {
  SceneObject& o = *c.owner_;
  if (!o.activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  // Activity is checked again because awake() may have deactivated the object or disabled the
  // component.
  if (c.enabled_ && !c.running_ && o.activeInHierarchy()) {
    // Set before onEnable(), so a nested call for this component finds it running and doesn't
    // enable it twice.
    c.running_ = true;
    if (c.hearsVisibility_) ++visibilityListeners_;
    refreshStepBits(c);
    c.onEnable();
    // onEnable() may have disabled the component again, in which case it is not queued.
    // startQueued_ keeps one that is toggled repeatedly from being queued more than once.
    if (!c.started_ && !c.startQueued_ && c.running_) {
      c.startQueued_ = true;
      pendingStart_.push_back(&c);
    }
  }
}

void Engine::deactivateComponent(Component& c) {
  if (!c.running_) return;
  // Cleared before onDisable(), so a nested deactivation returns early and the visibility count
  // drops only once.
  c.running_ = false;
  if (c.hearsVisibility_) --visibilityListeners_;
  refreshStepBits(c);
  c.onDisable();
}

// Index loops below: callbacks may add components to the object.
void Engine::deactivateComponents(SceneObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) deactivateComponent(*o.components_[i]);
}

void Engine::destroyComponents(SceneObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // A component that never awoke, because its object was never active, gets no onDestroy().
    if (c.awoken_) c.onDestroy();
    routines_.stopAll(&c);
  }
}

void Engine::unregisterComponent(Component& c) {
  // The entry is emptied rather than erased, since erasing would shift the components behind it
  // while a loop may be walking the list.
  if (c.engineIndex_ < components_.size() && components_[c.engineIndex_] == &c) components_[c.engineIndex_] = nullptr;
  componentsHaveHoles_ = true;  // compactComponents() closes the gap
  for (int k = 0; k < 3; ++k) {
    auto& users = stepUsers_[k];
    if (c.stepSlots_[k] < users.size() && users[c.stepSlots_[k]] == &c) {
      users[c.stepSlots_[k]] = nullptr;
      setStepBit(k, c.stepSlots_[k], false);
      stepHoles_[k] = true;  // the step's next pass closes the gap
    }
  }
}

// Wakes or stops an object's components, then goes down the tree. On deactivation routines are
// stopped too, even for components that were not running.
void Engine::activateTree(SceneObject& o, bool active) {
  // Index loops: callbacks may add components or children.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (active) activateComponent(c);
    else {
      deactivateComponent(c);
      routines_.stopAll(&c);
    }
  }
  // A copy, because callbacks may add or reparent children during the loop. A child whose own
  // active flag is off is skipped with everything below it: its subtree was inactive before and
  // stays so.
  std::vector<SceneObject*> children = o.transform().children();
  for (SceneObject* child : children)
    if (child->activeSelf_) activateTree(*child, active);
}

void Engine::activeChanged(SceneObject& object, bool nowActive) {
  // The scene is told before the callbacks run.
  if (object.scene_) object.scene_->structureChanged();
  activateTree(object, nowActive);
}

void Engine::componentEnabledChanged(Component& c) {
  if (c.enabled_) activateComponent(c);
  else deactivateComponent(c);
}

// Logs the services a component's type declares as needed but the scene lacks. It runs just before
// start(), when the objects loaded with the component have been adopted.
void Engine::warnMissingServices(Component& c) {
  const TypeInfo* info = ComponentRegistry::global().typeOf(c);
  if (!info || info->needs.empty()) return;
  for (const ServiceNeed& need : info->needs) {
    if (need.present(*scene_)) continue;
    // One warning per component type and missing service in a scene: a pool of shapes
    // would otherwise repeat it for every shape.
    if (!warnedNeeds_.insert(info->name + "\n" + need.typeName()).second) continue;
    Log::warning(info->name + " on '" + c.gameObject().name() + "': scene '" + scene_->name() + "' has no " +
                 need.typeName() + ", which it needs");
  }
}

void Engine::runPendingStarts() {
  // The list is taken out first, so a component enabled by some start() goes into the fresh list
  // and starts next frame. The references turn null for components destroyed while they waited.
  std::vector<Ref<Component>> list = std::move(pendingStart_);
  pendingStart_.clear();
  for (Ref<Component>& r : list) {
    Component* c = r.get();
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->running_) continue;  // a disabled one is queued again on enable
    // Set before start() together with the live bits, so the component gets its first steps in
    // this same frame.
    c->started_ = true;
    refreshStepBits(*c);
    warnMissingServices(*c);
    c->start();
  }
}

// Moves staged objects into the current scene in three passes: link all, register all components,
// then wake. The order lets an awake() find every object of the batch. Returns the first staged
// object, or nullptr for an empty batch.
SceneObject* Engine::adopt(StagedObjects staged) {
  if (staged.objects.empty()) return nullptr;
  Scene& s = *scene_;
  std::vector<SceneObject*> added;
  added.reserve(staged.objects.size());
  for (auto& up : staged.objects) {
    SceneObject* o = up.get();
    o->scene_ = &s;
    // An object with a parent is reached through it; only parentless ones are listed as roots.
    if (!o->transform().parent()) s.roots_.push_back(o);
    s.objects_.push_back(std::move(up));
    added.push_back(o);
  }
  for (SceneObject* o : added)
    for (auto& c : o->components_) registerComponent(*c);
  s.objectsAppended();
  // Every object exists now; wake the active ones in creation order.
  for (SceneObject* o : added) {
    // Checked at its turn, since an earlier awake() may have changed which objects are active.
    if (!o->activeInHierarchy()) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) activateComponent(*o->components_[i]);
  }
  return added.front();
}

SceneObject* Engine::instantiate(std::string_view templateName, SceneObject* parent) {
  return instantiateAt(templateName, parent, nullptr);
}

SceneObject* Engine::instantiate(std::string_view templateName, const Pose& pose, SceneObject* parent) {
  return instantiateAt(templateName, parent, &pose);
}

SceneObject* Engine::instantiateAt(std::string_view templateName, SceneObject* parent, const Pose* pose) {
  // A copy that makes another copy of itself (at once in awake(), or more of them every frame)
  // would grow without end: copies made inside copies nest at most kMaxCopyNesting deep, and at
  // most kMaxCopiesPerFrame are made in one frame.
  if (copyFrame_ != time_.frameCount()) {
    // Refused copies are counted too, so a count above the cap means the last counted frame
    // refused some. With a cap of N, the call after N copies is refused and brings the count to N
    // + 1, which keeps further logging off.
    if (copiesThisFrame_ <= kMaxCopiesPerFrame) copyCapLogged_ = false;  // a frame under the cap ends a run of refusals
    copyFrame_ = time_.frameCount();
    copiesThisFrame_ = 0;
  }
  if (copyNesting_ >= kMaxCopyNesting || copiesThisFrame_ >= kMaxCopiesPerFrame) {
    ++copiesThisFrame_;
    if (!copyCapLogged_)
      Log::error("template '" + std::string(templateName) + "' not instantiated: " +
                 (copyNesting_ >= kMaxCopyNesting
                      ? "copies made while making a copy nest deeper than " + std::to_string(kMaxCopyNesting)
                      : "more than " + std::to_string(kMaxCopiesPerFrame) + " copies in one frame") +
                 " (does a template make copies of itself?); further refusals are not logged");
    copyCapLogged_ = true;
    return nullptr;
  }
  ++copiesThisFrame_;
  // Lowers the depth again on every return below. It lives through adopt(), so copies made in the
  // new objects' awake() count as nested.
  struct Nest {
    int& depth;
    explicit Nest(int& d) : depth(++d) {}
    ~Nest() { --depth; }
  } nest(copyNesting_);
  std::string error;
  StagedObjects staged;
  if (!source_) error = "no scene source to build template '" + std::string(templateName) + "'";
  else if (!isPlainName(templateName)) error = "template name '" + std::string(templateName) + "' is not a plain name";
  else source_->buildTemplate(templateName, staged, error);
  if (staged.objects.empty()) {
    Log::error(error.empty() ? "template '" + std::string(templateName) + "' is empty" : error);
    return nullptr;
  }
  // Any system may refuse the copy. Nothing has been linked yet, so returning simply frees the
  // staged objects.
  for (EngineSystem* s : systems_)
    if (!s->admitCopy(staged, templateName, error)) {
      // A template copied every frame would say so every frame: once per scene is enough.
      if (!copyRefusalLogged_) Log::error(error + "; further refusals in this scene are not logged");
      copyRefusalLogged_ = true;
      return nullptr;
    }
  if (parent) {
    // Link under the parent before adoption so that activation follows the parent.
    SceneObject* root = staged.root();
    root->transform().parent_ = parent;
    parent->transform().children_.push_back(root);
  }
  // Set after linking, so the transform already knows its parent, and before adoption, so awake()
  // sees the final pose.
  if (pose) {
    Transform& t = staged.root()->transform();
    t.setPosition(pose->position);
    t.setRotation(pose->rotation);
  }
  return adopt(std::move(staged));
}

// A delayed request waits on a timer and does nothing if the object is gone by then. Otherwise the
// object is queued and stays alive until processDestroyQueue() at the end of the frame.
void Engine::destroy(SceneObject& object, double delay) {
  if (delay > 0) {
    Ref<SceneObject> ref(&object);
    timers_.after(delay, [this, ref] {
      if (SceneObject* o = ref.get()) destroy(*o);
    });
    return;
  }
  // A second request for the same object is dropped, so it is queued once.
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  destroyQueue_.push_back(Ref<Object>(&object));
}

void Engine::destroy(Component& component, double delay) {
  if (delay > 0) {
    Ref<Component> ref(&component);
    timers_.after(delay, [this, ref] {
      if (Component* c = ref.get()) destroy(*c);
    });
    return;
  }
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  destroyQueue_.push_back(Ref<Object>(&component));
}

void Engine::keepAcrossLoads(SceneObject& object) {
  // The keep flag is looked for on root objects only, so the object must become a root to survive.
  if (object.transform().parent()) object.transform().setParent(nullptr, true);
  object.keepAcrossLoads_ = true;
}

// Destroys an object with its descendants at once. All onDisable() calls come before the first
// onDestroy(), so no component of the tree is still running when another is destroyed.
void Engine::destroyNow(SceneObject& object) {
  std::vector<SceneObject*> tree;
  collectTree(object, tree);
  // onDestroy() may free objects of the tree; the references let the loop skip those.
  std::vector<Ref<SceneObject>> refs(tree.begin(), tree.end());
  // Marks the whole tree, so destroy() calls made by the callbacks on any part of it are ignored.
  for (SceneObject* o : tree) o->destroyRequested_ = true;
  for (SceneObject* o : tree) deactivateComponents(*o);
  for (auto& r : refs)
    if (SceneObject* o = r.get()) destroyComponents(*o);
  // Detach the root of the tree from its parent (or the scene's roots), then free the tree.
  Transform& t = object.transform();
  // Unlinked before the objects are freed, or the parent or the scene's roots would keep a
  // dangling pointer.
  if (auto* list = t.siblingList()) std::erase(*list, &object);
  t.parent_ = nullptr;
  for (SceneObject* o : tree)
    for (auto& c : o->components_) unregisterComponent(*c);
  if (Scene* s = object.scene_) {
    s->structureChanged();
    std::erase_if(s->objects_, [&](const std::unique_ptr<SceneObject>& p) {
      return std::find(tree.begin(), tree.end(), p.get()) != tree.end();
    });
  }
}

void Engine::destroyNow(Component& c) {
  deactivateComponent(c);
  Ref<Component> ref(&c);
  if (c.awoken_) c.onDestroy();
  // onDestroy() may have led to the component being freed already; nothing of it may be touched
  // then.
  if (!ref) return;
  routines_.stopAll(&c);
  unregisterComponent(c);
  SceneObject& o = *c.owner_;
  if (o.scene_) o.scene_->structureChanged();
  std::erase_if(o.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void Engine::processDestroyQueue() {
  // Callbacks may ask for more destruction, so batches are taken until none is left. If an object
  // and then its component are queued, freeing the object empties the component's reference and it
  // is skipped.
  while (!destroyQueue_.empty()) {
    std::vector<Ref<Object>> queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (Ref<Object>& r : queue) {
      Object* o = r.get();
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o)) destroyNow(*so);
      else if (auto* c = dynamic_cast<Component*>(o)) destroyNow(*c);
    }
  }
  compactComponents();
}

void Engine::compactComponents() {
  if (!componentsHaveHoles_) return;
  componentsHaveHoles_ = false;
  std::erase(components_, nullptr);
  // Indices are rewritten after closing the gaps, as unregisterComponent() finds entries by them.
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->engineIndex_ = i;
}

// ---------------------------------------------------------------- scenes

void Engine::unloadScene() {
  // Ends the life of the objects that don't survive, without freeing them: the caller does that by
  // replacing scene_. Systems are told first, while the old objects are still whole.
  scene_->unloading_ = true;
  for (EngineSystem* s : systems_) s->sceneUnloading(*scene_);
  Scene& old = *scene_;
  // Flagged roots survive with all their descendants; the flag is not needed on the children.
  std::vector<SceneObject*> survivors;
  for (SceneObject* r : old.roots_)
    if (r->keepAcrossLoads_) collectTree(*r, survivors);
  auto survives = [&](SceneObject* o) { return std::find(survivors.begin(), survivors.end(), o) != survivors.end(); };

  std::vector<Ref<SceneObject>> victims;
  for (auto& o : old.objects_)
    if (!survives(o.get())) victims.emplace_back(o.get());
  // As in destroyNow(), everything is disabled before anything is destroyed.
  for (auto& r : victims)
    if (SceneObject* o = r.get()) deactivateComponents(*o);
  for (auto& r : victims) {
    SceneObject* o = r.get();
    if (!o) continue;
    o->destroyRequested_ = true;
    destroyComponents(*o);
  }
  // Over the objects again, not the victims: callbacks above may have made new ones.
  for (auto& o : old.objects_)
    if (!survives(o.get()))
      for (auto& c : o->components_) unregisterComponent(*c);
  compactComponents();
}

// Swaps the current scene for a newly built one. Building and the systems' approval come before
// the unload, so a failure up to there leaves the current scene running and puts the reason in
// error.
bool Engine::replaceScene(std::string_view name, std::string& error) {
  if (!isPlainName(name)) {
    error = "scene name '" + std::string(name) + "' is not a plain name";
    return false;
  }
  if (!source_) {
    error = "no scene source to load scene '" + std::string(name) + "'";
    return false;
  }
  StagedObjects staged;
  if (!source_->buildScene(name, staged, error)) return false;
  for (EngineSystem* s : systems_)
    if (!s->admitScene(staged, name, error)) return false;

  unloadScene();
  auto next = std::make_unique<Scene>(*this, std::string(name));
  // Survivors move over in their order; everything else dies with the old scene.
  std::vector<std::unique_ptr<SceneObject>> keep;
  // An object survives when the top of its parent chain is flagged. Moving it out leaves a null
  // entry, which is erased below.
  for (auto& o : scene_->objects_) {
    bool survivor = false;
    for (const SceneObject* p = o.get(); p; p = p->transform().parent())
      if (p->keepAcrossLoads_ && !p->transform().parent()) survivor = true;
    if (survivor) keep.push_back(std::move(o));
  }
  std::erase(scene_->objects_, nullptr);
  std::vector<SceneObject*> keptRoots;
  for (SceneObject* r : scene_->roots_)
    if (r->keepAcrossLoads_) keptRoots.push_back(r);
  for (SceneObject* r : keptRoots) std::erase(scene_->roots_, r);
  for (auto& o : keep) {
    // Repointed before the old scene is freed, or survivors would refer to a dead scene.
    o->scene_ = next.get();
    next->objects_.push_back(std::move(o));
  }
  next->roots_ = keptRoots;
  scene_ = std::move(next);  // frees the old scene's objects
  warnedNeeds_.clear();
  copyRefusalLogged_ = false;

  // Must follow the swap, because adopt() adds to whatever scene_ is. Survivors therefore come
  // before the new objects in the lists, and systems hear of the load after the new objects have
  // awoken.
  adopt(std::move(staged));
  loadedScenes_.emplace_back(name);
  for (EngineSystem* s : systems_) s->sceneLoaded(*scene_);
  return true;
}

// Only notes the name; the change happens at the end of a frame. A later call replaces an earlier
// one, and true means the name is well formed, not that the scene exists.
bool Engine::loadScene(std::string_view name) {
  if (!isPlainName(name)) {
    Log::error("Refused to load scene '" + std::string(name) + "': not a plain scene name");
    return false;
  }
  pendingScene_ = std::string(name);
  return true;
}

bool Engine::loadSceneNow(std::string_view name, std::string* error) {
  std::string e;
  // Replacing the scene frees its objects, among them possibly the one whose callback is running.
  if (inFrame_) e = "a scene can't be replaced now during a frame; loadScene() replaces it at the frame's end";
  bool ok = e.empty() && replaceScene(name, e);
  if (!ok && inFrame_) Log::error("Scene '" + std::string(name) + "' was not loaded: " + e);
  if (!ok && error) *error = e;
  return ok;
}

// ---------------------------------------------------------------- frame

// One per-frame step over the components registered when it begins (ones made during it wait
// for the next step), in creation order, skipping those not running, not yet started or paused
// for the step: the live bits say which, so the others are not even read. A component whose
// class does not override the step is called once (the base version marks it unused) and
// leaves the step's list; the list is closed up after the pass.
template <void (Component::*Step)(), uint8_t Bit, int K>
void Engine::runStep() {
  std::vector<Component*>& users = stepUsers_[K];
  const std::vector<uint64_t>& live = stepLive_[K];
  const size_t n = users.size();
  for (size_t w = 0; w * 64 < n; ++w) {
    // Slots from n on were taken during the pass.
    const uint64_t inPass = n - w * 64 >= 64 ? ~uint64_t(0) : (uint64_t(1) << (n - w * 64)) - 1;
    for (uint64_t bits = live[w] & inPass; bits != 0;) {
      // The lowest set bit comes first, which keeps creation order: bit 5 of word 1 is slot 69.
      const unsigned b = static_cast<unsigned>(__builtin_ctzll(bits));
      const size_t i = w * 64 + b;
      Component* c = users[i];
      (c->*Step)();
      // Read again: the call may have destroyed the component (which empties its slot).
      if (users[i] == c && (c->unusedSteps_ & Bit)) {
        // Emptied here and closed up after the pass, so the slots still to come don't shift.
        users[i] = nullptr;
        setStepBit(K, i, false);
        stepHoles_[K] = true;
      }
      // And the bits of the later slots: the call may have enabled, disabled or resumed them.
      bits = b == 63 ? 0 : live[w] & inPass & (~uint64_t(0) << (b + 1));
    }
  }
  if (!stepHoles_[K]) return;
  stepHoles_[K] = false;
  // Packs the remaining components to the front in their order and gives them their new slots. The
  // write position never passes the read position, so none is overwritten unread.
  size_t w = 0;
  for (Component* c : users) {
    if (!c) continue;
    c->stepSlots_[K] = static_cast<uint32_t>(w);
    users[w++] = c;
  }
  users.resize(w);
  std::vector<uint64_t>& bits = stepLive_[K];
  // Rounded up to whole words: 64 components need 1 and 65 need 2. This agrees with
  // registerComponent(), which adds a word at each multiple of 64.
  bits.assign((w + 63) / 64, 0);
  for (size_t i = 0; i < w; ++i) {
    const Component& c = *users[i];
    if (c.running_ && c.started_ && !(c.pausedSteps_ & Bit)) bits[i / 64] |= uint64_t(1) << (i % 64);
  }
}

// Runs one frame in a fixed order: input and clock, pending starts, physics steps, update, timers
// and routines, lateUpdate, visibility, drawing, destruction, scene change. With draw false only
// the render calls are left out.
void Engine::frame(bool draw) {
  inFrame_ = true;
  frameDrawn_ = draw;
  for (EngineSystem* s : systems_) s->beginFrame();
  time_.beginFrame(clock_->nextFrameSeconds());
  runPendingStarts();

  fixedAccumulator_ += time_.deltaTime();
  const double step = time_.fixedDeltaTime();
  // Takes as many fixed steps as the gathered time covers and carries the rest over. With a step
  // of 0.02 s and frames of 1/60 s, the first frame has none and the next five have one each. The
  // small tolerance keeps rounding from delaying a step that is due.
  while (fixedAccumulator_ + 1e-7 >= step) {
    fixedAccumulator_ -= step;
    runStep<&Component::fixedUpdate, Component::kFixedUpdateStep, 0>();
    for (EngineSystem* s : systems_) s->fixedStep(static_cast<float>(step));
  }
  // The tolerance can leave a tiny negative rest, which is dropped.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  runStep<&Component::update, Component::kUpdateStep, 1>();
  timers_.runDue();
  routines_.runDue();
  for (EngineSystem* s : systems_) s->afterUpdate();
  runStep<&Component::lateUpdate, Component::kLateUpdateStep, 2>();
  for (EngineSystem* s : systems_) s->visibility();
  if (draw) {
    for (EngineSystem* s : systems_) s->render();
    for (EngineSystem* s : systems_) s->postRender();
  }
  // Before the destroy queue, so end-of-frame routines still run for components about to be
  // destroyed.
  routines_.runEndOfFrame();
  processDestroyQueue();
  inFrame_ = false;
  frameDrawn_ = false;

  if (!pendingScene_.empty()) {
    // Taken out first, so a loadScene() call from the new scene's awake() is kept for the end of
    // the next frame.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    std::string error;
    if (!replaceScene(name, error)) Log::error("Scene '" + name + "' was not loaded: " + error);
  }
}

void Engine::notifyApplicationQuit() {
  if (quitNotified_) return;
  quitNotified_ = true;
  // An index loop, as callbacks may add components; the null test skips entries of removed ones.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->awoken_) c->onApplicationQuit();
  }
}

// Ends the program's objects once; later calls, such as the destructor's, do nothing. Quit
// callbacks run while the scene is still complete.
void Engine::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  notifyApplicationQuit();
  // With the flags cleared, unloadScene() treats every object as one to destroy.
  for (auto& o : scene_->objects_) o->keepAcrossLoads_ = false;
  unloadScene();
  // Frees the old scene's objects and leaves scene_ pointing at a valid, empty scene.
  scene_ = std::make_unique<Scene>(*this, "Empty");
}

}  // namespace engine
