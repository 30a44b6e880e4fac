#pragma once
/// @file
/// Watched<T>: an authored field of a drawable's outline or a particle system. It reads as a
/// T; every assignment also counts one write (one counter for all of them), so that the
/// visibility pass can skip re-testing drawables while nothing was written since its last look.
/// The value can be replaced, not changed in place: write `sprite.size = {2.0f, sprite.size->y}`,
/// not `sprite.size.x = 2.0f`. (The physics components use setters instead: see collider.h.)

#include <cstdint>

namespace engine {

/// Counts the assignments to every Watched field.
struct WatchedWrites {
  static uint64_t count() { return count_; }

 private:
  template <class T>
  friend class Watched;
  static inline uint64_t count_ = 0;
};

template <class T>
class Watched {
 public:
  Watched() = default;
  Watched(const T& v) : v_(v) {}  // NOLINT: a field initialised like the T it holds
  Watched(const Watched&) = default;
  Watched& operator=(const Watched& o) { return *this = o.v_; }
  Watched& operator=(const T& v) {
    v_ = v;
    ++WatchedWrites::count_;
    return *this;
  }

  operator const T&() const { return v_; }  // NOLINT: reads as the value
  const T& get() const { return v_; }
  const T* operator->() const { return &v_; }

 private:
  T v_{};
};

}  // namespace engine
