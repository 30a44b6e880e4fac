// Scene files write a Kite range as [min, max].

#include "kit/kite_utils.h"
#include "platform/scene/registry.h"

namespace engine {

/// Ranges are written [min, max].
template <>
struct FieldCodec<Kite::Utils::Range> {
  static void read(const Json& j, Kite::Utils::Range& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      return ctx.fail("expected a range [min, max], got " + jsonTypeName(j));
    out.min = j[0].get<float>();
    out.max = j[1].get<float>();
  }
};

template <>
struct FieldDoc<Kite::Utils::Range> {
  static FieldType type() {
    return {"range [min, max]", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}}};
  }
  static Json value(const Kite::Utils::Range& r) { return Json::array({shortestNumber(r.min), shortestNumber(r.max)}); }
};

// Compiled here once; register_kit.cpp declares fields of it through registration.h.
template struct FieldOpsFor<Kite::Utils::Range>;

}  // namespace engine
