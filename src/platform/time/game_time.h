#pragma once
/// @file
/// The game clock: seconds since start scaled by the clock speed factor, the frame time, and the
/// physics step length. Owned by the Engine; components read it through `engine().time()`.

#include <cstdint>

namespace engine {

class GameTime {
 public:
  /// Game clock: the sum of all frame times so far, in seconds.
  double time() const { return time_; }
  /// This frame's duration in game seconds: real frame time, capped at maximumDeltaTime(), times
  /// the clock speed factor.
  float deltaTime() const { return deltaTime_; }
  /// Real seconds since start, unscaled.
  double realTime() const { return realTime_; }
  /// Real duration of this frame, capped, unscaled.
  float unscaledDeltaTime() const { return unscaledDelta_; }

  /// Clock speed factor (1 = normal). Negative values are clamped to 0.
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  /// Physics step length in game seconds (default 1/60). Values below 0.0001 are raised to it.
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float step) { fixedDeltaTime_ = step < 0.0001f ? 0.0001f : step; }

  /// Longest real frame the simulation accepts (default 1/3 s), so a stall cannot explode it.
  float maximumDeltaTime() const { return maxDelta_; }
  void setMaximumDeltaTime(float s) { maxDelta_ = s; }

  /// Frames begun so far; 1 during the first frame.
  uint64_t frameCount() const { return frameCount_; }

  /// Starts a frame that lasted `realSeconds`. Called by the engine only.
  void beginFrame(double realSeconds) {
    ++frameCount_;
    realTime_ += realSeconds;
    double capped = realSeconds > maxDelta_ ? maxDelta_ : (realSeconds < 0 ? 0 : realSeconds);
    unscaledDelta_ = static_cast<float>(capped);
    deltaTime_ = static_cast<float>(capped * timeScale_);
    time_ += capped * timeScale_;
  }

 private:
  double time_ = 0;
  double realTime_ = 0;
  float deltaTime_ = 0;
  float unscaledDelta_ = 0;
  float timeScale_ = 1;
  float fixedDeltaTime_ = 1.0f / 60.0f;
  float maxDelta_ = 1.0f / 3.0f;
  uint64_t frameCount_ = 0;
};

}  // namespace engine
