/*
 * Keeps one-shot and repeating calls in one unsorted vector, each with an absolute due time on the
 * game clock, and runs those that have come due. Adding a call appends an entry; runDue() first
 * lists the due ids in time order, then looks each one up again before calling it. That second
 * lookup is needed because an action may add, cancel or clear entries while the pass is running.
 */
#include "platform/time/timers.h"

#include <algorithm>

#include "platform/time/game_time.h"

namespace engine {

TimerId Timers::after(double seconds, std::function<void()> action, const Object* bound) {
  if (seconds <= 0) {
    action();
    return 0;
  }
  TimerId id = ++nextId_;
  entries_.push_back(Entry{id, time_.time() + seconds, 0, bound ? bound->handle() : HandleId{}, {}, std::move(action)});
  return id;
}

TimerId Timers::repeating(const Object* owner, std::string name, double firstDelay, double period,
                          std::function<void()> action) {
  TimerId id = ++nextId_;
  // A period of 0 marks a one-shot entry, so a repeating call given 0 or less gets a tiny positive
  // one and stays repeating.
  entries_.push_back(Entry{id, time_.time() + std::max(0.0, firstDelay), period > 0 ? period : 1e-6,
                           owner ? owner->handle() : HandleId{}, std::move(name), std::move(action)});
  return id;
}

void Timers::cancel(TimerId id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void Timers::cancel(const Object* owner, std::string_view name) {
  if (!owner) return;
  HandleId h = owner->handle();
  std::erase_if(entries_, [&](const Entry& e) { return e.owner == h && e.name == name; });
}

bool Timers::isPending(const Object* owner, std::string_view name) const {
  if (!owner) return false;
  HandleId h = owner->handle();
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner == h && e.name == name; });
}

void Timers::runDue() {
  const double now = time_.time() + 1e-9;  // absorb rounding of summed frame times
  std::erase_if(entries_, [](const Entry& e) { return e.owner.generation != 0 && !HandleTable::alive(e.owner); });

  // Collect what is due now, earliest first (stable, so ties keep creation order). Calls made
  // by these actions wait for a later frame.
  std::vector<std::pair<double, TimerId>> due;
  for (const Entry& e : entries_)
    if (e.due <= now) due.emplace_back(e.due, e.id);
  if (due.empty()) return;
  std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });

  for (auto& [when, id] : due) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id = id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) continue;  // cancelled by an earlier action
    // An earlier action in this same pass may have destroyed the owner.
    if (it->owner.generation != 0 && !HandleTable::alive(it->owner)) {
      entries_.erase(it);
      continue;
    }
    if (it->period > 0) {
      it->due += it->period;
      // Missed periods are skipped, not caught up: with period 0.5, due 1.0 and now 2.2, the next
      // due time is 2.7 after one call.
      if (it->due <= now) it->due = now + it->period;
      auto action = it->action;  // the entry may move if the action adds timers
      action();
    } else {
      auto action = std::move(it->action);
      // Erased before the call, so the action sees itself as no longer pending.
      entries_.erase(it);
      action();
    }
  }
}

}  // namespace engine
