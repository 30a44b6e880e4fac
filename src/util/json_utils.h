#pragma once
/// @file
/// JsonUtils: JSON arrays read and written through a one-member wrapper record,
/// {"Items": [...]}. The element type needs nlohmann::json conversions (to_json / from_json).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/safe_io.h"
#include "platform/log/log.h"

namespace cupful {

class JsonUtils {
 public:
  /// The "Items" array of a wrapper text. Text that is not a JSON object, an "Items" that is
  /// not an array, or elements that do not convert give an empty array and one error line; a
  /// missing (or null) "Items" gives an empty array without one.
  template <class T>
  static std::vector<T> FromJson(std::string_view json) {
    Wrapper<T> w;
    try {
      nlohmann::json j;
      std::string why;
      if (!engine::parseJson(json, j, why)) throw std::runtime_error(why);
      if (!j.is_object()) throw std::runtime_error("expected an object with an \"Items\" array");
      auto it = j.find("Items");
      if (it == j.end() || it->is_null()) return {};
      w.Items = it->get<std::vector<T>>();
    } catch (const std::exception& e) {
      engine::Log::error(std::string("JsonUtils.FromJson: ") + e.what());
      return {};
    }
    return std::move(w.Items);
  }

  /// `array` wrapped as {"Items": [...]}, compact (no indentation).
  template <class T>
  static std::string ToJson(const std::vector<T>& array) {
    Wrapper<T> w{array};
    nlohmann::json j = nlohmann::json::object();
    j["Items"] = nlohmann::json(w.Items);
    return j.dump();
  }

 private:
  template <class T>
  struct Wrapper {
    std::vector<T> Items;
  };
};

}  // namespace cupful
