/*
 * Runs the music as a chain of single timers: enabling plays a clip and schedules a callback after
 * the clip's length, which draws another clip, plays it and schedules the next callback. Nothing
 * else drives the chain, so a step that returns before scheduling leaves no further switch. Apart
 * from that, a check at awake reduces a pair of music objects to one, and a press handler starts
 * and stops a source of its own.
 */
#include "settings/music.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "util/math_utils.h"

namespace cupful {

// ---------------------------------------------------------------- GlobalMusic

void GlobalMusic::awake() {
  const std::vector<GlobalMusic*> all = scene().findAll<GlobalMusic>();
  if (all.size() > 1) {
    // With two entries, this one among them, both branches pick this object: it is either entry 1
    // or the front.
    engine::SceneObject& doomed = all.front() != this ? all[1]->gameObject() : all.front()->gameObject();
    engine().destroy(doomed);
    // Out of the scene at once: its source and songs never start, and a later copy's count
    // does not see it.
    doomed.setActive(false);
  }
  engine().keepAcrossLoads(gameObject());
}

// ---------------------------------------------------------------- RandomLoopedMusic

void RandomLoopedMusic::onEnable() {
  audioSource = getComponent<engine::AudioSource>();
  if (!audioSource) {
    engine::Log::warning("RandomLoopedMusic on '" + gameObject().name() + "': no AudioSource on its object");
    return;
  }
  if (randomizeFirst) RandomizeAudio();
  PlayAndSchedule();
}

void RandomLoopedMusic::PlayRandomSong() {
  if (!audioSource) return;
  RandomizeAudio();
  PlayAndSchedule();
}

void RandomLoopedMusic::PlayAndSchedule() {
  engine::AudioSource& source = *audioSource;
  source.play();
  const double length = source.length();
  if (length <= 0) {
    // A zero delay would call at once, over and over; the missing clip was logged on lookup.
    engine::Log::warning("RandomLoopedMusic on '" + gameObject().name() + "': the clip '" + source.clip() +
                         "' can't be played; the music stops here");
    return;
  }
  engine().timers().after(length, [this] { PlayRandomSong(); }, &gameObject());
}

void RandomLoopedMusic::RandomizeAudio() {
  if (!audioSource) return;
  const std::string current = audioSource->clip();
  // Must come before the draw below: with songs {A, A} and A on the source, that loop would never
  // end. An empty list also stops here, since none_of is true for it.
  if (std::none_of(songs.begin(), songs.end(), [&](const std::string& s) { return s != current; })) {
    if (!warnedFewSongs_) {
      warnedFewSongs_ = true;
      engine::Log::warning("RandomLoopedMusic on '" + gameObject().name() +
                           "': needs a song other than the one playing; it plays that one again");
    }
    return;
  }
  // Draws again until the clip changes: with {A, B, C} and B current, a drawn B is thrown away.
  do {
    audioSource->setClip(MathUtils::Random(songs));
  } while (audioSource->clip() == current);
}

// ---------------------------------------------------------------- PlaySoundOnPointerDown

void PlaySoundOnPointerDown::onPointerDown(const engine::PointerEvent&) {
  if (engine::AudioSource* s = audioSource.get()) s->play();
}

void PlaySoundOnPointerDown::onBeginDrag(const engine::PointerEvent&) {
  if (engine::AudioSource* s = audioSource.get()) s->stop();
}

}  // namespace cupful
