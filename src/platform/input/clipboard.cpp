#include "platform/input/clipboard.h"

#include <SDL.h>

namespace engine {

namespace {

// The program's own clipboard: headless, and behind a system clipboard that refused a text.
std::string& ownText() {
  static std::string text;
  return text;
}

// The system clipboard needs a window; headless runs use only their own.
bool systemClipboard() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() != nullptr; }

}  // namespace

std::string clipboardText() {
  if (systemClipboard() && SDL_HasClipboardText()) {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    if (!out.empty()) return out;
  }
  return ownText();
}

bool setClipboardText(const std::string& text) {
  ownText() = text;
  return !systemClipboard() || SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace engine
