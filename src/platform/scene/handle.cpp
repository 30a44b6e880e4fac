/*
 * Hands out and takes back handle slots through a free list threaded along nextFree, where index 0
 * ends the list.
 */
#include "platform/scene/handle.h"

namespace engine {

HandleId HandleTable::acquire(Object* object) {
  auto& s = slots();
  uint32_t& head = freeHead();
  uint32_t index;
  if (head != 0) {
    index = head;
    head = s[index].nextFree;
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back(Slot{});
  }
  s[index].object = object;
  return HandleId{index, s[index].generation};
}

void HandleTable::release(HandleId id) {
  if (!alive(id)) return;
  auto& s = slots();
  Slot& slot = s[id.index];
  slot.object = nullptr;
  // Generation 0 means "no object" to alive(), so a wrapping counter skips it.
  if (++slot.generation == 0) slot.generation = 1;
  ++releaseCount_;
  slot.nextFree = freeHead();
  freeHead() = id.index;
}

}  // namespace engine
