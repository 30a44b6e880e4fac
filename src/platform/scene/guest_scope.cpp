#include "platform/scene/guest_scope.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace engine {

GuestScope::GuestScope(GuestState& guest)
    : guest_(guest), hostCurrent_(Engine::current()), hostRandom_(Random::save()), hostLog_(Log::enabled()) {
  Engine::makeCurrent(guest_.current);
  Random::restore(guest_.random);
  Log::setEnabled(false);
}

GuestScope::~GuestScope() {
  // An engine the guest made or destroyed in the slice has made itself current or left none.
  guest_.current = Engine::current();
  guest_.random = Random::save();
  Engine::makeCurrent(hostCurrent_);
  Random::restore(hostRandom_);
  Log::setEnabled(hostLog_);
}

}  // namespace engine
