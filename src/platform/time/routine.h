#pragma once
/// @file
/// Timed routines: C++20 coroutines that wait on the game clock. A routine belongs to a
/// component; it stops (its frame is destroyed at its current wait) when the component is
/// destroyed or its scene object is deactivated, or when stopped by id.
///
///     engine::Routine Blink::run() {
///       co_await engine::WaitSeconds{0.5};   // seconds of game clock
///       co_await engine::NextFrame{};        // resume in the next frame's routine phase
///       co_await engine::EndOfFrame{};       // resume after this frame's rendering
///     }
///     ...  startRoutine(run());
///
/// Locals of a routine live in its frame: don't keep pointers to other objects there across a
/// wait; keep a Ref<T> instead.

#include "platform/time/coroutine_support.h"
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

/// Identifies a running routine; 0 is "none".
using RoutineId = uint64_t;

/// Wait this many seconds of game clock (at least until the next frame).
struct WaitSeconds {
  double seconds = 0;
};
/// Wait until the next frame's routine phase.
struct NextFrame {};
/// Wait until the end of this frame (after rendering).
struct EndOfFrame {};

enum class RoutineWait { None, Seconds, NextFrame, EndOfFrame };

/// The return type of a routine function. Created suspended; the RoutineScheduler runs it.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double seconds = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    struct Awaiter {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(WaitSeconds w) {
      wait = RoutineWait::Seconds;
      seconds = w.seconds;
      return {};
    }
    Awaiter await_transform(NextFrame) {
      wait = RoutineWait::NextFrame;
      return {};
    }
    Awaiter await_transform(EndOfFrame) {
      wait = RoutineWait::EndOfFrame;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  /// Hands the coroutine frame over to the caller (the scheduler).
  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_{};
};

}  // namespace engine
