#pragma once
/// @file
/// Keyboard keys as the game names them. Scene files name keys by these names (for example
/// "keyCode": "Escape"); registerInputEnums() makes the names known to the scene-file loader.

#include <optional>
#include <string_view>

namespace engine {

/// A key of the keyboard. `None` is no key (an unmapped key of the device).
enum class Key {
  None,
  Escape, Space, Return, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  Minus, Equals, Comma, Period, Slash, Backquote,
};

/// The key's name as scene and script files write it ("Escape", "A", "Digit1"…).
const char* keyName(Key key);

/// The key named `name` (exact, case-sensitive; "Enter" is also accepted for Return, "Up" for
/// UpArrow and so on), or nothing when no key has that name.
std::optional<Key> keyFromName(std::string_view name);

/// Registers the names of Key for scene files (EnumNames<Key>). Safe to call more than once.
void registerInputEnums();

}  // namespace engine
