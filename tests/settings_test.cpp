/*
 * Checks the path from a slider through its listener and the scene's setting component to the
 * preference store and the audio sources, and also the components that apply settings to single
 * objects, the experimental mode switch and the music. Most tests share a fixture with an
 * in-memory store and a silent audio service whose play history shows which clips started and
 * when. Time advances in fixed steps, so clip lengths translate directly into frame counts. The
 * order in which settings, sources and sliders are created matters, because volumes are captured
 * on the first frame and listeners look for their setting in the scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "levels/level.h"
#include "levels/level_db.h"
#include "levels_support.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "settings/music.h"
#include "settings/settings.h"
#include "shapes/shape.h"
#include "test_support.h"
#include "util/math_utils.h"

using engine::AudioSource;
using engine::SceneObject;
using engine::Slider;
using testing::HasSubstr;
using testing_support::stage;

namespace {

// An engine with a memory preference store, the silent audio service with clips "a", "b", "c"
// (1, 2 and 3 s long) and a screen for sliders. Frames of 0.05 s.
struct Audible : ::testing::Test {
  // Must stay the first member: the services below are references to objects added to this engine,
  // and the audio service is built on its clock.
  engine::Engine eng{std::make_unique<engine::FixedClock>(0.05)};
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::Audio& audio = eng.emplace<engine::Audio>(eng.time());
  engine::Screen& screen = eng.emplace<engine::Screen>(540, 960);

  Audible() {
    audio.addSilentClip("a", 1);
    audio.addSilentClip("b", 2);
    audio.addSilentClip("c", 3);
  }
  // Does not look for an existing object: asking twice for "Settings" makes two objects with that
  // name.
  SceneObject& object(const char* name) { return eng.scene().createObject(name); }
  AudioSource& source(SceneObject& o, const char* clip, float volume) {
    auto& s = o.addComponent<AudioSource>();
    s.setClip(clip);
    s.setVolume(volume);
    return s;
  }
  // The music object as the scenes author it: marker first, then its source.
  AudioSource& music(float volume = 0) {
    SceneObject& o = object("Music");
    o.addComponent<cupful::GlobalMusic>();
    return source(o, "a", volume);
  }
  template <class Listener>
  Slider& slider(float min, float max, float value) {
    SceneObject& o = object("Slider");
    auto& s = o.addComponent<Slider>();
    s.minValue = min;
    s.maxValue = max;
    // The value is in place before the listener is added, so the listener meets a slider already
    // standing there and no change is reported for the setup.
    s.setValueWithoutNotify(value);
    o.addComponent<Listener>();
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
  // The clips started so far, in order.
  std::vector<std::string> started() const {
    std::vector<std::string> out;
    for (const engine::PlayRecord& r : audio.history()) out.push_back(r.clip);
    return out;
  }
};

}  // namespace

// ---------------------------------------------------------------- settings

TEST_F(Audible, AFreshInstallPlaysAtTheDefaultsAndStoresTheVolumesOnTheFirstFrame) {
  AudioSource& tune = music();
  AudioSource& effect = source(object("Effect"), "b", 0.7f);
  object("Settings").addComponent<cupful::GlobalMusicVolumeSetting>();
  object("Settings").addComponent<cupful::SoundsVolumeSetting>();
  object("Settings").addComponent<cupful::ShapeGrowSpeedSetting>();
  // Adding the settings stores nothing yet; the volumes are written by the first frame.
  EXPECT_FALSE(prefs.hasKey("GlobalMusicVolume"));
  frames(1);
  EXPECT_FLOAT_EQ(tune.volume(), 0.4f);
  EXPECT_FLOAT_EQ(effect.volume(), 0.7f);
  EXPECT_DOUBLE_EQ(prefs.getReal("GlobalMusicVolume", -1), 0.4);  // the decimal, not 0.4000000059604645
  EXPECT_DOUBLE_EQ(prefs.getReal("SoundsVolume", -1), 1.0);
  // Unlike the volumes, the growth speed is not stored merely because its default is in use.
  EXPECT_FALSE(prefs.hasKey("ShapeGrowSpeed"));

  // The settings screen shows 0.4, 1 and 1; showing 1 on a slider that stood elsewhere writes it.
  Slider& m = slider<cupful::GlobalMusicVolumeSliderListener>(0, 1, 0.4f);
  // Stands at 0 while the setting is 1, so the listener has to move it. The music slider above
  // already stands at its setting's value.
  Slider& s = slider<cupful::SoundsVolumeSliderListener>(0, 1, 0);
  Slider& g = slider<cupful::ShapeGrowSpeedSliderListener>(0.5f, 2, 0.5f);
  EXPECT_FLOAT_EQ(m.value(), 0.4f);
  EXPECT_FLOAT_EQ(s.value(), 1);
  EXPECT_FLOAT_EQ(g.value(), 1);
  EXPECT_DOUBLE_EQ(prefs.getReal("ShapeGrowSpeed", -1), 1.0);
}

TEST_F(Audible, TheSoundMultiplierScalesCapturedVolumesAndTheMusicVolumeIsAbsolute) {
  prefs.setReal("GlobalMusicVolume", 0.6);
  AudioSource& tune = music(0.9f);
  AudioSource& effect = source(object("Effect"), "b", 0.8f);
  SceneObject& doomed = object("Doomed");
  source(doomed, "c", 0.5f);
  auto& musicSetting = object("Settings").addComponent<cupful::GlobalMusicVolumeSetting>();
  auto& sounds = object("Settings").addComponent<cupful::SoundsVolumeSetting>();
  frames(1);
  // The music, the effect and the doomed source: the music is counted among the captured ones
  // although the multiplier never changes it.
  EXPECT_EQ(sounds.CapturedCount(), 3u);
  EXPECT_FLOAT_EQ(tune.volume(), 0.6f);
  // A captured source disappears before the multiplier moves, so the changes below must get past
  // its entry.
  eng.destroy(doomed);
  frames(1);
  AudioSource& later = source(object("Later"), "c", 0.5f);

  Slider& s = slider<cupful::SoundsVolumeSliderListener>(0, 1, 1);
  struct Step {
    float multiplier, effect;
  };
  // Each expected volume is the multiplier times 0.8, so 0.25 gives 0.2. Scaling the current
  // volume instead would turn 0.4 into 0.1 at the second step.
  for (const Step& st : {Step{0.5f, 0.4f}, Step{0.25f, 0.2f}, Step{1, 0.8f}, Step{0, 0}}) {
    s.setValue(st.multiplier);
    EXPECT_FLOAT_EQ(effect.volume(), st.effect) << st.multiplier;  // from the captured 0.8, never compounded
    EXPECT_FLOAT_EQ(tune.volume(), 0.6f) << st.multiplier;         // the music is never scaled
    EXPECT_FLOAT_EQ(later.volume(), 0.5f) << st.multiplier;        // made after the capture
    EXPECT_FLOAT_EQ(prefs.getReal("SoundsVolume", -1), st.multiplier);
  }

  // The music slider sets the music's volume itself, on every change while dragging.
  Slider& m = slider<cupful::GlobalMusicVolumeSliderListener>(0, 1, 0);
  // The listener brought the slider from 0 to the stored 0.6, and did so without changing the
  // music.
  EXPECT_FLOAT_EQ(m.value(), 0.6f);
  for (float v : {0.55f, 0.3f, 1.0f}) {
    m.setValue(v);
    EXPECT_FLOAT_EQ(tune.volume(), v);
    EXPECT_FLOAT_EQ(musicSetting.GlobalMusicVolume(), v);
  }
}

TEST_F(Audible, ASliderListensOnlyWhileEnabledAndNeedsItsSetting) {
  auto& grow = object("Settings").addComponent<cupful::ShapeGrowSpeedSetting>();
  // Written after the setting was added and still shown by the slider, so the stored value is not
  // fixed at the moment the setting is created.
  prefs.setReal("ShapeGrowSpeed", 1.5);
  Slider& g = slider<cupful::ShapeGrowSpeedSliderListener>(0.5f, 2, 1);
  EXPECT_FLOAT_EQ(g.value(), 1.5f);
  g.setValue(2);
  EXPECT_FLOAT_EQ(grow.ShapeGrowSpeedMultiplier(), 2);
  // Only the listener is switched off; the slider itself still takes the new value, which then
  // reaches nobody.
  g.gameObject().getComponent<cupful::ShapeGrowSpeedSliderListener>()->setEnabled(false);
  g.setValue(0.75f);
  EXPECT_FLOAT_EQ(grow.ShapeGrowSpeedMultiplier(), 2);

  // A scene without the setting: a warning naming the object, the listener and the type.
  engine::Log::clear();
  Slider& orphan = slider<cupful::SoundsVolumeSliderListener>(0, 1, 0.3f);
  orphan.setValue(0.9f);
  // Without a setting in the scene there is nobody to store the value, so moving the slider leaves
  // no preference behind.
  EXPECT_FALSE(prefs.hasKey("SoundsVolume"));
  EXPECT_TRUE(testing_levels::logged("SoundsVolumeSliderListener on 'Slider': the scene has no SoundsVolumeSetting"));
}

TEST_F(Audible, AValueTextFollowsItsSlider) {
  using F = cupful::SliderValueText::Format;
  struct Case {
    float value;
    F format;
    const char* text;
  };
  // Percentages are rounded to whole numbers, so 13.7 becomes 14. Factors keep at most two
  // decimals and drop trailing zeros: 1.375 gives 1.38 while 0.5 stays 0.5.
  for (const Case& c : {Case{0.4f, F::Percent, "40%"}, Case{0.137f, F::Percent, "14%"}, Case{0, F::Percent, "0%"},
                        Case{1, F::Factor, "1\u00d7"}, Case{1.25f, F::Factor, "1.25\u00d7"},
                        Case{0.5f, F::Factor, "0.5\u00d7"}, Case{1.375f, F::Factor, "1.38\u00d7"}})
    EXPECT_EQ(cupful::SliderValueText::Describe(c.value, c.format), c.text) << c.value;

  Slider& g = slider<cupful::ShapeGrowSpeedSliderListener>(0.5f, 2, 1.5f);
  SceneObject& o = object("Value");
  auto& text = o.addComponent<engine::Text>();
  auto& value = o.addComponent<cupful::SliderValueText>();
  value.slider = &g;
  value.format = F::Factor;
  // The component was enabled as soon as it was added, before it had a slider or format. Switching
  // it off and on runs its enabling again with both in place.
  value.setEnabled(false);
  value.setEnabled(true);
  EXPECT_EQ(text.text, "1.5\u00d7");
  g.setValue(2);
  EXPECT_EQ(text.text, "2\u00d7");
}

TEST_F(Audible, AppliersScaleTheirOwnObjectOnceWhenEnabled) {
  prefs.setReal("ShapeGrowSpeed", 2);
  prefs.setReal("SoundsVolume", 0.5);
  auto& growSetting = object("Settings").addComponent<cupful::ShapeGrowSpeedSetting>();
  object("Settings").addComponent<cupful::SoundsVolumeSetting>();

  SceneObject& shape = object("Shape");
  auto& grow = shape.addComponent<cupful::ShapeGrow>();
  grow.growSpeed = 1;
  grow.rotSpeed = 70;
  AudioSource& thrown = source(shape, "a", 0.8f);
  shape.addComponent<cupful::UpdateGrowSpeedFromSettings>();
  shape.addComponent<cupful::UpdateVolumeFromSettings>();
  // The growth applier works the moment it is enabled: 1 × 2, without waiting for a frame.
  EXPECT_FLOAT_EQ(grow.growSpeed, 2);
  EXPECT_FLOAT_EQ(grow.rotSpeed, 70);  // only the growth
  EXPECT_FLOAT_EQ(thrown.volume(), 0.8f);  // not yet: the setting's first write captures and scales it
  // The sound setting's first frame captures 0.8 and applies the multiplier of 0.5. The applier on
  // the same object must leave the volume alone until then, or it would be halved twice.
  frames(1);
  EXPECT_FLOAT_EQ(thrown.volume(), 0.4f);  // once, not 0.8 × 0.5 × 0.5

  SceneObject& later = object("Later");  // made after the capture: its applier scales it
  AudioSource& laterSound = source(later, "a", 0.6f);
  later.addComponent<cupful::UpdateVolumeFromSettings>();
  // The capture is over, so the applier acts at once: 0.6 × 0.5.
  EXPECT_FLOAT_EQ(laterSound.volume(), 0.3f);

  growSetting.ShapeGrowSpeedMultiplier(3);  // a shape enabled before keeps its rate
  frames(1);
  EXPECT_FLOAT_EQ(grow.growSpeed, 2);

  engine::Log::clear();
  object("NoGrow").addComponent<cupful::UpdateGrowSpeedFromSettings>();  // nothing to multiply, quietly
  EXPECT_TRUE(engine::Log::lines().empty());
}

TEST(ExperimentalModeSwitcher, SwapsTheButtonsFromTheAuthoredEntry) {
  testing_levels::DataFolder data;
  // Entries 2 and 3 lie on either side of the switch, and 5 shows that it stays switched.
  for (int entry : {2, 3, 5}) {
    engine::Engine eng;
    engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
    // Stores one less than the entry under test, 2 for entry 3, because the visit itself makes up
    // the last one.
    prefs.setInt("LevelAttempts_1", entry - 1);
    SceneObject& shop = eng.scene().createObject("Shop");
    SceneObject& mode = eng.scene().createObject("Mode");
    // Starts in the state expected below the threshold, with the shop shown and the mode hidden,
    // so from entry 3 on both buttons have to change.
    mode.setActive(false);
    SceneObject& level = eng.scene().createObject("Level");
    level.addComponent<cupful::Level>().levelNumber = 1;
    level.addComponent<cupful::LevelDB>();
    auto& sw = eng.scene().createObject("Switcher").addComponent<cupful::ExperimentalModeSwitcher>();
    sw._shopButton = &shop;
    sw._modeButton = &mode;
    eng.frame();
    EXPECT_EQ(shop.activeSelf(), entry < 3) << entry;
    EXPECT_EQ(mode.activeSelf(), entry >= 3) << entry;
    EXPECT_TRUE(testing_levels::logged(std::to_string(entry))) << entry;
  }
}

// ---------------------------------------------------------------- music

TEST(RandomLoopedMusic, SongsNeverRepeatBackToBack) {
  struct Case {
    std::vector<std::string> songs;
    bool randomizeFirst;
    std::vector<std::string> firstFour;  // empty: only checked for repeats
  };
  const Case cases[] = {
      {{"a", "b"}, false, {"a", "b", "a", "b"}},
      {{"a", "b", "c"}, true, {}},
  };
  // A fixed seed makes the random order the same on every run, so a failure can be repeated.
  engine::Random::seed(7);
  for (const Case& c : cases) {
    // A new engine for each case keeps the play histories apart.
    engine::Engine e{std::make_unique<engine::FixedClock>(0.05)};
    engine::Audio& au = e.emplace<engine::Audio>(e.time());
    for (const char* n : {"a", "b", "c"}) au.addSilentClip(n, 0.1);  // a switch every other frame
    SceneObject& o = e.scene().createObject("Music");
    o.setActive(false);  // wakes with its songs set
    auto& src = o.addComponent<AudioSource>();
    src.setClip("a");
    auto& loop = o.addComponent<cupful::RandomLoopedMusic>();
    loop.songs = c.songs;
    loop.randomizeFirst = c.randomizeFirst;
    o.setActive(true);
    for (int i = 0; i < 400; ++i) e.frame();
    std::vector<std::string> order;
    for (const engine::PlayRecord& r : au.history()) order.push_back(r.clip);
    // A song of 0.1 s lasts two frames, so 400 frames give roughly 200 songs. The bound leaves
    // some slack and guards the checks below against a history that is too short to mean anything.
    ASSERT_GT(order.size(), 150u);
    // With two songs and no repeats there is nothing to choose, so the order is fixed even though
    // the picks are random.
    if (!c.firstFour.empty()) {
      EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), c.firstFour);
    }
    if (c.randomizeFirst) {
      // The source holds "a" beforehand, so a randomized first song has to be a different one.
      EXPECT_NE(order.front(), "a");
    }
    std::set<std::string> seen;
    for (size_t i = 0; i < order.size(); ++i) {
      seen.insert(order[i]);
      if (i > 0) {
        ASSERT_NE(order[i], order[i - 1]) << "at " << i;
      }
    }
    // Avoiding repeats alone could be met by alternating between two of three songs; this makes
    // sure that each one gets played.
    EXPECT_EQ(seen.size(), c.songs.size());
    // Each song plays to its end before the next starts: the chain follows the clip's length.
    for (size_t i = 0; i + 1 < 10; ++i) EXPECT_NEAR(au.history()[i].endedAt, au.history()[i + 1].startedAt, 1e-6);
  }
}

TEST_F(Audible, TooFewSongsOrAMissingClipNeverHangs) {
  struct Case {
    std::vector<std::string> songs;
    const char* clip;
    const char* warning;
  };
  const Case cases[] = {
      {{"a"}, "a", "needs a song other than the one playing"},
      {{}, "a", "needs a song other than the one playing"},
      {{"a", "a"}, "a", "needs a song other than the one playing"},
      {{"missing", "missing2"}, "", "can't be played; the music stops here"},
  };
  for (const Case& c : cases) {
    engine::Log::clear();
    SceneObject& o = object("Music");
    source(o, c.clip, 1);
    auto& loop = o.addComponent<cupful::RandomLoopedMusic>();
    // The object is already active and awake when its songs arrive, so the first pick is triggered
    // by hand below.
    loop.songs = c.songs;
    // Drawing until a different song turns up would never end for these lists, so coming back from
    // this call is part of the check. {"a", "a"} has two entries but still only one song.
    loop.PlayRandomSong();
    // 50 frames are 2.5 s, longer than the 1 s clip, so the end of the song is covered too.
    frames(50);
    EXPECT_TRUE(testing_levels::logged(c.warning)) << c.songs.size();
    // Removes this case's music before the next one; the frame after it carries out the
    // destruction.
    eng.destroy(o);
    frames(1);
  }
}

TEST_F(Audible, ASecondMusicObjectRemovesItselfAndTheFirstPlaysOnAcrossLoads) {
  auto scenes = std::make_shared<testing_support::CodeSceneSource>();
  for (const char* name : {"One", "Two"})
    scenes->scenes[name] = [](engine::StagedObjects& s) {
      SceneObject& m = stage(s, "Music");
      m.addComponent<cupful::GlobalMusic>();
      auto& src = m.addComponent<AudioSource>();
      src.setClip("c");
      src.setLoop(true);
      m.addComponent<cupful::RandomLoopedMusic>().songs = {"c", "b"};
      stage(s, "Other");
    };
  eng.setSceneSource(scenes);
  ASSERT_TRUE(eng.loadSceneNow("One"));
  frames(10);
  cupful::GlobalMusic* first = eng.scene().find<cupful::GlobalMusic>();
  ASSERT_NE(first, nullptr);
  // Tells whether the first music object survived. It is asserted before the raw pointer is used
  // again, since that pointer would dangle if the wrong copy had been removed.
  const engine::Ref<cupful::GlobalMusic> firstRef(first);
  // Going back to "One" matters as well: the scene the music came from brings a fresh copy with
  // every load.
  for (const char* next : {"Two", "One"}) {
    eng.loadScene(next);
    frames(1);  // the load happens at the end of this frame
    EXPECT_EQ(eng.scene().findAll<cupful::GlobalMusic>().size(), 1u) << next;  // the copy is out at once
    frames(1);
    ASSERT_TRUE(firstRef) << next;
    EXPECT_EQ(eng.scene().findAll<cupful::GlobalMusic>(), std::vector<cupful::GlobalMusic*>{first});
    EXPECT_EQ(eng.scene().objects().size(), 2u) << next;  // the music and the new scene's Other
  }
  // All frames so far make 14 × 0.05 = 0.7 s, within the 3 s of "c", so no change of song is due
  // and a second entry could only be a restart.
  EXPECT_EQ(started(), std::vector<std::string>{"c"});  // one playback, never restarted
  // A negative end time marks a playback that is still running.
  EXPECT_LT(audio.history().front().endedAt, 0);
  EXPECT_TRUE(first->getComponent<AudioSource>()->isPlaying());

  // Two music objects in one scene file: one stays.
  scenes->scenes["Double"] = [](engine::StagedObjects& s) {
    stage(s, "M1").addComponent<cupful::GlobalMusic>();
    stage(s, "M2").addComponent<cupful::GlobalMusic>();
  };
  // Clears away the music kept from the earlier loads; otherwise that one could be the single
  // survivor and the pair in the file would not be tested against each other.
  eng.shutdown();
  ASSERT_TRUE(eng.loadSceneNow("Double"));
  frames(1);
  EXPECT_EQ(eng.scene().findAll<cupful::GlobalMusic>().size(), 1u);
}

TEST_F(Audible, APressPlaysFromTheStartAndADragStopsIt) {
  SceneObject& button = object("Button");
  AudioSource& press = source(button, "b", 1);
  auto& sound = button.addComponent<cupful::PlaySoundOnPointerDown>();
  sound.audioSource = &press;
  // The handlers are called directly with an empty event, so no pointer input or hit test is
  // involved.
  const engine::PointerEvent e{};
  sound.onPointerDown(e);
  frames(4);
  EXPECT_TRUE(press.isPlaying());
  // Four frames of 0.05 s.
  EXPECT_NEAR(press.time(), 0.2, 1e-6);
  sound.onBeginDrag(e);
  EXPECT_FALSE(press.isPlaying());
  sound.onPointerDown(e);
  EXPECT_NEAR(press.time(), 0, 1e-9);
  // The second press adds its own record, so it is a new playback and not the stopped one resumed.
  EXPECT_EQ(started(), (std::vector<std::string>{"b", "b"}));
}
