#include "settings/register.h"

#include "platform/audio/audio_source.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_source.h"
#include "platform/ui/button.h"
#include "settings/music.h"
#include "settings/settings.h"

namespace cupful {

void registerSettingsComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  r.add<GlobalMusicVolumeSetting>("GlobalMusicVolumeSetting");
  r.add<SoundsVolumeSetting>("SoundsVolumeSetting");
  r.add<ShapeGrowSpeedSetting>("ShapeGrowSpeedSetting");
  r.add<GlobalMusicVolumeSliderListener>("GlobalMusicVolumeSliderListener")
      .method("UpdateDb", &SettingSliderListener::UpdateDb)
      .method("UpdateSlider", &SettingSliderListener::UpdateSlider);
  r.add<SoundsVolumeSliderListener>("SoundsVolumeSliderListener")
      .method("UpdateDb", &SettingSliderListener::UpdateDb)
      .method("UpdateSlider", &SettingSliderListener::UpdateSlider);
  r.add<ShapeGrowSpeedSliderListener>("ShapeGrowSpeedSliderListener")
      .method("UpdateDb", &SettingSliderListener::UpdateDb)
      .method("UpdateSlider", &SettingSliderListener::UpdateSlider);
  engine::EnumNames<SliderValueText::Format>::set(
      {{"Percent", SliderValueText::Format::Percent}, {"Factor", SliderValueText::Format::Factor}});
  r.add<SliderValueText>("SliderValueText")
      .field("slider", &SliderValueText::slider)
      .field("format", &SliderValueText::format);
  r.add<UpdateVolumeFromSettings>("UpdateVolumeFromSettings");
  r.add<UpdateGrowSpeedFromSettings>("UpdateGrowSpeedFromSettings");
  r.add<ExpiirementalModeSwitcher>("ExpiirementalModeSwitcher")
      .field("_shopButton", &ExpiirementalModeSwitcher::_shopButton)
      .field("_modeButton", &ExpiirementalModeSwitcher::_modeButton)
      .field("_attemptsToAction", &ExpiirementalModeSwitcher::_attemptsToAction);

  r.add<GlobalMusic>("GlobalMusic");
  r.add<RandomLoopedMusic>("RandomLoopedMusic")
      .field("songs",
             [](RandomLoopedMusic& m, const engine::Json& j, engine::LoadContext& ctx) {
               engine::FieldCodec<std::vector<std::string>>::read(j, m.songs, ctx);
               for (const std::string& song : m.songs)
                 if (!ctx.failed() && !engine::isPlainName(song))
                   ctx.fail("song \"" + song + "\" is not a plain name (a file in assets/audio, without .wav)");
             })
      .field("randomizeFirst", &RandomLoopedMusic::randomizeFirst)
      .method("PlayRandomSong", &RandomLoopedMusic::PlayRandomSong);
  r.add<PlaySoundOnPointerDown>("PlaySoundOnPointerDown").field("audioSource", &PlaySoundOnPointerDown::audioSource);
}

}  // namespace cupful
