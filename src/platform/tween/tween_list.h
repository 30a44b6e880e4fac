#pragma once
/// @file
/// TweenList: tweens of its own scene object written in the scene file, each with a text id,
/// which other components and authored events play, pause and restart by id.
///
///     {"type": "TweenList", "tweens": [
///        {"id": "Hide", "kind": "Fade", "to": 0, "duration": 0.3, "autoplay": false},
///        {"id": "Bob", "kind": "Move", "to": [0, 0.2], "relative": true, "duration": 0.8,
///         "ease": "InOutSine", "loops": -1, "loopType": "BackAndForth"}]}
///
/// The tweens are built on the component's first frame (or at the first call that needs them,
/// if that comes sooner), in list order, and live as long as the component: a completed tween
/// stays ready to be restarted. They are killed when the component is destroyed.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/component.h"
#include "platform/tween/tweens.h"

namespace engine {

/// One tween as authored. Defaults are those of a field left out of the file.
struct TweenSpec {
  enum class Kind : uint8_t {
    Move,       ///< world position; `to` is [x, y] or [x, y, z] in world units
    LocalMove,  ///< local position; `to` as for Move
    Rotate,     ///< world rotation; `to` is degrees about z (a number) or [x, y, z] Euler degrees
    Scale,      ///< local scale; `to` is a factor (a number) or [x, y, z]
    Fade,       ///< alpha of the object's tint (sprite renderer or UI graphic); `to` from 0 to 1
    Color,      ///< colour of the object's tint; `to` is a colour
    Shake,      ///< position shake; `to` is the strength (a number for every axis, or [x, y, z])
  };
  std::string id;                 ///< text id ("Hide"); may be empty
  Kind kind = Kind::Move;
  glm::vec4 to{0.0f, 0.0f, 0.0f, 1.0f};  ///< end value, as the kind says (a colour as r, g, b, a)
  float duration = 1;             ///< seconds per loop
  Ease ease = kDefaultEase;       ///< easing curve (scene files use its name: "OutQuad")
  float delay = 0;                ///< seconds before it starts, and again after each restart
  int loops = 1;                  ///< 1 plays once; −1 without end
  LoopKind loopType = LoopKind::Restart;
  bool relative = false;          ///< `to` is an offset from the value at the start
  bool isFrom = false;            ///< (file key "from") start at `to` (jump there when built) and run to where it was
  bool autoplay = true;           ///< play when built; otherwise wait for a play or restart
  bool snapping = false;          ///< Move, LocalMove, Shake: whole units
  int vibrato = 10;               ///< Shake: swings over the duration
  float randomness = 90;          ///< Shake: degrees each swing may turn from straight back (0–180)
  bool fadeOut = true;            ///< Shake: swings shrink to nothing by the end
};

class TweenList : public Component {
 public:
  /// Authored: the tweens, in build order.
  std::vector<TweenSpec> tweens;

  /// Restarts from their beginning (including their delays) every tween with this id. Returns
  /// how many.
  int restart(std::string_view id);
  /// Resumes (or starts, if not autoplayed) every tween with this id.
  int play(std::string_view id);
  /// Pauses every tween with this id.
  int pause(std::string_view id);
  void restartAll();
  void playAll();
  void pauseAll();
  /// The first built tween with this id (empty Tween if none).
  Tween find(std::string_view id);
  /// The built tweens, parallel to `tweens` (an entry that could not be built is an empty Tween).
  const std::vector<Tween>& built();

  void start() override;
  void onDestroy() override;

 private:
  void build();
  template <class F> int forId(std::string_view id, bool anyId, F&& f);
  std::vector<Tween> made_;
  bool built_ = false;
};

}  // namespace engine
