#pragma once
/// @file
/// Multicast events. Subscribers are called synchronously in subscription order. A raise works
/// on the subscriber list as it stood when the raise began: handlers may subscribe, unsubscribe
/// or raise other events (or this one) without disturbing it. A subscriber bound to an owner
/// object is never called once that owner has been destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene/handle.h"

namespace engine {

/// Identifies one subscription, for unsubscribing. 0 is "none".
using SubscriptionToken = uint64_t;

namespace detail {
SubscriptionToken nextSubscriptionToken();
}

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;

  /// Adds a handler; returns the token that removes it.
  SubscriptionToken subscribe(Handler handler) { return add(HandleId{}, std::move(handler)); }

  /// Adds a handler that is skipped once `owner` has been destroyed (it is also dropped from the
  /// list at the next subscribe).
  SubscriptionToken subscribe(const Object* owner, Handler handler) {
    return add(owner ? owner->handle() : HandleId{}, std::move(handler));
  }

  /// Removes the subscription with this token; unknown tokens are ignored. A raise already under
  /// way still calls it (it works on the list as it was when it began).
  void unsubscribe(SubscriptionToken token) {
    if (!slots_ || token == 0) return;
    detach();
    auto& v = *slots_;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it->token == token) {
        v.erase(it);
        return;
      }
    }
  }

  /// Removes every subscriber.
  void clear() { slots_.reset(); }

  /// Calls every subscriber of the list as it stands now, in subscription order.
  void raise(Args... args) const {
    if (!slots_) return;
    std::shared_ptr<const std::vector<Slot>> snapshot = slots_;
    for (const Slot& s : *snapshot) {
      if (s.owner.generation != 0 && !HandleTable::alive(s.owner)) continue;
      s.handler(args...);
    }
  }
  void operator()(Args... args) const { raise(args...); }

  /// Number of subscribers whose owner (if any) is alive.
  size_t subscriberCount() const {
    if (!slots_) return 0;
    size_t n = 0;
    for (const Slot& s : *slots_)
      if (s.owner.generation == 0 || HandleTable::alive(s.owner)) ++n;
    return n;
  }

 private:
  struct Slot {
    SubscriptionToken token;
    HandleId owner;
    Handler handler;
  };

  SubscriptionToken add(HandleId owner, Handler handler) {
    if (!slots_) slots_ = std::make_shared<std::vector<Slot>>();
    else detach();
    auto& v = *slots_;
    std::erase_if(v, [](const Slot& s) { return s.owner.generation != 0 && !HandleTable::alive(s.owner); });
    SubscriptionToken token = detail::nextSubscriptionToken();
    v.push_back(Slot{token, owner, std::move(handler)});
    return token;
  }

  // Copy-on-write: a raise in progress holds the old list.
  void detach() {
    if (slots_.use_count() > 1) slots_ = std::make_shared<std::vector<Slot>>(*slots_);
  }

  std::shared_ptr<std::vector<Slot>> slots_;
};

}  // namespace engine
