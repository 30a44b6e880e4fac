#pragma once
/// @file
/// A second engine run between the frames of the one that exists (the host): a level proved in
/// the background of the game, a replay in a view of its own. Both engines share the process's
/// current engine (Engine::current()), its one random stream and its log; while a GuestScope
/// lives they are the guest's, and when it ends the host's come back as they were, so each
/// engine plays exactly as it would alone. The guest's log is off: its lines would land in the
/// host's run report.

#include "platform/math/random.h"

namespace engine {

class Engine;

/// What the guest keeps from one of its slices to the next.
struct GuestState {
  Engine* current = nullptr;  ///< the guest's engine, once it has made one
  Random::State random;       ///< its random stream (an engine seeds it when it starts)
};

class GuestScope {
 public:
  explicit GuestScope(GuestState& guest);
  ~GuestScope();
  GuestScope(const GuestScope&) = delete;
  GuestScope& operator=(const GuestScope&) = delete;

 private:
  GuestState& guest_;
  Engine* hostCurrent_;
  Random::State hostRandom_;
  bool hostLog_;
};

}  // namespace engine
