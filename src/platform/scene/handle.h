#pragma once
/// @file
/// Checked handles: every engine object (scene object or component) owns a slot in one
/// process-wide table. A `Ref<T>` remembers the slot and its generation and reads as empty once
/// the object is destroyed, so stored references never dangle.

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

/// Identifies one live engine object: a slot index and the slot's generation when it was taken.
struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;  ///< 0 means "no object".
  friend bool operator==(HandleId, HandleId) = default;
};

class Object;

/// The table behind every handle. Slots are reused; a generation counter tells reuses apart.
class HandleTable {
 public:
  static HandleId acquire(Object* object);
  static void release(HandleId id);
  static bool alive(HandleId id) {
    const auto& s = slots();
    return id.generation != 0 && id.index < s.size() && s[id.index].generation == id.generation;
  }
  static Object* resolve(HandleId id) { return alive(id) ? slots()[id.index].object : nullptr; }
  /// How many handles have been released so far (objects destroyed), process-wide: while it
  /// stays the same, every handle that was alive is still alive. Meant for loops that would
  /// otherwise check many handles every frame (tweens); it says nothing else.
  static uint64_t releaseCount() { return releaseCount_; }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  // Inline so that alive() compiles to a couple of loads: handles are checked in hot loops.
  static std::vector<Slot>& slots() { return slots_; }
  static uint32_t& freeHead() { return freeHead_; }
  static std::vector<Slot> slots_;
  static uint32_t freeHead_;
  static uint64_t releaseCount_;
};

inline std::vector<HandleTable::Slot> HandleTable::slots_(1);  // slot 0 is never handed out
inline uint32_t HandleTable::freeHead_ = 0;
inline uint64_t HandleTable::releaseCount_ = 0;

/// Base of every engine object that can be referred to by handle. Not copyable or movable:
/// the handle table points at it.
class Object {
 public:
  Object() : handle_(HandleTable::acquire(this)) {}
  virtual ~Object() { HandleTable::release(handle_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HandleId handle() const { return handle_; }

 private:
  HandleId handle_;
};

/// A checked reference to an engine object of type T (a component, an interface implemented by
/// a component, or a SceneObject). Reads as empty (`get()` returns nullptr) once the target is
/// destroyed. Cheap to copy; never owns.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (!target) return;
    if constexpr (std::is_base_of_v<Object, T>) {
      id_ = static_cast<const Object*>(target)->handle();
    } else {
      const auto* obj = dynamic_cast<const Object*>(target);
      if (obj) id_ = obj->handle(); else ptr_ = nullptr;
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  /// The target, or nullptr once it has been destroyed (or if none was set).
  T* get() const { return HandleTable::alive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  HandleId id() const { return id_; }
  void reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  HandleId id_{};
  T* ptr_ = nullptr;
};

}  // namespace engine
