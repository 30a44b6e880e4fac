#pragma once
/// @file
/// The delayed-call timer and repeating calls by name, on the game clock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/handle.h"

namespace engine {

class GameTime;

/// Identifies a pending timer call; 0 is "none".
using TimerId = uint64_t;

/// Calls actions once after a delay, or repeatedly with a period, in seconds of game clock.
/// Due calls run in the frame's timer phase (after every update()), earliest first, then in the
/// order they were made. Owned by the Engine.
class Timers {
 public:
  explicit Timers(const GameTime& time) : time_(time) {}

  /// Calls `action` once after `seconds` of game clock. A delay of 0 or less calls it at once,
  /// before this returns (and returns 0). If `bound` is given, the call is dropped when that
  /// object is destroyed first.
  TimerId after(double seconds, std::function<void()> action, const Object* bound = nullptr);

  /// Calls `action` first after `firstDelay` seconds and then every `period` seconds (at most
  /// once per frame), for as long as `owner` lives or until cancelled. `name` identifies it for
  /// cancel(owner, name); several calls may share a name.
  TimerId repeating(const Object* owner, std::string name, double firstDelay, double period,
                    std::function<void()> action);

  void cancel(TimerId id);
  /// Cancels every repeating or delayed call of `owner` with this name.
  void cancel(const Object* owner, std::string_view name);
  bool isPending(const Object* owner, std::string_view name) const;

  /// Number of calls still waiting (including ones whose bound object died, until next run).
  size_t pendingCount() const { return entries_.size(); }

  /// Runs every call that is due at the current game clock. Called by the engine only.
  void runDue();
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    TimerId id;
    double due;
    double period;  // <= 0: once
    HandleId owner;
    std::string name;
    std::function<void()> action;
  };
  const GameTime& time_;
  std::vector<Entry> entries_;
  TimerId nextId_ = 0;
};

}  // namespace engine
