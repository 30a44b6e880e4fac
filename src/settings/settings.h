#pragma once
/// @file
/// The player's three settings (music volume, sound volume, shape grow speed), the sliders that
/// show and change them, and the appliers that put them on one object when it is enabled.
///
/// Each setting lives in the preference store under its key and is read and written at each use,
/// never cached. A scene that shows a slider or holds an applier also holds the matching setting
/// component (the slider listeners and appliers find it by type; without one they warn and do
/// nothing). None of these components survives a scene load.

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene.h"

namespace engine {
class AudioSource;
class Slider;
class SceneObject;
}  // namespace engine

namespace cupful {

class ShapeGrow;

/// The music volume: an absolute volume (0 silent … 1 full) of the one music source, the
/// AudioSource on the object that carries GlobalMusic.
class GlobalMusicVolumeSetting : public engine::Component {
 public:
  static constexpr const char* GlobalMusicVolumeKey = "GlobalMusicVolume";
  static constexpr float DefaultGlobalAudioVolume = 0.4f;

  /// The stored value, or the default.
  float GlobalMusicVolume() const;
  /// Stores `value`, then sets the music source's volume to it. The source is looked up on the
  /// first write that finds the scene's GlobalMusic and kept from then on; without one the value
  /// is only stored (the next write looks again).
  void GlobalMusicVolume(float value);

  /// Writes the stored value (or the default) back: applies it and stores the default on a
  /// fresh install.
  void start() override;

 private:
  engine::Ref<engine::AudioSource> globalAudioSource;
};

/// The sound volume: a multiplier of the authored volume of every source other than the music.
class SoundsVolumeSetting : public engine::Component {
 public:
  static constexpr const char* SoundsVolumeKey = "SoundsVolume";
  static constexpr float DefaultSoundsVolume = 1.0f;

  /// The stored value, or the default.
  float SoundsVolumeMultiper() const;
  /// Stores `value`. The first write captures every AudioSource on an active object with its
  /// volume at that moment; every write sets each captured source (but the music's) to its
  /// captured volume × `value`. Sources made later are not affected (they carry
  /// UpdateVolumeFromSettings); captured sources destroyed since are skipped.
  void SoundsVolumeMultiper(float value);

  /// Writes the stored value (or the default) back: captures and applies it.
  void start() override;

  /// The sources captured by the first write (empty before it).
  size_t CapturedCount() const { return audioSources.size(); }
  /// Whether the first write has captured the scene's sources.
  bool Captured() const { return captured_; }

 private:
  std::vector<engine::Ref<engine::AudioSource>> audioSources;
  std::vector<float> initialVolumes;
  bool captured_ = false;
};

/// The grow speed: a multiplier of a shape's authored grow speed, applied by
/// UpdateGrowSpeedFromSettings when a shape is enabled. Writing only stores it.
class ShapeGrowSpeedSetting : public engine::Component {
 public:
  static constexpr const char* ShapeGrowSpeedMultiplierKey = "ShapeGrowSpeed";
  static constexpr float DefaultShapeGrowSpeedMultiplier = 1.0f;

  float ShapeGrowSpeedMultiplier() const;
  void ShapeGrowSpeedMultiplier(float value);
};

/// Base of the three slider listeners, on the object of a Slider. While enabled it listens to
/// the slider's changes and writes each one to its setting (UpdateDb); when enabled it first
/// finds the scene's setting and shows the stored value on the slider (UpdateSlider), through
/// the slider's normal setter, so a change there is written back at once. Without a setting in
/// the scene it warns and stays unsubscribed.
class SettingSliderListener : public engine::Component {
 public:
  /// The slider's value-changed handler: writes `val` to the setting.
  void UpdateDb(float val);
  /// Sets the slider to the stored value.
  void UpdateSlider();

  /// Finds the setting and the slider, subscribes UpdateDb, then runs UpdateSlider.
  void onEnable() final;
  /// Unsubscribes UpdateDb.
  void onDisable() final;

 protected:
  /// `who` and `settingType` name this listener and its setting in warnings.
  SettingSliderListener(const char* who, const char* settingType) : who_(who), settingType_(settingType) {}
  /// Finds the scene's setting of this kind; false when there is none.
  virtual bool FindSetting() = 0;
  /// The stored value; nullopt once the setting is gone.
  virtual std::optional<float> ReadSetting() const = 0;
  virtual void WriteSetting(float value) = 0;

  engine::Ref<engine::Slider> slider;

 private:
  const char* who_;
  const char* settingType_;
  engine::SubscriptionToken token_ = 0;
};

/// A slider listener of one setting class, read and written through its property.
template <class Setting, float (Setting::*Get)() const, void (Setting::*Set)(float)>
class SettingSliderListenerOf : public SettingSliderListener {
 protected:
  using SettingSliderListener::SettingSliderListener;
  bool FindSetting() override {
    setting = scene().template find<Setting>();
    return setting.get() != nullptr;
  }
  std::optional<float> ReadSetting() const override {
    const Setting* s = setting.get();
    return s ? std::optional<float>((s->*Get)()) : std::nullopt;
  }
  void WriteSetting(float value) override {
    if (Setting* s = setting.get()) (s->*Set)(value);
  }

  engine::Ref<Setting> setting;
};

class GlobalMusicVolumeSliderListener final
    : public SettingSliderListenerOf<GlobalMusicVolumeSetting, &GlobalMusicVolumeSetting::GlobalMusicVolume,
                                     &GlobalMusicVolumeSetting::GlobalMusicVolume> {
 public:
  GlobalMusicVolumeSliderListener() : SettingSliderListenerOf("GlobalMusicVolumeSliderListener", "GlobalMusicVolumeSetting") {}
};

class SoundsVolumeSliderListener final
    : public SettingSliderListenerOf<SoundsVolumeSetting, &SoundsVolumeSetting::SoundsVolumeMultiper,
                                     &SoundsVolumeSetting::SoundsVolumeMultiper> {
 public:
  SoundsVolumeSliderListener() : SettingSliderListenerOf("SoundsVolumeSliderListener", "SoundsVolumeSetting") {}
};

class ShapeGrowSpeedSliderListener final
    : public SettingSliderListenerOf<ShapeGrowSpeedSetting, &ShapeGrowSpeedSetting::ShapeGrowSpeedMultiplier,
                                     &ShapeGrowSpeedSetting::ShapeGrowSpeedMultiplier> {
 public:
  ShapeGrowSpeedSliderListener() : SettingSliderListenerOf("ShapeGrowSpeedSliderListener", "ShapeGrowSpeedSetting") {}
};

/// Shows a slider's value on the Text of its own object, kept up to date while enabled: as a
/// percentage ("40%", the value × 100) or as a factor ("1.25×", at most two decimals).
class SliderValueText : public engine::Component {
 public:
  enum class Format { Percent, Factor };
  // --- Authored ---
  engine::Ref<engine::Slider> slider;
  Format format = Format::Percent;

  /// The text for `value` in `format`.
  static std::string Describe(float value, Format format);

  void onEnable() override;
  void onDisable() override;

 private:
  void Show(float value);
  engine::SubscriptionToken token_ = 0;
};

/// On an object made after the scene started (a shape): each time it is enabled, its own
/// AudioSource's volume is multiplied by the sound volume. Enabled before the scene's sound
/// setting has captured its sources (an object made on the scene's first frame ahead of it), it
/// leaves the source to that capture, which scales it once.
class UpdateVolumeFromSettings : public engine::Component {
 public:
  void onEnable() override;

 private:
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<SoundsVolumeSetting> soundsVolumeSetting;
};

/// On a shape: each time it is enabled, its ShapeGrow's grow speed is multiplied by the grow-speed
/// setting (the spin is not). Without a ShapeGrow on the object nothing is multiplied.
class UpdateGrowSpeedFromSettings : public engine::Component {
 public:
  void onEnable() override;

 private:
  engine::Ref<ShapeGrow> shapeGrow;
  engine::Ref<ShapeGrowSpeedSetting> shapeGrowSpeedSetting;
};

/// Once the player has entered the current level `_attemptsToAction` times (this entry
/// included), hides `_shopButton` and shows `_modeButton`, on its first frame. Never undone
/// within the scene.
class ExperimentalModeSwitcher : public engine::Component {
 public:
  // --- Authored ---
  engine::Ref<engine::SceneObject> _shopButton;
  engine::Ref<engine::SceneObject> _modeButton;
  int _attemptsToAction = 3;

  void start() override;
};

}  // namespace cupful
