/*
 * Fills the global component registry with the settings, slider, music and press-sound classes,
 * each under a string name. The chained calls then describe the class just added: needs declares a
 * dependency, alias a second name, field ties a name to a member pointer and method ties one to a
 * member function. The strings are what scene data refers to, so changing one affects scenes,
 * while a C++ member can be renamed without touching its string.
 */
#include "settings/register.h"

#include "platform/audio/audio_source.h"
#include "platform/scene/registration.h"
#include "platform/scene/scene_source.h"
#include "platform/ui/button.h"
#include "settings/music.h"
#include "settings/settings.h"

namespace cupful {

void registerSettingsComponents() {
  // The function's own address is the key, so a repeated call returns here before adding a name
  // twice.
  if (!engine::ComponentRegistry::firstTime(&registerSettingsComponents)) return;
  auto& r = engine::ComponentRegistry::global();
  r.add<GlobalMusicVolumeSetting>("GlobalMusicVolumeSetting")
      .needs<GlobalMusic>();
  r.add<SoundsVolumeSetting>("SoundsVolumeSetting");
  r.add<ShapeGrowSpeedSetting>("ShapeGrowSpeedSetting");
  // Both method pointers name the base class, where UpdateDb and UpdateSlider are declared; its
  // virtual calls lead to the setting of the concrete listener.
  r.add<GlobalMusicVolumeSliderListener>("GlobalMusicVolumeSliderListener")
      .method("UpdateDb", &SettingSliderListener::UpdateDb)
      .method("UpdateSlider", &SettingSliderListener::UpdateSlider);
  r.add<SoundsVolumeSliderListener>("SoundsVolumeSliderListener")
      .method("UpdateDb", &SettingSliderListener::UpdateDb)
      .method("UpdateSlider", &SettingSliderListener::UpdateSlider);
  r.add<ShapeGrowSpeedSliderListener>("ShapeGrowSpeedSliderListener")
      .method("UpdateDb", &SettingSliderListener::UpdateDb)
      .method("UpdateSlider", &SettingSliderListener::UpdateSlider);
  // These strings are the spellings of the enum values that the format field below can take.
  engine::EnumNames<SliderValueText::Format>::set(
      {{"Percent", SliderValueText::Format::Percent}, {"Factor", SliderValueText::Format::Factor}});
  r.add<SliderValueText>("SliderValueText")
      .field("slider", &SliderValueText::slider, "The slider whose value is shown")
      .field("format", &SliderValueText::format, "Percent (the value x 100, \"40%\") or Factor (\"1.25x\")");
  r.add<UpdateVolumeFromSettings>("UpdateVolumeFromSettings");
  r.add<UpdateGrowSpeedFromSettings>("UpdateGrowSpeedFromSettings");
  r.add<ExperimentalModeSwitcher>("ExperimentalModeSwitcher")
      .alias("ExpiirementalModeSwitcher")
      .field("_shopButton", &ExperimentalModeSwitcher::_shopButton, "Hidden once the level was entered _attemptsToAction times")
      .field("_modeButton", &ExperimentalModeSwitcher::_modeButton, "Shown once the level was entered _attemptsToAction times")
      .field("_attemptsToAction", &ExperimentalModeSwitcher::_attemptsToAction, "Entries of the current level (this one included) from which the buttons switch");

  r.add<GlobalMusic>("GlobalMusic");
  r.add<RandomLoopedMusic>("RandomLoopedMusic")
      .field("songs", &RandomLoopedMusic::songs,
             [](RandomLoopedMusic& m, const engine::Json& j, engine::LoadContext& ctx) {
               // The whole list is read first, then each name is checked. Once the context has
               // failed, whether from the read or from an earlier song, the remaining names are
               // passed over.
               engine::readField(j, m.songs, ctx);
               for (const std::string& song : m.songs)
                 if (!ctx.failed() && !engine::isPlainName(song))
                   ctx.fail("song \"" + song + "\" is not a plain name (a file in assets/audio, without .wav)");
             },
             "Clips the music rotates through: names of files in assets/audio, without .wav")
      .field("randomizeFirst", &RandomLoopedMusic::randomizeFirst, "True: the first song is drawn from songs; false: it is the clip already on the source")
      .method("PlayRandomSong", &RandomLoopedMusic::PlayRandomSong);
  r.add<PlaySoundOnPointerDown>("PlaySoundOnPointerDown").field("audioSource", &PlaySoundOnPointerDown::audioSource, "The source to play; none does nothing");
}

}  // namespace cupful
