/*
 * Counts subscription tokens up from 1 process-wide, leaving 0 for "none".
 */
#include "platform/scene/event.h"

namespace engine::detail {
SubscriptionToken nextSubscriptionToken() {
  static SubscriptionToken next = 0;
  return ++next;
}
}  // namespace engine::detail
