#pragma once
/// @file
/// Runs timed routines for the engine. Components start routines through
/// Component::startRoutine(); this class is the engine's side.

#include <vector>

#include "platform/scene/handle.h"
#include "platform/time/routine.h"

namespace engine {

class GameTime;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const GameTime& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Runs `routine` at once up to its first wait; it then belongs to `owner` (stopped when the
  /// owner is destroyed). Returns 0 if it finished without waiting.
  RoutineId start(const Object* owner, Routine routine);
  void stop(RoutineId id);
  /// Stops every routine of `owner`.
  void stopAll(const Object* owner);
  bool isRunning(RoutineId id) const;
  size_t count() const { return entries_.size(); }

  /// Resumes routines waiting for seconds (when due) or for the next frame. Engine only.
  void runDue();
  /// Resumes routines waiting for the end of the frame. Engine only.
  void runEndOfFrame();
  void clear();

 private:
  struct Entry {
    RoutineId id;
    HandleId owner;
    Routine::Handle handle;
    RoutineWait wait;
    double wakeAt;
    uint64_t suspendedFrame;
  };
  // Resumes a routine; returns false when it finished or was stopped (frame destroyed).
  bool resume(Routine::Handle h, RoutineId id);
  void arm(Entry& e);
  void runWhere(bool endOfFrame);

  const GameTime& time_;
  std::vector<Entry> entries_;
  RoutineId nextId_ = 0;
  RoutineId currentId_ = 0;   // the routine being resumed, if any
  bool stopCurrent_ = false;  // it asked to be stopped while running
};

}  // namespace engine
