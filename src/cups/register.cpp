#include "cups/register.h"

#include "cups/cup_calculators.h"
#include "cups/fill_feedback.h"
#include "cups/win_rules.h"
#include "platform/audio/audio_source.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"

namespace cupful {

void registerCupsComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::global();
  r.add<CupSquareCalculator>("CupSquareCalculator")
      .field("squareFactor", &CupSquareCalculator::squareFactor)
      .field("precalculatedCupSquare", &CupSquareCalculator::precalculatedCupSquare);
  r.add<CupExpandedSquareCalculator>("CupExpandedSquareCalculator")
      .field("squareFactor", &CupExpandedSquareCalculator::squareFactor)
      .field("precalculatedCupSquare", &CupExpandedSquareCalculator::precalculatedCupSquare);

  r.add<CheckFullLine>("CheckFullLine")
      .field("checkTime", &CheckFullLine::checkTime)
      .field("loseReason", &CheckFullLine::loseReason);
  r.add<CheckFullLineTimeText>("CheckFullLineTimeText")
      .field("textMesh", &CheckFullLineTimeText::textMesh)
      .field("checkFullLine", &CheckFullLineTimeText::checkFullLine);
  r.add<FillAllCupsToWin>("FillAllCupsToWin").field("checkDelay", &FillAllCupsToWin::checkDelay);
  r.add<CupSquareCalculatorProvider>("CupSquareCalculatorProvider")
      .field("checkDelay", &CupSquareCalculatorProvider::checkDelay);

  r.add<SquareBar>("SquareBar")
      .field("barFill", &SquareBar::barFill)
      .field("fillAnimSpeed", &SquareBar::fillAnimSpeed)
      .field("checkDelay", &SquareBar::checkDelay)
      .method("Init", &SquareBar::Init);
  r.add<ShapePointsText>("ShapePointsText")
      .field("fadeInAnimId", &ShapePointsText::fadeInAnimId)
      .field("normalFontSize", &ShapePointsText::normalFontSize)
      .field("smallFontSize", &ShapePointsText::smallFontSize);
  r.add<ShakeOnShapeEnter>("ShakeOnShapeEnter")
      .field("shakeDuration", &ShakeOnShapeEnter::shakeDuration)
      .field("shakeStrength", &ShakeOnShapeEnter::shakeStrength)
      .field("shakeTarget", &ShakeOnShapeEnter::shakeTarget)
      .method("Shake", &ShakeOnShapeEnter::Shake);
  r.add<PlayParticlesOnShapeThrow>("PlayParticlesOnShapeThrow")
      .field("throwParticles", &PlayParticlesOnShapeThrow::throwParticles);
  r.add<FillLineShapeMarker>("FillLineShapeMarker")
      .field("checkFullLine", &FillLineShapeMarker::checkFullLine)
      .field("countText", &FillLineShapeMarker::countText)
      .field("warnColor", &FillLineShapeMarker::warnColor)
      .field("pulsesPerSecond", &FillLineShapeMarker::pulsesPerSecond);
  r.add<PlaySoundOnShapeThrow>("PlaySoundOnShapeThrow").field("audioSource", &PlaySoundOnShapeThrow::audioSource);
  r.add<PlaySoundOnShapeEnter>("PlaySoundOnShapeEnter").field("audioSource", &PlaySoundOnShapeEnter::audioSource);
  r.add<PlaySoundOnCountdownTick>("PlaySoundOnCountdownTick")
      .field("checkFullLine", &PlaySoundOnCountdownTick::checkFullLine)
      .field("audioSource", &PlaySoundOnCountdownTick::audioSource);
}

}  // namespace cupful
