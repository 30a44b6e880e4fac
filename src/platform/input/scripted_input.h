#pragma once
/// @file
/// Scripted input: a timeline of pointer, touch, key and click events read from a JSON file,
/// played on the game clock. For headless runs, bots and end-to-end tests.
///
///     {"events": [
///       {"t": 0.5, "pointer": "down", "x": 0.5, "y": 0.3},
///       {"t": 1.2, "pointer": "up"},
///       {"t": 1.3, "pointer": "move", "x": 0.2, "y": 0.8},
///       {"t": 2.0, "key": "Escape"},
///       {"t": 3.0, "click": "NextButton"},
///       {"t": 4.0, "touch": "down", "x": 0.5, "y": 0.5, "finger": 0},
///       {"t": 4.5, "touch": "up"}
///     ]}
///
/// - `t`: seconds of game clock, 0 or more. An event is applied at the start of the first frame
///   whose game clock *at the start of the frame* (the previous frame's time; 0 in the first
///   frame) has reached t (within 1 µs). With a fixed frame time this is deterministic:
///   t = 0.5 at 60 frames per second lands in frame 31. Events are played in order of t, and in
///   file order for equal t. A clock speed factor of 0 holds the script.
/// - `x`, `y`: fractions (0..1) of the portrait view from its top-left corner. Optional for
///   "down" and "up" (the pointer stays where it is), required for "move".
/// - `pointer`: the mouse ("down"/"up" is the primary button). `touch`: a finger ("finger": id,
///   default 0); the first finger down also acts as the primary button.
/// - `key`: a key name (see key.h) that goes down in that frame.
/// - `click`: presses at the centre of the active user-interface object of that scene-object
///   name in that frame and releases there in the next. If no such object exists then, the
///   event is skipped with an error in the development log. Events due in the frame of a
///   click's press wait for its release in the next frame, so nothing lands between the two.
/// A malformed file is refused whole, with a message naming the file and the event (events[i]).

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/input.h"

namespace engine {

class Engine;

class ScriptedInput final : public InputBackend {
 public:
  /// Finds the centre, in window pixels, of the active user-interface object with this scene
  /// object name; nothing when there is none. The platform sets it to the UI system's lookup.
  using Locator = std::function<std::optional<glm::vec2>(std::string_view name)>;

  /// `engine` (not owned, must outlive this) provides the game clock and the Screen.
  explicit ScriptedInput(Engine& engine) : engine_(engine) {}

  /// Reads a script file: only a regular file of at most 4 MiB (a FIFO, device or larger
  /// file is refused, so a read neither blocks nor exhausts memory). On failure returns false with `error` naming the file and the event,
  /// and keeps no events.
  bool loadScript(const std::filesystem::path& path, std::string& error);
  /// Reads a script from text; `file` names it in messages.
  bool loadScriptText(std::string_view text, const std::string& file, std::string& error);

  void setLocator(Locator locator) { locator_ = std::move(locator); }

  /// Number of events loaded; true once all have been applied (and a click's release done).
  size_t eventCount() const { return events_.size(); }
  bool finished() const { return next_ >= events_.size() && !pendingRelease_; }

  void poll(Input& input) override;

 private:
  struct Step {
    double t = 0;
    InputEvent::Kind kind = InputEvent::Kind::PointerMove;  // the event it applies (not for a click)
    bool click = false;
    bool hasXY = false;
    glm::vec2 xy{0.0f};  // view fractions
    int finger = 0;
    Key key = Key::None;
    std::string name;  // click target, or the text a "copy" puts on the clipboard
    bool copy = false;
    size_t index = 0;  // position in the file, for messages
  };
  glm::vec2 toPixels(glm::vec2 fraction) const;
  void play(const Step& s, Input& input);

  Engine& engine_;
  Locator locator_;
  std::string file_;
  std::vector<Step> events_;
  size_t next_ = 0;
  std::optional<glm::vec2> pendingRelease_;
  std::map<int, glm::vec2> fingers_;  // last position of each scripted finger
};

}  // namespace engine
