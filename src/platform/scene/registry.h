#pragma once
/// @file
/// The component registry with its JSON field codecs: what the scene-file loader, the document
/// generator, custom field readers and codecs of other types use. A file that only declares
/// components includes platform/scene/registration.h (the registry without JSON) instead.
///
/// FieldCodec<T> reads one authored value of type T; FieldDoc<T> gives its documented type and
/// shows a value of it. The codecs of the built-in types are instantiated once, in
/// field_codecs.cpp. A type of your own (a range, a tween) specialises both in one .cpp file and
/// instantiates its operations there, after the specialisations:
///
///     template <> struct FieldCodec<Range> {
///       static void read(const Json& j, Range& out, LoadContext& ctx);  // ctx.fail(...) on a bad value
///     };
///     template <> struct FieldDoc<Range> {
///       static FieldType type();              // {"range [min, max]", a JSON Schema}
///       static Json value(const Range& r);    // as a scene file would hold it
///     };
///     template struct FieldOpsFor<Range>;   // what registration.h's TypeBuilder::field() calls
///
/// A type with a FieldCodec but no FieldDoc is documented as "value", with an open schema and no
/// default. Enums, std::vector, Ref<T> and Watched<T> need nothing: their codecs below reach the
/// shared code through FieldOpsFor.

#include <nlohmann/json.hpp>

#include <glm/glm.hpp>

#include "platform/math/color.h"
#include "platform/scene/registration.h"

namespace engine {

/// How a field type reads in the generated documents: a short name for people and a JSON
/// Schema for editors.
struct FieldType {
  std::string name;
  Json schema;
};

std::string jsonTypeName(const Json& j);

/// Reads one authored value of type T. Specialise for your own field types.
template <class T, class Enable = void>
struct FieldCodec;

/// Whether T's FieldOps are defined in registration.h (enums, lists, references, watched values).
template <class T, class = void>
struct ErasedField : std::false_type {};
template <class T>
struct ErasedField<T, std::void_t<decltype(FieldOpsFor<T>::erased)>> : std::true_type {};

template <class T>
struct FieldCodec<T, std::enable_if_t<ErasedField<T>::value>> {
  static void read(const Json& j, T& out, LoadContext& ctx) { FieldOpsFor<T>::get().read(j, &out, ctx); }
};

template <>
struct FieldCodec<bool> {
  static void read(const Json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.fail("expected true or false, got " + jsonTypeName(j));
    out = j.get<bool>();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  // A whole number that does not fit T is refused rather than wrapped.
  static void read(const Json& j, T& out, LoadContext& ctx) {
    if (j.is_number_unsigned()) return store(j.get<uint64_t>(), j, out, ctx);
    if (j.is_number_integer()) return store(j.get<int64_t>(), j, out, ctx);
    if (j.is_number_float()) {
      // 2^63 bounds the doubles an int64_t holds; anything outside, or NaN, is no T either.
      const double d = j.get<double>();
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == static_cast<double>(static_cast<int64_t>(d)))
        return store(static_cast<int64_t>(d), j, out, ctx);
    }
    ctx.fail("expected a whole number, got " + jsonTypeName(j));
  }

 private:
  template <class W>
  static void store(W value, const Json& j, T& out, LoadContext& ctx) {
    if (!std::in_range<T>(value)) return ctx.fail("the whole number " + j.dump() + " is out of range here");
    out = static_cast<T>(value);
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void read(const Json& j, T& out, LoadContext& ctx) {
    if (!j.is_number()) return ctx.fail("expected a number, got " + jsonTypeName(j));
    out = j.get<T>();
  }
};

template <>
struct FieldCodec<std::string> {
  static void read(const Json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) return ctx.fail("expected a text, got " + jsonTypeName(j));
    out = j.get<std::string>();
  }
};

/// Vectors: [x, y] / [x, y, z] / [x, y, z, w]; shorter arrays fill the rest from the default.
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static void read(const Json& j, glm::vec<N, float, glm::defaultp>& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() < 2 || j.size() > static_cast<size_t>(N))
      return ctx.fail("expected an array of 2 to " + std::to_string(N) + " numbers, got " + jsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return ctx.fail("expected numbers in the array, got " + jsonTypeName(j[i]));
      out[static_cast<int>(i)] = j[i].get<float>();
    }
  }
};

/// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] with components from 0 to 1.
template <>
struct FieldCodec<Color> {
  static void read(const Json& j, Color& out, LoadContext& ctx);
};

template <>
struct FieldCodec<TemplateRef> {
  static void read(const Json& j, TemplateRef& out, LoadContext& ctx);
};

/// Authored events: [{"target": "objectId", "call": "Type.Method", "arg": value?}, ...].
template <>
struct FieldCodec<AuthoredEvent> {
  static void read(const Json& j, AuthoredEvent& out, LoadContext& ctx) { readCalls(j, out, ctx, false); }
  /// `takesValue`: a call without "arg" may name a method that takes a number (it receives the
  /// value the event is raised with).
  static void readCalls(const Json& j, AuthoredEvent& out, LoadContext& ctx, bool takesValue);
};

/// Value events: as authored events; a call without "arg" may name a method taking a number.
template <>
struct FieldCodec<AuthoredValueEvent> {
  static void read(const Json& j, AuthoredValueEvent& out, LoadContext& ctx) {
    FieldCodec<AuthoredEvent>::readCalls(j, out, ctx, true);
  }
};

/// How a field type reads in the generated documents (`type`) and a value of it as the JSON a
/// scene file would hold (`value`, for the documented defaults). Specialise it beside your own
/// FieldCodec<T>; a type without one is documented as "value" with an open schema and no default.
template <class T, class Enable = void>
struct FieldDoc {
  static FieldType type() { return {"value", Json::object()}; }
  static Json value(const T&) { return nullptr; }
};

template <class T>
struct FieldDoc<T, std::enable_if_t<ErasedField<T>::value>> {
  static FieldType type() {
    FieldType t;
    FieldOpsFor<T>::get().type(t);
    return t;
  }
  static Json value(const T& v) {
    Json j;
    FieldOpsFor<T>::get().value(&v, j);
    return j;
  }
};

template <>
struct FieldDoc<bool> {
  static FieldType type() { return {"boolean", {{"type", "boolean"}}}; }
  static Json value(bool v) { return v; }
};

template <class T>
struct FieldDoc<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static FieldType type() { return {"whole number", {{"type", "integer"}}}; }
  static Json value(T v) { return v; }
};

/// Floats are shown as their shortest decimal (0.3, not 0.30000001192092896).
Json shortestNumber(float v);
Json shortestNumber(double v);

template <class T>
struct FieldDoc<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static FieldType type() { return {"number", {{"type", "number"}}}; }
  static Json value(T v) { return shortestNumber(v); }
};

template <>
struct FieldDoc<std::string> {
  static FieldType type() { return {"text", {{"type", "string"}}}; }
  static Json value(const std::string& v) { return v; }
};

template <int N>
struct FieldDoc<glm::vec<N, float, glm::defaultp>> {
  static FieldType type() {
    return {"vector [x, y" + std::string(N > 2 ? ", z" : "") + (N > 3 ? ", w" : "") + "]",
            {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", N}}};
  }
  static Json value(const glm::vec<N, float, glm::defaultp>& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(shortestNumber(v[i]));
    return a;
  }
};

template <>
struct FieldDoc<Color> {
  static FieldType type();
  static Json value(const Color& c);
};

template <>
struct FieldDoc<TemplateRef> {
  static FieldType type() { return {"template name", {{"type", {"string", "null"}}}}; }
  static Json value(const TemplateRef& t) { return t.name.empty() ? Json(nullptr) : Json(t.name); }
};

/// The schema of a list of authored calls (shared by both event kinds).
FieldType authoredCallsType(bool takesValue);

template <>
struct FieldDoc<AuthoredEvent> {
  static FieldType type() { return authoredCallsType(false); }
  static Json value(const AuthoredEvent&) { return Json::array(); }
};

template <>
struct FieldDoc<AuthoredValueEvent> {
  static FieldType type() { return authoredCallsType(true); }
  static Json value(const AuthoredEvent&) { return Json::array(); }
};

/// The FieldOps of a type with a FieldCodec (and perhaps a FieldDoc): instantiated for the
/// built-in types in field_codecs.cpp, and for a type of your own beside its codec.
template <class T, class Enable>
const FieldOps& FieldOpsFor<T, Enable>::get() {
  static const FieldOps ops{
      [](const Json& j, void* out, LoadContext& ctx) { FieldCodec<T>::read(j, *static_cast<T*>(out), ctx); },
      [](FieldType& out) { out = FieldDoc<T>::type(); },
      [](const void* in, Json& out) { out = FieldDoc<T>::value(*static_cast<const T*>(in)); }};
  return ops;
}

}  // namespace engine
