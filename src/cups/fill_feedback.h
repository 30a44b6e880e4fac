#pragma once
/// @file
/// What the player sees and hears while shapes are thrown and cups fill. None of these changes
/// a rule of the game: they read the cups and listen to the shapes.
///  - SquareBar: a bar filled to the share of the level's required area held by the cups.
///  - ShapePointsText: "+N" each time the counted area grows.
///  - ShakeOnShapeEnter: the cup shakes when a shape enters it.
///  - PlayParticlesOnShapeThrow / PlaySoundOnShapeThrow: a burst in the shape's colour and a
///    sound when the shape is thrown.
///  - PlaySoundOnShapeEnter: a sound when a shape lands in the cup.
///  - PlaySoundOnCountdownTick: a tick for each second of the fill line's countdown.
///  - FillLineShapeMarker: the shape the fill line's countdown follows pulses and carries the
///    count.
///  - CupFillGauge: one cup's own fill, rising to its "fill to here" mark as the cup fills.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "cups/cup_text.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/tween/tweens.h"

namespace engine {
class SceneObject;
class ParticleSystem;
class SpriteRenderer;
class AudioSource;
}  // namespace engine

namespace cupful {

class BaseCupSquareCalculator;
class CheckFullLine;
class Shape;
class CupSquareCalculator;
class ShapeGrow;

/// The fill bar. Its fill object is scaled along x from 0 (empty) to 1 (full) and eases towards
/// the share of the required area the cups hold. With an open cup in the scene it never goes
/// down.
class SquareBar : public engine::Component {
 public:
  // --- Authored ---
  /// The bar's fill: its local x scale shows the share filled.
  engine::Ref<engine::SceneObject> barFill;
  /// Fraction of the remaining gap closed per second (times the frame time, at most all of it).
  float fillAnimSpeed = 5;
  /// Seconds between its first frame and collecting the cups.
  double checkDelay = 0.1;

  /// Collects every cup of the scene and notes whether one is an open cup. Normally run by its
  /// own delayed call.
  void Init();
  /// The target scale of the last frame (x: share filled, y: the fill's y scale).
  glm::vec2 DesiredScale() const { return desiredScale; }
  bool IsFreedomCup() const { return isFreedomCup; }

  /// Schedules Init after checkDelay, bound to this component (dropped if it goes first).
  void start() override;
  /// Once the cups are collected: eases the fill towards its target.
  void update() override;

 private:
  std::vector<engine::Ref<BaseCupSquareCalculator>> cups;
  bool collected_ = false;
  glm::vec2 desiredScale{0.0f};
  bool isFreedomCup = false;
  bool warnedNoArea_ = false;
};

/// Shows "+N" on its own text each time the total counted area of the cups grows by 0.01 or
/// more in a frame, and restarts its object's tweens with id `fadeInAnimId`.
class ShapePointsText : public engine::Component {
 public:
  // --- Authored ---
  /// Id of the tweens of this object that show the text (restarted with their delays).
  std::string fadeInAnimId = "FadeIn";
  /// Font size for gains of 1 or more (the text component's own units).
  float normalFontSize = 72;
  /// Font size for gains below 1.
  float smallFontSize = 48;

  /// The total counted area at the previous frame.
  float LastShapePoints() const { return lastShapePoints; }

  /// Finds its own text (UI Text or TextMesh) and every cup of the scene at this moment.
  void start() override;
  /// Compares the total counted area with the last frame's; shows a gain.
  void update() override;

 private:
  void ShowGain(float gain);
  CupText textMesh;
  std::vector<engine::Ref<BaseCupSquareCalculator>> cups;
  float lastShapePoints = 0;
};

/// Shakes its own object (a cup) each time a shape enters the CupSquareCalculator on it.
class ShakeOnShapeEnter : public engine::Component {
 public:
  // --- Authored ---
  /// Seconds one shake lasts.
  float shakeDuration = 0.3f;
  /// Largest offset on every axis, world units.
  float shakeStrength = 0.1f;
  /// The object that shakes; unset: this component's own. Cups point it at their drawing,
  /// kept apart from their colliders: the player sees the cup shake while its walls' bodies
  /// stay where they are (static bodies moved every frame wake and churn the pile they hold).
  engine::Ref<engine::SceneObject> shakeTarget;

  /// Starts a shake of the target (10 swings, randomness 90°, fading out). A shake that is
  /// still running is stopped first and the target put back where it stood before it, so
  /// shakes in quick succession never move the cup away from its place.
  void Shake();

  void onEnable() override;
  void onDisable() override;

 private:
  engine::Ref<CupSquareCalculator> cupSquareCalculator;
  engine::SubscriptionToken token_ = 0;
  engine::Tween shake_;
  engine::Ref<engine::SceneObject> shaken_;  // what the running shake moves
  glm::vec3 restPosition_{0.0f};
};

/// Plays `audioSource` from the start each time a shape enters the CupSquareCalculator on its
/// object (the cup).
class PlaySoundOnShapeEnter : public engine::Component {
 public:
  // --- Authored ---
  /// The source holding the landing sound; empty does nothing.
  engine::Ref<engine::AudioSource> audioSource;

  void onEnable() override;
  void onDisable() override;

 private:
  engine::Ref<CupSquareCalculator> cupSquareCalculator;
  engine::SubscriptionToken token_ = 0;
};

/// Plays `audioSource` each time the fill line's countdown shows a new whole second: when it
/// appears (as CheckFullLineTimeText shows it, after its first 0.3 s) and at each second it
/// passes. A new stay of a shape counts from its start again.
class PlaySoundOnCountdownTick : public engine::Component {
 public:
  // --- Authored ---
  /// The fill line whose countdown it follows; without one it does nothing.
  engine::Ref<CheckFullLine> checkFullLine;
  /// The source holding the tick; empty does nothing.
  engine::Ref<engine::AudioSource> audioSource;

  void update() override;

 private:
  int lastSecond_ = 0;  // the whole second shown last frame; 0 while hidden
};

/// Base of the throw feedback on a shape: on its first frame it finds the shape's own
/// ShapeGrow and listens to its Thrown with OnThrown(); it stops listening when disabled (and,
/// as it only subscribes on its first frame, does not listen again after a later enable).
class ShapeThrowListener : public engine::Component {
 public:
  /// Engine call: subscribes to the shape's Thrown, then runs onStart(). Final so that no
  /// subclass can skip it.
  void start() final;
  void onDisable() override;

 protected:
  /// Run at the end of start().
  virtual void onStart() {}
  virtual void OnThrown() = 0;

 private:
  engine::Ref<ShapeGrow> shapeGrow;
  engine::SubscriptionToken token_ = 0;
};

/// On a shape: plays `throwParticles` in the shape's colour, at the shape's scale, when it is
/// thrown.
class PlayParticlesOnShapeThrow : public ShapeThrowListener {
 public:
  // --- Authored ---
  /// The burst to play; empty does nothing.
  engine::Ref<engine::ParticleSystem> throwParticles;

  /// Sets the burst's start colour to the sprite's tint and its object's local scale to the
  /// shape's, then plays it.
  void PlayParticles();

 protected:
  /// Finds the shape's own SpriteRenderer.
  void onStart() override;
  void OnThrown() override { PlayParticles(); }

 private:
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
};

/// On a shape: plays `audioSource` from the start when the shape is thrown.
class PlaySoundOnShapeThrow : public ShapeThrowListener {
 public:
  // --- Authored ---
  /// The source holding the throw sound; empty does nothing.
  engine::Ref<engine::AudioSource> audioSource;

  void PlaySound();

 protected:
  void OnThrown() override { PlaySound(); }
};

/// Shows which shape the fill line is counting down for. While the countdown shows (as
/// CheckFullLineTimeText shows it), that shape's tint pulses towards `warnColor` and the object
/// of `countText` sits on the shape showing the count; once the time has run out, the shape
/// keeps the warning colour and the count is hidden. A shape gets its own colour back as soon
/// as it is no longer the one counted for.
class FillLineShapeMarker : public engine::Component {
 public:
  // --- Authored ---
  /// "checkFullLine": the fill line it reads. Without one it does nothing.
  engine::Ref<CheckFullLine> checkFullLine;
  /// "countText": an object with a world TextMesh, moved onto the counted shape (may be empty).
  engine::Ref<engine::SceneObject> countText;
  /// "warnColor": the colour the shape's tint pulses towards.
  engine::Color warnColor = engine::Color::hex(0xff3b3b);
  /// "pulsesPerSecond": how fast it pulses.
  float pulsesPerSecond = 2.5f;

  /// After the shapes have moved: marks, pulses and places the count.
  void lateUpdate() override;
  /// Gives the marked shape its colour back.
  void onDisable() override;

 private:
  void Mark(Shape* shape);
  engine::Ref<Shape> marked_;
  engine::Ref<engine::SpriteRenderer> sprite_;
  engine::Color original_;
};

/// One cup's own gauge, drawn in or beside the cup, so that a player sees which cup needs more.
/// Inside a box of `size` (local units, centred on its object) `fill` rises from the bottom with
/// the cup's counted area, and `marks` stand at the "fill to here" height: the fill's height is
/// the counted area's share of the cup's whole area (precalculatedCupSquare), so it meets the
/// marks, at squareFactor of the box, exactly when the cup holds what it needs (the counted
/// area is capped there, so it never rises past them). Then the fill, its surface line and the
/// marks turn `fullColor`, each keeping its own alpha, and `fullMarker` shows. It only reads
/// the cup.
class CupFillGauge : public engine::Component {
 public:
  // --- Authored ---
  /// The cup it shows; unset: the cup on this object or the nearest one above it.
  engine::Ref<BaseCupSquareCalculator> cup;
  /// A box sprite whose height and place it sets (its x place and width stay as authored).
  engine::Ref<engine::SpriteRenderer> fill;
  /// Optional: a thin line kept on the fill's top (drawn over the shapes, so the level reads
  /// where the shapes hide the fill).
  engine::Ref<engine::SpriteRenderer> surface;
  /// Sprites placed at the "fill to here" height (a line across, notches on the walls…).
  std::vector<engine::Ref<engine::SpriteRenderer>> marks;
  /// The box the fill rises in, local units.
  glm::vec2 size{1.0f, 1.0f};
  /// Fraction of the remaining gap closed per second (times the frame time, at most all).
  float fillAnimSpeed = 6;
  /// What the fill, surface and marks turn once the cup holds what it needs.
  engine::Color fullColor = engine::Color::hex(0x6fd08c);
  /// Optional: an object shown exactly while the cup holds what it needs (a check mark: the
  /// colour alone does not tell every player).
  engine::Ref<engine::SceneObject> fullMarker;

  /// The fill's height as a share of the box, as drawn this frame.
  float ShownLevel() const { return shown_; }
  /// The marks' height as a share of the box: the cup's squareFactor (0 to 1).
  float MarkLevel() const;
  /// The fill's target: the counted area over the cup's area, up to MarkLevel().
  float TargetLevel() const;

  /// Finds the cup if unset, remembers the authored colours, places the marks.
  void start() override;
  /// Eases the fill towards its target and colours everything for full or not.
  void update() override;

 private:
  void Place(engine::SpriteRenderer* sprite, float level) const;
  void Paint(bool full);
  float shown_ = 0;
  bool painted_ = false, paintedFull_ = false;
  engine::Color fillColor_, surfaceColor_;
  std::vector<engine::Color> markColors_;
};

}  // namespace cupful
