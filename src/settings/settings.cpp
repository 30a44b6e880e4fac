/*
 * Carries the player's settings between the preference store, the sliders and the objects they
 * affect. A slider change runs through UpdateDb and WriteSetting to the setting's setter, which
 * stores the value and, for the two volumes, also puts it on audio sources. On enable the path is
 * reversed: the stored value is read and set on the slider. Objects made later take their
 * multiplier from the setting components when enabled, and the sound volume relies on a one-time
 * capture of the scene's sources to decide who scales which source.
 */
#include "settings/settings.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "levels/level_db.h"
#include "platform/audio/audio_source.h"
#include "platform/log/log.h"
#include "platform/math/number_text.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "settings/music.h"
#include "shapes/shape.h"

namespace cupful {

namespace {

// The stored real under `key`, or `def` (also when the engine has no preference store).
float readSetting(const engine::Component& self, const char* key, float def) {
  const engine::PrefStore* prefs = self.engine().get<engine::PrefStore>();
  return prefs ? static_cast<float>(prefs->getReal(key, def)) : def;
}

// Stores a float as the decimal it stands for (0.4, not 0.4000000059604645), so the store and
// the run report read as the player chose.
void writeSetting(const engine::Component& self, const char* key, float value) {
  engine::PrefStore* prefs = self.engine().get<engine::PrefStore>();
  if (!prefs) {
    // Only the storing is given up here: the volume setters still go on to apply the value to
    // their sources, while later reads return the default.
    engine::Log::warning(std::string("Settings on '") + self.gameObject().name() + "': no preference store; \"" +
                         key + "\" is not kept");
    return;
  }
  prefs->setReal(key, std::strtod(engine::shortestText(value).c_str(), nullptr));
}

// The scene's T into `slot`; a warning naming the object, the component and the missing type
// when there is none.
template <class T>
T* findInScene(const engine::Component& self, engine::Ref<T>& slot, const char* who, const char* what) {
  // The slot is overwritten on each call, so a handle from an earlier enable is not reused.
  slot = self.scene().find<T>();
  if (!slot)
    engine::Log::warning(std::string(who) + " on '" + self.gameObject().name() + "': the scene has no " + what);
  return slot.get();
}

}  // namespace

// ---------------------------------------------------------------- GlobalMusicVolumeSetting

float GlobalMusicVolumeSetting::GlobalMusicVolume() const {
  return readSetting(*this, GlobalMusicVolumeKey, DefaultGlobalAudioVolume);
}

void GlobalMusicVolumeSetting::GlobalMusicVolume(float value) {
  writeSetting(*this, GlobalMusicVolumeKey, value);
  if (!globalAudioSource) {
    GlobalMusic* music = scene().find<GlobalMusic>();
    if (!music) return;
    // A music object without an AudioSource leaves the handle empty, so the next write looks
    // again.
    globalAudioSource = music->getComponent<engine::AudioSource>();
  }
  if (engine::AudioSource* source = globalAudioSource.get()) source->setVolume(value);
}

// The inner call is the getter overload, the outer one the setter. With nothing stored, 0.4 is
// read as the default, written to the store and set on the source.
void GlobalMusicVolumeSetting::start() { GlobalMusicVolume(GlobalMusicVolume()); }

// ---------------------------------------------------------------- SoundsVolumeSetting

float SoundsVolumeSetting::SoundsVolumeMultiper() const {
  return readSetting(*this, SoundsVolumeKey, DefaultSoundsVolume);
}

void SoundsVolumeSetting::SoundsVolumeMultiper(float value) {
  writeSetting(*this, SoundsVolumeKey, value);
  // A flag rather than a test for an empty list, so a scene without sources is also captured only
  // once. The capture must come before the loop below changes a volume, or scaled volumes would be
  // taken for authored ones.
  if (!captured_) {
    captured_ = true;
    for (engine::AudioSource* source : scene().findAll<engine::AudioSource>()) {
      // The two lists run in parallel: entry i of one belongs to entry i of the other, so they
      // must grow together.
      audioSources.emplace_back(source);
      initialVolumes.push_back(source->volume());
    }
  }
  for (size_t i = 0; i < audioSources.size(); ++i) {
    engine::AudioSource* source = audioSources[i].get();
    // Skipped entries stay in both lists, which keeps the indices matching.
    if (!source || source->getComponent<GlobalMusic>()) continue;  // destroyed since, or the music
    // Scaled from the captured volume, not the current one, so writes don't build up: a source
    // captured at 0.8 goes to 0.4 for 0.5 and back to 0.8 for 1. Scaling the current volume could
    // never bring it back from 0.
    source->setVolume(initialVolumes[i] * value);
  }
}

// If a slider has already written the setting, the capture is done and this only sets the same
// volumes again.
void SoundsVolumeSetting::start() { SoundsVolumeMultiper(SoundsVolumeMultiper()); }

// ---------------------------------------------------------------- ShapeGrowSpeedSetting

float ShapeGrowSpeedSetting::ShapeGrowSpeedMultiplier() const {
  return readSetting(*this, ShapeGrowSpeedMultiplierKey, DefaultShapeGrowSpeedMultiplier);
}

void ShapeGrowSpeedSetting::ShapeGrowSpeedMultiplier(float value) {
  // Shapes that are already enabled keep their speed, since the multiplier is read in
  // UpdateGrowSpeedFromSettings::onEnable.
  writeSetting(*this, ShapeGrowSpeedMultiplierKey, value);
}

// ---------------------------------------------------------------- slider listeners

void SettingSliderListener::onEnable() {
  // Searched before the slider is checked, so an object that lacks both gets both warnings.
  const bool haveSetting = FindSetting();
  if (!haveSetting)
    engine::Log::warning(std::string(who_) + " on '" + gameObject().name() + "': the scene has no " + settingType_);
  slider = getComponent<engine::Slider>();
  if (!slider) {
    engine::Log::warning(std::string(who_) + " on '" + gameObject().name() + "': no Slider on its object");
    return;
  }
  if (!haveSetting) return;
  // Subscribed before UpdateSlider, so a change made by that first setValue already reaches
  // UpdateDb.
  token_ = slider->valueChanged.subscribe(this, [this](float v) { UpdateDb(v); });
  UpdateSlider();
}

void SettingSliderListener::onDisable() {
  // The slider may be gone before this listener is disabled, hence the check. After an enable that
  // stopped early, token_ is still 0 here.
  if (engine::Slider* s = slider.get()) s->valueChanged.unsubscribe(token_);
  token_ = 0;
}

void SettingSliderListener::UpdateDb(float val) { WriteSetting(val); }

void SettingSliderListener::UpdateSlider() {
  // Empty once the setting component is gone; the slider then keeps the value it shows.
  const std::optional<float> stored = ReadSetting();
  if (engine::Slider* s = slider.get(); s && stored) s->setValue(*stored);
}

// ---------------------------------------------------------------- SliderValueText

std::string SliderValueText::Describe(float value, Format format) {
  // NaN is the one value that differs from itself; it is shown as 0, because lround has no defined
  // result for it.
  if (!(value == value)) value = 0;
  // Rounded to the nearest whole percent, halves away from zero: 0.404 gives 40.4 and so "40%".
  // The factor below is rounded in hundredths: 1.256 gives 125.6, then 126, then 1.26.
  if (format == Format::Percent) return std::to_string(static_cast<long>(std::lround(value * 100.0))) + "%";
  // At most two decimals, without trailing zeros: 1.25, 1.5, 2.
  return engine::fixedText(std::round(value * 100.0) / 100.0) + "\u00d7";
}

void SliderValueText::onEnable() {
  engine::Slider* s = slider.get();
  if (!s) {
    engine::Log::warning("SliderValueText on '" + gameObject().name() + "': no slider to show");
    return;
  }
  token_ = s->valueChanged.subscribe(this, [this](float v) { Show(v); });
  // The subscription reports changes only, so the present value has to be drawn once by hand.
  Show(s->value());
}

void SliderValueText::onDisable() {
  if (engine::Slider* s = slider.get()) s->valueChanged.unsubscribe(token_);
  token_ = 0;
}

void SliderValueText::Show(float value) {
  // Without a Text on the object the value is dropped with no warning.
  if (auto* text = getComponent<engine::Text>()) text->text = Describe(value, format);
}

// ---------------------------------------------------------------- appliers

void UpdateVolumeFromSettings::onEnable() {
  audioSource = getComponent<engine::AudioSource>();
  SoundsVolumeSetting* setting =
      findInScene(*this, soundsVolumeSetting, "UpdateVolumeFromSettings", "SoundsVolumeSetting");
  engine::AudioSource* source = audioSource.get();
  if (!source) {
    engine::Log::warning("UpdateVolumeFromSettings on '" + gameObject().name() + "': no AudioSource on its object");
    return;
  }
  // Scaled here and again by the capture, it would play at the multiplier squared.
  if (setting && setting->Captured()) source->setVolume(source->volume() * setting->SoundsVolumeMultiper());
}

void UpdateGrowSpeedFromSettings::onEnable() {
  shapeGrow = getComponent<ShapeGrow>();
  ShapeGrowSpeedSetting* setting =
      findInScene(*this, shapeGrowSpeedSetting, "UpdateGrowSpeedFromSettings", "ShapeGrowSpeedSetting");
  // A missing setting has been warned about by findInScene; a missing ShapeGrow passes silently.
  if (ShapeGrow* grow = shapeGrow.get(); grow && setting) grow->MultiplyGrowSpeed(setting->ShapeGrowSpeedMultiplier());
}

// ---------------------------------------------------------------- ExperimentalModeSwitcher

void ExperimentalModeSwitcher::start() {
  engine::Ref<LevelDB> levelDb;
  const LevelDB* db = findInScene(*this, levelDb, "ExperimentalModeSwitcher", "LevelDB");
  // Without a LevelDB the count is 0, which with the default threshold of 3 leaves both buttons as
  // they are.
  const int attempts = db ? db->GetCurrentLevelAttempts() : 0;
  engine::Log::info(std::to_string(attempts));
  // The threshold itself counts: with 3, a count of 2 returns here and a count of 3 switches the
  // buttons.
  if (attempts < _attemptsToAction) return;
  // Each button is checked on its own, so a scene may set just one of them.
  if (engine::SceneObject* shop = _shopButton.get()) shop->setActive(false);
  if (engine::SceneObject* mode = _modeButton.get()) mode->setActive(true);
}

}  // namespace cupful
