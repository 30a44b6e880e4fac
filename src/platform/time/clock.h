#pragma once
/// @file
/// Frame clock sources. The engine asks its clock once per frame how much real time passed.
/// The window build uses the real clock; headless runs and tests use a fixed frame time, so a
/// run with the same inputs repeats exactly.

#include <chrono>
#include <cstdint>

namespace engine {

/// Where frame durations and the millisecond tick counter come from.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  /// Real seconds since the previous call (the first call returns the time since construction,
  /// or the fixed step).
  virtual double nextFrameSeconds() = 0;
  /// Milliseconds since the clock was made: the "system tick counter" that seeds generators.
  virtual uint32_t tickMs() const = 0;
};

/// Wall-clock time from std::chrono::steady_clock.
class RealClock final : public FrameClock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()), last_(start_) {}
  double nextFrameSeconds() override {
    auto now = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return s;
  }
  uint32_t tickMs() const override {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  std::chrono::steady_clock::time_point start_, last_;
};

/// Every frame lasts exactly `step` seconds; the tick counter advances with the frames.
class FixedClock final : public FrameClock {
 public:
  explicit FixedClock(double step, uint32_t startTickMs = 0) : step_(step), startTick_(startTickMs) {}
  double nextFrameSeconds() override {
    elapsed_ += step_;
    return step_;
  }
  uint32_t tickMs() const override { return startTick_ + static_cast<uint32_t>(elapsed_ * 1000.0); }
  double step() const { return step_; }

 private:
  double step_;
  uint32_t startTick_;
  double elapsed_ = 0;
};

}  // namespace engine
