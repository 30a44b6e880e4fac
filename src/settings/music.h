#pragma once
/// @file
/// The game's music and press sounds:
///  - GlobalMusic marks the one music object, which survives scene loads so the music plays on
///    from scene to scene; a copy that arrives while it exists removes itself.
///  - RandomLoopedMusic plays its songs one after another in random order, never one song twice
///    in a row.
///  - PlaySoundOnPointerDown plays a sound when its object is pressed and stops it when the press
///    turns into a drag.
/// The music's volume is the music-volume setting; every other source's is scaled by the sound
/// volume (settings.h).

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/pointer.h"

namespace engine {
class AudioSource;
}

namespace cupful {

/// Marker of the music object, whose AudioSource plays the music. Put it first on its object:
/// a copy that removes itself is deactivated on creation, before the components after it wake,
/// so a copy never plays even for a frame.
class GlobalMusic : public engine::Component {
 public:
  /// Keeps this object across scene loads. When another music object exists already (the one
  /// that survived the last load is listed first), this copy is deactivated and destroyed at
  /// the end of the frame.
  void awake() override;
};

/// Plays `songs` on its object's AudioSource, one after another: each switch is scheduled on the
/// game clock after the playing song's length, bound to this object. A song is never followed by
/// itself. With no song other than the one playing, the same song plays again (and a warning is
/// logged once): there is nothing else to pick.
class RandomLoopedMusic : public engine::Component {
 public:
  // --- Authored ---
  /// Clip names (files in assets/audio, without ".wav"); at least two different ones.
  std::vector<std::string> songs;
  /// True: the first song is drawn from `songs`; false: it is the clip already on the source.
  bool randomizeFirst = false;

  /// Puts a new random song on the source, plays it and schedules the next switch.
  void PlayRandomSong();
  /// Puts a random song from `songs` on the source, different from the current one.
  void RandomizeAudio();

  /// Takes the AudioSource, draws the first song when `randomizeFirst`, plays it and schedules
  /// the next switch. Every enable starts another chain of switches.
  void onEnable() override;

 private:
  void PlayAndSchedule();
  engine::Ref<engine::AudioSource> audioSource;
  bool warnedFewSongs_ = false;
};

/// On a pressable object (a button): a press plays `audioSource` from its beginning; a drag that
/// begins on the object stops it.
class PlaySoundOnPointerDown : public engine::Component,
                               public engine::PointerDownHandler,
                               public engine::BeginDragHandler {
 public:
  // --- Authored ---
  /// The source to play; none does nothing.
  engine::Ref<engine::AudioSource> audioSource;

  void onPointerDown(const engine::PointerEvent& e) override;
  void onBeginDrag(const engine::PointerEvent& e) override;
};

}  // namespace cupful
