#pragma once
/// @file
/// Scene-file support for Watched fields (platform/physics/watched.h): a Watched field reads and
/// documents as the value it holds. Include it where such fields are registered.

#include "platform/physics/watched.h"
#include "platform/scene/registry.h"

namespace engine {

template <class T>
struct FieldCodec<Watched<T>> {
  static void read(const Json& j, Watched<T>& out, LoadContext& ctx) {
    T v = out;
    FieldCodec<T>::read(j, v, ctx);
    out = v;
  }
};
template <class T>
struct FieldDoc<Watched<T>> {
  static FieldType type() { return FieldDoc<T>::type(); }
  static Json value(const Watched<T>& v) { return FieldDoc<T>::value(v.get()); }
};

}  // namespace engine
