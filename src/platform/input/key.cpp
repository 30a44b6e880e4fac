/*
 * Maps keys to names and back through one table that is built on first use and not changed
 * afterwards. Lookups scan it from the top, so row order decides which name a key is given, while
 * extra rows let several names lead to the same key. The same rows are handed to the scene-file
 * registration.
 */
#include "platform/input/key.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/scene/registration.h"

namespace engine {

namespace {

// Every name, canonical name first for each key (keyName() returns the first match).
const std::vector<std::pair<std::string, Key>>& keyTable() {
  static const std::vector<std::pair<std::string, Key>> table = [] {
    std::vector<std::pair<std::string, Key>> t = {
        {"None", Key::None},           {"Escape", Key::Escape},         {"Space", Key::Space},
        {"Return", Key::Return},       {"Enter", Key::Return},          {"Backspace", Key::Backspace},
        {"Tab", Key::Tab},             {"Delete", Key::Delete},         {"Insert", Key::Insert},
        {"Home", Key::Home},           {"End", Key::End},               {"PageUp", Key::PageUp},
        {"PageDown", Key::PageDown},   {"UpArrow", Key::UpArrow},       {"Up", Key::UpArrow},
        {"DownArrow", Key::DownArrow}, {"Down", Key::DownArrow},        {"LeftArrow", Key::LeftArrow},
        {"Left", Key::LeftArrow},      {"RightArrow", Key::RightArrow}, {"Right", Key::RightArrow},
        {"LeftShift", Key::LeftShift}, {"RightShift", Key::RightShift}, {"LeftControl", Key::LeftControl},
        {"RightControl", Key::RightControl}, {"LeftAlt", Key::LeftAlt}, {"RightAlt", Key::RightAlt},
        {"Minus", Key::Minus},         {"Equals", Key::Equals},         {"Comma", Key::Comma},
        {"Period", Key::Period},       {"Slash", Key::Slash},           {"Backquote", Key::Backquote},
    };
    // Letters, digits and function keys are computed by offset, so each group must stay contiguous
    // and in order in Key: i = 25 gives "Z" and Key::A + 25, which is Key::Z.
    for (int i = 0; i < 26; ++i)
      t.emplace_back(std::string(1, static_cast<char>('A' + i)), static_cast<Key>(static_cast<int>(Key::A) + i));
    for (int i = 0; i < 10; ++i) {
      std::string name = "Digit";
      name += static_cast<char>('0' + i);
      t.emplace_back(std::move(name), static_cast<Key>(static_cast<int>(Key::Digit0) + i));
    }
    for (int i = 0; i < 12; ++i) {
      std::string name = "F";
      name += std::to_string(i + 1);
      t.emplace_back(std::move(name), static_cast<Key>(static_cast<int>(Key::F1) + i));
    }
    return t;
  }();
  return table;
}

}  // namespace

// The pointer leads into the static table, so callers must not free it. A value without a row
// gives "None".
const char* keyName(Key key) {
  for (const auto& [name, k] : keyTable())
    if (k == key) return name.c_str();
  return "None";
}

// The name "None" is found like any other and returns Key::None, so callers that need a real key
// must test for it as well as for nullopt.
std::optional<Key> keyFromName(std::string_view name) {
  for (const auto& [n, k] : keyTable())
    if (n == name) return k;
  return std::nullopt;
}

void registerInputEnums() { EnumNames<Key>::set(keyTable()); }

}  // namespace engine
