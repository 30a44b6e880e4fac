#pragma once
/// @file
/// typeSlot<T>(): a small number of its own for each type asked for, the same for the whole
/// run, to index per-type tables that are looked up every frame (the engine's services, the
/// scene's remembered finds): an index costs far less than hashing the type's name.

#include <cstddef>
#include <typeindex>
#include <unordered_map>

namespace engine {

/// The slot of a type, handed out in the order types are first asked for.
inline size_t typeSlotOf(std::type_index type) {
  static std::unordered_map<std::type_index, size_t> slots;
  return slots.try_emplace(type, slots.size()).first->second;
}

template <class T>
size_t typeSlot() {
  static const size_t slot = typeSlotOf(std::type_index(typeid(T)));
  return slot;
}

}  // namespace engine
