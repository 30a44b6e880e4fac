#pragma once
/// @file
/// The Engine: owns the current scene, the clock, the timers and routines, and the systems, and
/// runs frames in this order:
///
///   input and UI pointer dispatch → game clock advances → pending start()s → fixed steps (each:
///   fixedUpdate()s, physics step, trigger and contact calls) → update()s → due delayed calls,
///   repeating calls and routines → tweens → lateUpdate()s → visibility, render → end-of-frame
///   routines → destruction of objects marked this frame → a requested scene load.
///
/// Order among components of one step is their creation order, so runs repeat exactly. One
/// Engine exists at a time (Engine::current()); it is not thread-safe.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/scene/scene_source.h"
#include "platform/scene/system.h"
#include "platform/scene/type_slot.h"
#include "platform/time/clock.h"
#include "platform/time/game_time.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/timers.h"

namespace engine {

class Engine {
 public:
  /// Makes the engine with its clock (a FixedClock of 1/60 s when none is given) and an empty
  /// scene named "Empty".
  explicit Engine(std::unique_ptr<FrameClock> clock = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine that exists now, or nullptr.
  static Engine* current();
  /// Makes `engine` (or none) the current one. Only for running a second engine between the
  /// frames of another (GuestScope), which switches back after each of its slices.
  static void makeCurrent(Engine* engine);

  // --- Scene ---
  Scene& scene() { return *scene_; }
  const std::string& activeSceneName() const { return scene_->name(); }
  void setSceneSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
  SceneSource* sceneSource() const { return source_.get(); }

  /// Requests scene `name` in place of the current one at the end of this frame. A name that is
  /// not a plain name is refused with a log line (returns false). If building the scene fails
  /// at the end of the frame, the error is logged and the current scene stays.
  bool loadScene(std::string_view name);
  /// Replaces the current scene now (outside a frame: at start-up or in tests). Returns false
  /// with `error` set if the scene can't be built or a system refuses it (the physics world's
  /// collider budget); the current scene then stays as it was.
  /// Called during a frame (from a component, timer or system) it is refused the same way,
  /// since the frame is still walking the current scene's components: use loadScene there.
  bool loadSceneNow(std::string_view name, std::string* error = nullptr);
  /// Names of every scene loaded so far, in order.
  const std::vector<std::string>& loadedScenes() const { return loadedScenes_; }

  /// Creates a copy of object template `name` in the current scene (under `parent` if given),
  /// awake and enabled when active. Returns nullptr, with a log line, if it can't be built,
  /// or when copies made from inside the awake() of copies nest deeper than kMaxCopyNesting,
  /// or more than kMaxCopiesPerFrame were made this frame (a template that copies itself), or
  /// when a system refuses the copy (the physics world's collider budget; logged once a scene).
  static constexpr int kMaxCopyNesting = 32;
  static constexpr int kMaxCopiesPerFrame = 2000;
  SceneObject* instantiate(std::string_view templateName, SceneObject* parent = nullptr);
  /// World position and rotation for a copy's root.
  struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  /// The same, with the copy's root placed at `pose` before it wakes, so whatever it does on
  /// waking or enabling (a particle burst, a body joining the physics world) happens there.
  SceneObject* instantiate(std::string_view templateName, const Pose& pose, SceneObject* parent = nullptr);
  /// Adds built objects to the current scene and runs awake()/onEnable() on the active ones.
  /// Returns the first object.
  SceneObject* adopt(StagedObjects staged);

  /// Marks an object (with its children) for destruction at the end of this frame, or after
  /// `delay` seconds of game clock.
  void destroy(SceneObject& object, double delay = 0);
  /// Marks one component for destruction at the end of this frame (or after `delay`).
  void destroy(Component& component, double delay = 0);
  /// Keeps a root object alive across scene loads (a child is made a root first).
  void keepAcrossLoads(SceneObject& object);

  // --- Time ---
  GameTime& time() { return time_; }
  const GameTime& time() const { return time_; }
  Timers& timers() { return timers_; }
  RoutineScheduler& routines() { return routines_; }
  FrameClock& clock() { return *clock_; }
  /// The millisecond tick counter of the clock.
  uint32_t tickMs() const { return clock_->tickMs(); }

  // --- Frames ---
  /// Runs one frame. `draw` asks the systems to render this frame.
  void frame(bool draw = false);
  /// Whether the frame being run was asked to be drawn (frame(true)).
  bool frameDrawn() const { return frameDrawn_; }
  /// Running components that asked for visibility calls in every frame
  /// (Component::listenToVisibility()).
  int visibilityListeners() const { return visibilityListeners_; }
  /// Asks for the program to end after this frame.
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  /// onApplicationQuit() on every awoken component, once per run (later calls do nothing). The
  /// program calls it before taking its run report, so the report shows what quitting wrote;
  /// shutdown() calls it when it has not run yet.
  void notifyApplicationQuit();
  /// Ends the run: notifyApplicationQuit(), then the scene is unloaded. Called once by the
  /// program (also by the destructor if not yet done).
  void shutdown();

  // --- Systems and services ---
  /// Adds a system (frame hooks run in the order systems were added) or a plain service. The
  /// engine owns it; get<T>() finds it by its exact type.
  template <class T> T& add(std::unique_ptr<T> service) {
    T& ref = *service;
    if constexpr (std::is_base_of_v<EngineSystem, T>) systems_.push_back(&ref);
    const size_t slot = typeSlot<T>();
    if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
    services_[slot] = &ref;
    owned_.push_back(std::shared_ptr<void>(std::move(service)));
    return ref;
  }
  template <class T, class... A> T& emplace(A&&... args) { return add(std::make_unique<T>(std::forward<A>(args)...)); }
  template <class T> T* get() const {
    const size_t slot = typeSlot<T>();
    return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
  }

  // --- Used by SceneObject and Component; not for game code. ---
  void componentAttached(Component& c);
  void activeChanged(SceneObject& object, bool nowActive);
  void componentEnabledChanged(Component& c);
  void componentPausedChanged(Component& c) { refreshStepBits(c); }
  void visibilityListenerChanged(bool on) { visibilityListeners_ += on ? 1 : -1; }

 private:
  void registerComponent(Component& c);
  void activateComponent(Component& c);
  void activateTree(SceneObject& o, bool active);
  void deactivateComponent(Component& c);
  void deactivateComponents(SceneObject& o);
  // onDestroy() on each awoken component of `o`, and its routines stopped.
  void destroyComponents(SceneObject& o);
  // Takes a component out of the per-frame list.
  void unregisterComponent(Component& c);
  template <void (Component::*Step)(), uint8_t Bit, int K> void runStep();
  // Sets the component's bits in stepLive_ from its state.
  void refreshStepBits(Component& c);
  void setStepBit(int k, size_t slot, bool on) {
    uint64_t& word = stepLive_[k][slot / 64];
    const uint64_t bit = uint64_t(1) << (slot % 64);
    word = on ? word | bit : word & ~bit;
  }
  void runPendingStarts();
  // Warns once per scene for each service the component's registration needs and the scene lacks.
  void warnMissingServices(Component& c);
  void processDestroyQueue();
  void destroyNow(SceneObject& object);
  void destroyNow(Component& component);
  void unloadScene();
  SceneObject* instantiateAt(std::string_view templateName, SceneObject* parent, const Pose* pose);
  bool replaceScene(std::string_view name, std::string& error);
  void compactComponents();

  std::unique_ptr<FrameClock> clock_;
  GameTime time_;
  Timers timers_;
  RoutineScheduler routines_;
  std::unique_ptr<Scene> scene_;
  std::shared_ptr<SceneSource> source_;
  std::vector<std::string> loadedScenes_;
  std::string pendingScene_;

  std::vector<Component*> components_;  // creation order; nullptr where destroyed
  bool componentsHaveHoles_ = false;
  // Per step (fixedUpdate, update, lateUpdate): the components that may use it, in creation
  // order; nullptr where destroyed or found not to override it. Closed up after the step's pass,
  // so that a frame walks only the components that do something in each step.
  std::vector<Component*> stepUsers_[3];
  // Per step, a bit for each slot of stepUsers_: set while the component there is running,
  // started and not paused for the step, so that a pass skips the others (inactive windows of
  // the user interface, sleeping effects) without reading them.
  std::vector<uint64_t> stepLive_[3];
  bool stepHoles_[3] = {false, false, false};
  std::vector<Ref<Component>> pendingStart_;
  std::set<std::string> warnedNeeds_;  // "Type\nService" already warned about in this scene
  std::vector<Ref<Object>> destroyQueue_;

  std::vector<EngineSystem*> systems_;
  // By service type's slot (typeSlot<T>()): components ask for services every frame, so the
  // lookup is an index, not a hash of the type's name.
  std::vector<void*> services_;
  std::vector<std::shared_ptr<void>> owned_;  // destroyed in reverse order of adding
  double fixedAccumulator_ = 0;
  bool quitRequested_ = false;
  bool shutDown_ = false;
  bool quitNotified_ = false;
  bool inFrame_ = false;  // between the start of frame() and its end-of-frame scene load
  bool frameDrawn_ = false;
  int visibilityListeners_ = 0;
  // Copies made by instantiate(): the current nesting, and the count in frame copyFrame_.
  int copyNesting_ = 0;
  int copiesThisFrame_ = 0;
  std::uint64_t copyFrame_ = 0;
  bool copyCapLogged_ = false;
  bool copyRefusalLogged_ = false;  // a system refused a copy in this scene (logged once)
};

}  // namespace engine
