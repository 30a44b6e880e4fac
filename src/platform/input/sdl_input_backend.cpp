#include "platform/input/sdl_input_backend.h"

#include <SDL.h>

#include "platform/render/screen.h"
#include "platform/render/window.h"

namespace engine {

namespace {

Key fromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // a phone's back button is the game's Escape
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_MINUS: return Key::Minus;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_SLASH: return Key::Slash;
    case SDLK_BACKQUOTE: return Key::Backquote;
    default: return Key::None;
  }
}

// Our finger id for an SDL finger: the slot it holds in `fingers` (-1 marks a free slot).
int fingerIndex(std::vector<int64_t>& fingers, int64_t sdlFinger, bool create) {
  for (size_t i = 0; i < fingers.size(); ++i)
    if (fingers[i] == sdlFinger) return static_cast<int>(i);
  if (!create) return -1;
  for (size_t i = 0; i < fingers.size(); ++i)
    if (fingers[i] == -1) {
      fingers[i] = sdlFinger;
      return static_cast<int>(i);
    }
  fingers.push_back(sdlFinger);
  return static_cast<int>(fingers.size() - 1);
}

// A mouse position, given by SDL in window units, in the drawing's pixels, which the game works
// in. The two differ on a high-DPI screen (a phone's browser, a scaled desktop); elsewhere the
// position is passed on as it came.
glm::vec2 mousePixels(Uint32 windowId, Sint32 x, Sint32 y) {
  const glm::vec2 p{static_cast<float>(x), static_cast<float>(y)};
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
  if (!renderer) return p;
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (SDL_GetRendererOutputSize(renderer, &pw, &ph) != 0 || w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || (pw == w && ph == h))
    return p;
  return {p.x * static_cast<float>(pw) / static_cast<float>(w), p.y * static_cast<float>(ph) / static_cast<float>(h)};
}

// Translates one SDL event into our input events (nothing for events that aren't input).
void translate(const SDL_Event& e, const Screen& screen, std::vector<int64_t>& fingers, std::vector<InputEvent>& out) {
  using K = InputEvent::Kind;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      out.push_back({K::PointerMove, mousePixels(e.motion.windowID, e.motion.x, e.motion.y)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? K::PointerDown : K::PointerUp,
                     mousePixels(e.button.windowID, e.button.x, e.button.y)});
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const glm::vec2 at{e.tfinger.x * static_cast<float>(screen.width()), e.tfinger.y * static_cast<float>(screen.height())};
      const int finger = fingerIndex(fingers, static_cast<int64_t>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
      if (finger < 0) return;  // motion or lift of a finger that went down before we listened
      const K kind = e.type == SDL_FINGERDOWN ? K::TouchDown : e.type == SDL_FINGERUP ? K::TouchUp : K::TouchMove;
      out.push_back({kind, at, finger});
      if (e.type == SDL_FINGERUP) fingers[static_cast<size_t>(finger)] = -1;
      return;
    }
    case SDL_KEYDOWN:
      if (!e.key.repeat) out.push_back({K::KeyDown, {}, 0, fromSdl(e.key.keysym.sym)});
      return;
    default:
      return;
  }
}

}  // namespace

SdlInputBackend::SdlInputBackend(SdlEventHub& hub, const Screen& screen) : hub_(hub), screen_(screen) {
  token_ = hub_.subscribe([this](const SDL_Event& e) { translate(e, screen_, fingers_, pending_); });
}

SdlInputBackend::~SdlInputBackend() { hub_.unsubscribe(token_); }

void SdlInputBackend::poll(Input& input) {
  hub_.pump();
  std::vector<InputEvent> events;
  events.swap(pending_);
  for (const InputEvent& e : events) input.apply(e);
}

}  // namespace engine
