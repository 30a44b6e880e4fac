#pragma once
/// @file
/// Scene-file support for Watched fields (platform/physics/watched.h): a Watched field reads and
/// documents as the value it holds. Include it where such fields are registered.

#include "platform/physics/watched.h"
#include "platform/scene/registration.h"

namespace engine {

template <class T>
struct FieldOpsFor<Watched<T>> {
  static constexpr bool erased = true;
  static const FieldOps& get() {
    static const FieldOps ops{&read, &type, &value};
    return ops;
  }

 private:
  static void read(const Json& j, void* out, LoadContext& ctx) {
    Watched<T>& w = *static_cast<Watched<T>*>(out);
    T v = w;
    FieldOpsFor<T>::get().read(j, &v, ctx);
    w = v;
  }
  static void type(FieldType& out) { FieldOpsFor<T>::get().type(out); }
  static void value(const void* in, Json& out) {
    const T v = static_cast<const Watched<T>*>(in)->get();
    FieldOpsFor<T>::get().value(&v, out);
  }
};

}  // namespace engine
