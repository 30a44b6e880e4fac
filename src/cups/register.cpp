/*
 * Adds the cup components to the engine's shared ComponentRegistry, so that scene files can name
 * them and set their fields. Each entry ties a text name to a C++ type, and each field or method
 * name to a member pointer with a description. The compiler checks the member pointers but not the
 * text, so renaming a member breaks the build here, while changing a string changes the name that
 * scene data has to use. No component is created here, and no cup rule runs.
 */
#include "cups/register.h"

#include "cups/cup_calculators.h"
#include "cups/fill_feedback.h"
#include "cups/win_rules.h"
#include "levels/player_db.h"
#include "platform/audio/audio_source.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/registration.h"
#include "shapes/spawner.h"

namespace cupful {

void registerCupsComponents() {
  // The function's own address is the key, so this guard is separate from that of any other
  // register function. A repeated call returns here, before any entry is added twice.
  if (!engine::ComponentRegistry::firstTime(&registerCupsComponents)) return;
  // Bound by reference, so that the entries land in the shared registry.
  auto& r = engine::ComponentRegistry::global();
  r.add<CupSquareCalculator>("CupSquareCalculator")
      .needs<PlayerDB>()
      .field("squareFactor", &CupSquareCalculator::squareFactor, "Share of the cup's area that must be filled (1 = all of it)")
      .field("precalculatedCupSquare", &CupSquareCalculator::precalculatedCupSquare, "The cup's area, world square units (computed when the level is made)");
  // Repeats the two fields of CupSquareCalculator with this type's own member pointers, and also
  // declares a need for a BaseSpawner. A field meant for both kinds of cup has to be added to both
  // entries.
  r.add<CupExpandedSquareCalculator>("CupExpandedSquareCalculator")
      .needs<BaseSpawner>()
      .needs<PlayerDB>()
      .field("squareFactor", &CupExpandedSquareCalculator::squareFactor, "Share of the cup's area that must be filled (1 = all of it)")
      .field("precalculatedCupSquare", &CupExpandedSquareCalculator::precalculatedCupSquare, "The cup's area, world square units (computed when the level is made)");

  // The state machine is needed because the line writes Lose to it when the time runs out. With
  // the default checkTime of 3, a shape that enters 2 s after the line's first frame runs out at 5
  // s.
  r.add<CheckFullLine>("CheckFullLine")
      .needs<GameStateMachine>()
      .field("checkTime", &CheckFullLine::checkTime, "How long a shape may stay inside, seconds")
      .field("loseReason", &CheckFullLine::loseReason, "Why the level was lost, for the lose window");
  // Declares no need for a CheckFullLine, since the reference may stay empty. The 0.3 s hidden
  // start is a constant and can't be authored: with a checkTime of 3, the countdown shows once
  // less than 2.7 s are left.
  r.add<CheckFullLineTimeText>("CheckFullLineTimeText")
      .field("textMesh", &CheckFullLineTimeText::textMesh, "The object whose text shows the countdown: its UI Text, or else its world TextMesh")
      .field("checkFullLine", &CheckFullLineTimeText::checkFullLine, "The fill line it reads. Without one it does nothing");
  // A cup that reports full before the delayed Init is not counted, so a longer checkDelay widens
  // the time in which a report is missed.
  r.add<FillAllCupsToWin>("FillAllCupsToWin")
      .needs<GameStateMachine>().field("checkDelay", &FillAllCupsToWin::checkDelay, "Seconds between its first frame and the moment it collects the cups");
  // This delay counts from each enable, not from the first frame: disabling drops a waiting Init,
  // and the next enable schedules it again.
  r.add<CupSquareCalculatorProvider>("CupSquareCalculatorProvider")
      .field("checkDelay", &CupSquareCalculatorProvider::checkDelay, "Seconds between being enabled and collecting the cups");

  // By its description, a fillAnimSpeed of 5 at a frame time of 0.02 s closes 5 × 0.02 = 0.1 of
  // the remaining gap. Init is registered as a method so that authored events can call it by name.
  r.add<SquareBar>("SquareBar")
      .field("barFill", &SquareBar::barFill, "The bar's fill: its local x scale shows the share filled")
      .field("fillAnimSpeed", &SquareBar::fillAnimSpeed, "Fraction of the remaining gap closed per second (times the frame time, at most all of it)")
      .field("checkDelay", &SquareBar::checkDelay, "Seconds between its first frame and collecting the cups")
      .method("Init", &SquareBar::Init);
  r.add<ShapePointsText>("ShapePointsText")
      .field("fadeInAnimId", &ShapePointsText::fadeInAnimId, "Id of the tweens of this object that show the text (restarted with their delays)")
      .field("normalFontSize", &ShapePointsText::normalFontSize, "Font size for gains of 1 or more (the text component's own units)")
      .field("smallFontSize", &ShapePointsText::smallFontSize, "Font size for gains below 1");
  r.add<ShakeOnShapeEnter>("ShakeOnShapeEnter")
      .field("shakeDuration", &ShakeOnShapeEnter::shakeDuration, "Seconds one shake lasts")
      .field("shakeStrength", &ShakeOnShapeEnter::shakeStrength, "Largest offset on every axis, world units")
      .field("shakeTarget", &ShakeOnShapeEnter::shakeTarget, "The object that shakes; unset: this component's own")
      .method("Shake", &ShakeOnShapeEnter::Shake);
  r.add<PlayParticlesOnShapeThrow>("PlayParticlesOnShapeThrow")
      .field("throwParticles", &PlayParticlesOnShapeThrow::throwParticles, "The burst to play; empty does nothing");
  r.add<FillLineShapeMarker>("FillLineShapeMarker")
      .field("checkFullLine", &FillLineShapeMarker::checkFullLine, "The fill line it reads. Without one it does nothing")
      .field("countText", &FillLineShapeMarker::countText, "An object with a world TextMesh, moved onto the counted shape (may be empty)")
      .field("warnColor", &FillLineShapeMarker::warnColor, "The colour the shape's tint pulses towards")
      .field("pulsesPerSecond", &FillLineShapeMarker::pulsesPerSecond, "How fast it pulses");
  // The box is centred on its object, so heights run from minus half to plus half. With a box 2
  // high and a squareFactor of 0.8, the marks belong 1.6 above the bottom, at local height 0.6.
  r.add<CupFillGauge>("CupFillGauge")
      .field("cup", &CupFillGauge::cup, "The cup it shows; unset: the cup on this object or the nearest one above it")
      .field("fill", &CupFillGauge::fill, "A box sprite whose height and place it sets; it rises from the bottom of the box with the counted area")
      .field("surface", &CupFillGauge::surface, "Optional: a thin line kept on the fill's top")
      .field("marks", &CupFillGauge::marks, "Sprites placed at the \"fill to here\" height, squareFactor of the box")
      .field("size", &CupFillGauge::size, "The box the fill rises in, local units, centred on its object")
      .field("fillAnimSpeed", &CupFillGauge::fillAnimSpeed, "Fraction of the remaining gap closed per second (times the frame time, at most all of it)")
      .field("fullColor", &CupFillGauge::fullColor, "What the fill, surface and marks turn once the cup holds what it needs (each keeps its alpha)")
      .field("fullMarker", &CupFillGauge::fullMarker, "Optional: an object shown exactly while the cup holds what it needs");
  r.add<PlaySoundOnShapeThrow>("PlaySoundOnShapeThrow").field("audioSource", &PlaySoundOnShapeThrow::audioSource, "The source holding the throw sound; empty does nothing");
  r.add<PlaySoundOnShapeEnter>("PlaySoundOnShapeEnter").field("audioSource", &PlaySoundOnShapeEnter::audioSource, "The source holding the landing sound; empty does nothing");
  r.add<PlaySoundOnCountdownTick>("PlaySoundOnCountdownTick")
      .field("checkFullLine", &PlaySoundOnCountdownTick::checkFullLine, "The fill line whose countdown it follows; without one it does nothing")
      .field("audioSource", &PlaySoundOnCountdownTick::audioSource, "The source holding the tick; empty does nothing");
}

}  // namespace cupful
