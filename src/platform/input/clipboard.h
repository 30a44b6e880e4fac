#pragma once
/// @file
/// The clipboard's text: the system's while the program has a window (through SDL), otherwise
/// a text the program keeps for itself, so that copying and pasting work the same headless (a
/// script's "copy" event puts a text there as a player copying it from a message would).

#include <string>

namespace engine {

/// The clipboard's text now; empty when it holds none.
std::string clipboardText();
/// Puts `text` on the clipboard. False when the system refused it (the program then keeps it).
bool setClipboardText(const std::string& text);

}  // namespace engine
