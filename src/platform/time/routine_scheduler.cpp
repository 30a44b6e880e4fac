/*
 * Keeps suspended coroutines in a list, each with its owner, its wait and the frame it suspended
 * in, and resumes those that are due. A new routine runs at once and is listed only if it is still
 * suspended; after each later resume its next wait is recorded again. Stopping a suspended routine
 * destroys its frame but leaves an entry with a null handle, because a pass may be walking the
 * list by index. The end of a pass sweeps such entries out.
 */
#include "platform/time/routine_scheduler.h"

#include <algorithm>

#include "platform/time/game_time.h"

namespace engine {

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
  // Emptying the member first means destructors of routine locals that call back into the
  // scheduler find no entries.
  auto entries = std::move(entries_);
  entries_.clear();
  for (Entry& e : entries)
    if (e.handle) e.handle.destroy();
}

void RoutineScheduler::arm(Entry& e) {
  auto& p = e.handle.promise();
  e.wait = p.wait;
  e.wakeAt = time_.time() + (p.wait == RoutineWait::Seconds ? p.seconds : 0.0);
  e.suspendedFrame = time_.frameCount();
  p.wait = RoutineWait::None;
}

bool RoutineScheduler::resume(Routine::Handle h, RoutineId id) {
  // A routine may start another while it runs, which nests this call; the outer routine's id and
  // stop flag are restored afterwards.
  RoutineId prevId = currentId_;
  bool prevStop = stopCurrent_;
  currentId_ = id;
  stopCurrent_ = false;
  h.resume();
  bool stopped = stopCurrent_;
  currentId_ = prevId;
  stopCurrent_ = prevStop;
  if (h.done() || stopped) {
    h.destroy();
    return false;
  }
  return true;
}

RoutineId RoutineScheduler::start(const Object* owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return 0;
  RoutineId id = ++nextId_;
  // Zero also comes back when the routine stopped itself before its first wait.
  if (!resume(h, id)) return 0;
  Entry e{id, owner ? owner->handle() : HandleId{}, h, RoutineWait::None, 0, 0};
  arm(e);
  entries_.push_back(e);
  return id;
}

void RoutineScheduler::stop(RoutineId id) {
  if (id != 0 && id == currentId_) {
    stopCurrent_ = true;  // destroyed once it suspends; a running frame can't be destroyed
    return;
  }
  for (Entry& e : entries_) {
    if (e.id == id && e.handle) {
      e.handle.destroy();
      e.handle = {};
    }
  }
}

void RoutineScheduler::stopAll(const Object* owner) {
  if (!owner) return;
  HandleId h = owner->handle();
  for (Entry& e : entries_) {
    if (e.owner == h && e.handle) {
      if (e.id == currentId_) {
        stopCurrent_ = true;
        continue;
      }
      e.handle.destroy();
      e.handle = {};
    }
  }
}

bool RoutineScheduler::isRunning(RoutineId id) const {
  return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id && e.handle; });
}

void RoutineScheduler::runWhere(bool endOfFrame) {
  // For example, a clock summed to 0.9999999999 still meets a wakeAt of 1.0.
  const double now = time_.time() + 1e-9;  // absorb rounding of summed frame times
  const uint64_t frame = time_.frameCount();
  // Index loop: routines may start other routines (appended) while we run.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!entries_[i].handle) continue;
    if (entries_[i].owner.generation != 0 && !HandleTable::alive(entries_[i].owner)) {
      entries_[i].handle.destroy();
      entries_[i].handle = {};
      continue;
    }
    bool due = false;
    switch (entries_[i].wait) {
      case RoutineWait::EndOfFrame: due = endOfFrame; break;
      // A routine that suspended in frame 7 resumes in frame 8 at the earliest, even for a wait of
      // zero seconds.
      case RoutineWait::NextFrame: due = !endOfFrame && entries_[i].suspendedFrame < frame; break;
      case RoutineWait::Seconds:
        due = !endOfFrame && entries_[i].suspendedFrame < frame && entries_[i].wakeAt <= now;
        break;
      case RoutineWait::None: due = !endOfFrame; break;
    }
    if (!due) continue;
    Routine::Handle h = entries_[i].handle;
    bool alive = resume(h, entries_[i].id);
    Entry& e = entries_[i];  // routines started inside may have grown the vector
    if (!alive) {
      e.handle = {};
      continue;
    }
    arm(e);
  }
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void RoutineScheduler::runDue() { runWhere(false); }
void RoutineScheduler::runEndOfFrame() { runWhere(true); }

}  // namespace engine
