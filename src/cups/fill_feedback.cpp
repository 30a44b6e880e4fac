/*
 * Turns the state of the cups, the fill line and thrown shapes into bars, texts, shakes, sounds,
 * particles and tints. Some components poll: they read the counted areas or the time left each
 * frame and remember what they last showed, to detect a change or ease towards it. Others
 * subscribe to ShapeEnter or Thrown and keep the token so that disabling can end the subscription.
 * Objects are reached through checked references, tested at use, because a cup or shape can go
 * before the component that follows it.
 */
#include "cups/fill_feedback.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cups/cup_calculators.h"
#include "cups/win_rules.h"
#include "platform/audio/audio_source.h"
#include "platform/log/log.h"
#include "platform/math/float_math.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "shapes/shape.h"
#include "util/math_utils.h"

namespace cupful {

// ---------------------------------------------------------------- SquareBar

void SquareBar::start() {
  engine().timers().after(checkDelay, [this] { Init(); }, this);
}

// Clearing first means a repeated call does not count a cup twice. A cup created later is missed
// until Init runs again.
void SquareBar::Init() {
  cups.clear();
  for (BaseCupSquareCalculator* cup : scene().findAll<BaseCupSquareCalculator>()) cups.emplace_back(cup);
  // Not a service: whether the level has a freely filled cup changes how the bar reads.
  isFreedomCup = scene().find<CupExpandedSquareCalculator>() != nullptr;
  collected_ = true;
}

void SquareBar::update() {
  // Before Init the list is empty, so the sums below would give a required area of 0 and log a
  // needless warning.
  if (!collected_) return;
  engine::SceneObject* fill = barFill.get();
  if (!fill) return;
  float required = 0, filled = 0;
  for (const auto& c : cups) {
    const BaseCupSquareCalculator* cup = c.get();
    if (!cup) continue;
    required += cup->CupSquare();
    filled += cup->ShapesSquare();  // already capped at CupSquare()
  }
  // Written as a negation so that a NaN sum also stops here and never reaches the division.
  if (!(required > 0)) {
    // No required area: there is no share to show. Leave the bar as it is.
    if (!warnedNoArea_)
      engine::Log::warning("SquareBar '" + gameObject().name() + "': the cups have no required area to fill");
    warnedNoArea_ = true;
    return;
  }
  engine::Transform& t = fill->transform();
  const glm::vec3 current = t.localScale();
  // Cut to the track: cups that lose a shape they never held can count below zero.
  desiredScale = glm::vec2(std::clamp(filled / required, 0.0f, 1.0f), current.y);
  // An open cup counts only shapes at rest, so its area can dip while a counted shape is moving
  // again.
  if (isFreedomCup && desiredScale.x < current.x) return;  // with an open cup the bar never goes down
  // The cap makes a long frame land on the target instead of overshooting: at speed 5, a frame of
  // 0.2 s or more closes the whole gap, while one of 0.02 s closes a tenth of it.
  const float k = std::clamp(engine().time().deltaTime() * fillAnimSpeed, 0.0f, 1.0f);
  // The y target is the current y, so the height stays put; z is eased towards 0.
  const glm::vec3 target(desiredScale, 0.0f);
  const glm::vec3 next = current + (target - current) * k;
  // A settled bar keeps its scale: writing the same value would still mark the transform moved.
  if (next != current) t.setLocalScale(next);
}

// ---------------------------------------------------------------- ShapePointsText

void ShapePointsText::start() {
  textMesh = CupText::on(&gameObject());
  if (!textMesh) engine::Log::warning("ShapePointsText '" + gameObject().name() + "': no text on its object");
  cups.clear();
  for (BaseCupSquareCalculator* cup : scene().findAll<BaseCupSquareCalculator>()) cups.emplace_back(cup);
}

void ShapePointsText::update() {
  float sum = 0;
  for (const auto& c : cups)
    if (const BaseCupSquareCalculator* cup = c.get()) sum += cup->ShapesSquare();
  // The gain is measured from the previous frame, not from the highest total: sums of 5, 3 and 7
  // show "+4". The remembered sum starts at 0, so area already counted at the first update shows
  // as a gain.
  if (!MathUtils::Equals(sum, lastShapePoints) && sum > lastShapePoints) ShowGain(sum - lastShapePoints);
  lastShapePoints = sum;
}

void ShapePointsText::ShowGain(float gain) {
  const PointsLabel label = FormatPointsGain(gain);
  // The size is set for each gain because the previous one may have left the other size behind.
  textMesh.setFontSize(label.small ? smallFontSize : normalFontSize);
  textMesh.setText(label.text);
  if (auto* tweens = engine().get<engine::Tweens>()) tweens->restartById(gameObject(), fadeInAnimId);
}

// ---------------------------------------------------------------- ShakeOnShapeEnter

void ShakeOnShapeEnter::onEnable() {
  cupSquareCalculator = getComponent<CupSquareCalculator>();
  if (CupSquareCalculator* cup = cupSquareCalculator.get()) token_ = cup->ShapeEnter.subscribe(this, [this] { Shake(); });
}

void ShakeOnShapeEnter::onDisable() {
  // The event belongs to the cup, so a cup that is gone took the subscription with it.
  if (CupSquareCalculator* cup = cupSquareCalculator.get()) cup->ShapeEnter.unsubscribe(token_);
  token_ = 0;
}

void ShakeOnShapeEnter::Shake() {
  engine::Tweens* tweens = engine::Tweens::of(engine());
  if (!tweens) return;
  // Stopping a shake midway leaves the target off its place, so it must be put back before the
  // rest position is read below; otherwise the offset would become the new rest. A finished shake
  // is skipped, so the target is not pulled back to a place it may have left since. The move goes
  // through shaken_ because shakeTarget may point elsewhere by now.
  if (shake_.alive() && !shake_.isComplete()) {
    shake_.kill();
    if (engine::SceneObject* previous = shaken_.get()) previous->transform().setLocalPosition(restPosition_);
  }
  engine::SceneObject* target = shakeTarget.get() ? shakeTarget.get() : &gameObject();
  shaken_ = target;
  restPosition_ = target->transform().localPosition();
  shake_ = tweens->shake(target->transform(), shakeDuration, glm::vec3(shakeStrength), 10, 90, false, true).setAutoKill();
}

// ---------------------------------------------------------------- landing and countdown sounds

void PlaySoundOnShapeEnter::onEnable() {
  cupSquareCalculator = getComponent<CupSquareCalculator>();
  if (CupSquareCalculator* cup = cupSquareCalculator.get())
    token_ = cup->ShapeEnter.subscribe(this, [this] {
      // The source is looked up at each landing, so it can be assigned or replaced after enabling.
      if (engine::AudioSource* source = audioSource.get()) source->play();
    });
  else engine::Log::warning("PlaySoundOnShapeEnter on '" + gameObject().name() + "': no CupSquareCalculator on its object");
}

void PlaySoundOnShapeEnter::onDisable() {
  if (CupSquareCalculator* cup = cupSquareCalculator.get()) cup->ShapeEnter.unsubscribe(token_);
  token_ = 0;
}

void PlaySoundOnCountdownTick::update() {
  const CheckFullLine* line = checkFullLine.get();
  if (!line) return;
  const double t = line->ShapeTimeLeft();
  // With a CheckTime of 3 and 0.3 s hidden, the count appears at 2.7 and ticks as 3, then ticks on
  // reaching 2 and 1. The lower bound of 1 below keeps a tiny remainder from reading as 0, which
  // stands for hidden.
  const bool shown = t > 0 && t <= line->CheckTime() - CheckFullLineTimeText::HiddenAtStart;
  // The clock's sums land a hair above a whole second now and then; that second counts as passed.
  const int second = shown ? std::max(1, static_cast<int>(std::ceil(t - 1e-6))) : 0;
  if (shown && second != lastSecond_)
    if (engine::AudioSource* source = audioSource.get()) source->play();
  // Stored while hidden too, as 0, so the next countdown ticks on appearing even if it starts at
  // the same second.
  lastSecond_ = second;
}

// ---------------------------------------------------------------- ShapeThrowListener

void ShapeThrowListener::start() {
  shapeGrow = getComponent<ShapeGrow>();
  if (ShapeGrow* g = shapeGrow.get()) token_ = g->Thrown.subscribe(this, [this] { OnThrown(); });
  // Runs even when no ShapeGrow was found, so subclasses must not rely on a subscription existing.
  onStart();
}

void ShapeThrowListener::onDisable() {
  // The token is still 0 when the component is disabled before its first frame; there is nothing
  // to end then.
  if (ShapeGrow* g = shapeGrow.get(); g && token_) g->Thrown.unsubscribe(token_);
  token_ = 0;
}

// ---------------------------------------------------------------- PlayParticlesOnShapeThrow

void PlayParticlesOnShapeThrow::onStart() { spriteRenderer = getComponent<engine::SpriteRenderer>(); }

void PlayParticlesOnShapeThrow::PlayParticles() {
  engine::ParticleSystem* particles = throwParticles.get();
  if (!particles) return;
  // Colour and scale are taken at the moment of the throw and set before play(), so the burst
  // starts with them. Without a sprite the burst keeps the colour it had.
  if (const engine::SpriteRenderer* sprite = spriteRenderer.get()) particles->setStartColor(sprite->tintColor());
  particles->transform().setLocalScale(transform().localScale());
  particles->play();
}

// ---------------------------------------------------------------- PlaySoundOnShapeThrow

void PlaySoundOnShapeThrow::PlaySound() {
  if (engine::AudioSource* source = audioSource.get()) source->play();
}

// ---------------------------------------------------------------- FillLineShapeMarker

void FillLineShapeMarker::Mark(Shape* shape) {
  // lateUpdate calls this each frame. Going on for the same shape would restore and reread its
  // colour for nothing. For a new one the order matters: the old sprite gets its colour back
  // before sprite_ and original_ are replaced.
  if (marked_.get() == shape) return;
  if (engine::SpriteRenderer* s = sprite_.get()) s->setTintColor(original_);
  marked_ = engine::Ref<Shape>(shape);
  sprite_ = engine::Ref<engine::SpriteRenderer>(shape ? shape->getComponent<engine::SpriteRenderer>() : nullptr);
  if (engine::SpriteRenderer* s = sprite_.get()) original_ = s->tintColor();
}

void FillLineShapeMarker::onDisable() {
  Mark(nullptr);
  if (engine::SceneObject* text = countText.get()) text->setActive(false);
}

void FillLineShapeMarker::lateUpdate() {
  const CheckFullLine* line = checkFullLine.get();
  if (!line) return;
  const double t = line->ShapeTimeLeft();
  const bool counting = t > 0 && t <= line->CheckTime() - CheckFullLineTimeText::HiddenAtStart;
  // Once time is up the shape stays marked although counting is false; in the remaining cases null
  // makes Mark restore the colour.
  Shape* shape = counting || line->TimeIsUp() ? line->ShapeWithLeastTime() : nullptr;
  Mark(shape);
  if (engine::SpriteRenderer* s = sprite_.get()) {
    // The pulse's phase within its turn (exact), then the game's own sine: the same on every build.
    const double turn = std::fmod(engine().time().time() * pulsesPerSecond, 1.0);
    const float phase = static_cast<float>(turn * 2 * std::numbers::pi);
    // While counting, the mix swings between 0.25 and 0.85. At 1.3 s and 2.5 pulses per second the
    // turn is 0.25, the sine is 1 and the mix is 0.85.
    const float mix = counting ? 0.55f + 0.3f * engine::fmath::sin(phase) : 0.8f;
    // Blending starts from the remembered colour, not the current tint, so the warning colour does
    // not build up over frames.
    s->setTintColor(engine::lerp(original_, warnColor.withAlpha(original_.a), mix));
  }
  engine::SceneObject* text = countText.get();
  if (!text) return;
  // Also guards the use of shape below, which can be null while counting.
  const bool show = counting && shape;
  if (text->activeSelf() != show) text->setActive(show);
  if (!show) return;
  const glm::vec3 p = shape->transform().position();
  // Keeps the text's own z, so following the shape does not change its depth.
  text->transform().setPosition({p.x, p.y, text->transform().position().z});
  CupText::on(text).setText(FormatCountdown(t));
}

// ---------------------------------------------------------------- CupFillGauge

float CupFillGauge::MarkLevel() const {
  const BaseCupSquareCalculator* c = cup.get();
  return c ? std::clamp(c->squareFactor, 0.0f, 1.0f) : 0.0f;
}

float CupFillGauge::TargetLevel() const {
  const BaseCupSquareCalculator* c = cup.get();
  // Prevents a division by zero. With an area of 10 and a squareFactor of 0.8 the cup needs 8; 4
  // counted gives 0.8 × 0.5 = 0.4, which is 4 of the whole 10.
  if (!c || !(c->CupSquare() > 0)) return 0;
  // The counted area is already capped at what the cup needs; a cup that gave back a shape it
  // never held can count below zero.
  return MarkLevel() * std::clamp(c->ShapesSquare() / c->CupSquare(), 0.0f, 1.0f);
}

void CupFillGauge::start() {
  if (!cup.get()) cup = gameObject().getComponentInParent<BaseCupSquareCalculator>();
  if (!cup.get()) engine::Log::warning("CupFillGauge '" + gameObject().name() + "': no cup to show");
  if (const engine::SpriteRenderer* f = fill.get()) fillColor_ = f->color;
  if (const engine::SpriteRenderer* s = surface.get()) surfaceColor_ = s->color;
  markColors_.clear();
  // An empty mark still gets an entry, because Paint matches colours to marks by index.
  for (const auto& m : marks) markColors_.push_back(m.get() ? m->color : engine::Color::clear());
  for (const auto& m : marks) Place(m.get(), MarkLevel());
  // Starts at the target, so area already counted does not ease up from empty. The colours must
  // have been read by now, since update() paints over them.
  shown_ = TargetLevel();
  update();
}

void CupFillGauge::Place(engine::SpriteRenderer* sprite, float level) const {
  if (!sprite) return;
  engine::Transform& t = sprite->transform();
  const glm::vec3 p = t.localPosition();
  // Levels run from the bottom edge to the top of a box centred on 0: with a height of 2, level 0
  // is at -1, 0.75 at 0.5 and 1 at 1.
  const glm::vec3 next(p.x, size.y * (level - 0.5f), p.z);
  if (next != p) t.setLocalPosition(next);
}

void CupFillGauge::Paint(bool full) {
  // painted_ lets the first call through even when full is false, the initial value of
  // paintedFull_.
  if (painted_ && paintedFull_ == full) return;
  painted_ = true;
  paintedFull_ = full;
  auto colour = [&](const engine::Color& own) { return full ? fullColor.withAlpha(own.a) : own; };
  if (engine::SpriteRenderer* f = fill.get()) f->setColor(colour(fillColor_));
  if (engine::SpriteRenderer* s = surface.get()) s->setColor(colour(surfaceColor_));
  for (size_t i = 0; i < marks.size() && i < markColors_.size(); ++i)
    if (engine::SpriteRenderer* m = marks[i].get()) m->setColor(colour(markColors_[i]));
  if (engine::SceneObject* marker = fullMarker.get()) marker->setActive(full);
}

void CupFillGauge::update() {
  const BaseCupSquareCalculator* c = cup.get();
  if (!c) return;
  const float target = TargetLevel();
  // The same comparison as the cup's IsCupFull(). It does not wait for shapes to rest or the fill
  // line to clear, so it can turn true before IsFull is raised, and turn back.
  const bool full = c->CupSquare() <= c->ShapesSquare();
  if (shown_ == target && painted_ && paintedFull_ == full) return;  // settled: nothing to redraw
  const float k = std::clamp(engine().time().deltaTime() * fillAnimSpeed, 0.0f, 1.0f);
  shown_ += (target - shown_) * k;
  // Easing closes only part of the gap each frame, so the last bit is snapped; the exact
  // comparison above can then find the gauge settled.
  if (std::fabs(target - shown_) < 1e-4f) shown_ = target;
  const float height = shown_ * size.y;
  // A sliver of a fill reads as a stray line: below a hair it is not drawn at all.
  const bool visible = height > 0.005f;
  if (engine::SpriteRenderer* f = fill.get()) {
    if (f->enabled() != visible) f->setEnabled(visible);
    if (visible) {
      const glm::vec2 wanted(f->size->x, height);
      if (f->size.get() != wanted) f->size = wanted;
      // The sprite is placed by its middle, hence half the level. In a box of height 2, level 0.4
      // gives a height of 0.8 centred at -0.6, so it spans -1 to -0.2, and the surface line lands
      // on -0.2 too.
      Place(f, shown_ / 2);
    }
  }
  if (engine::SpriteRenderer* s = surface.get()) {
    if (s->enabled() != visible) s->setEnabled(visible);
    if (visible) Place(s, shown_);
  }
  // Colours follow the cup at once, even while the drawn level is still easing.
  Paint(full);
}

}  // namespace cupful
