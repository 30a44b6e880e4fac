/*
 * Registers the Camera, SpriteRenderer, ParticleSystem and TextMesh components with the global
 * ComponentRegistry. The enum name tables are filled first, then each component is added under a
 * string name, with its fields tied to member pointers and its callable methods chained on. The
 * strings are separate from the C++ identifiers, so renaming a member leaves the registered name
 * as it was.
 */
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/registration.h"
#include "platform/scene/watched_fields.h"

namespace engine {

void registerRenderComponents() {
  // The function's own address stands for this set of registrations; when firstTime() answers
  // false, nothing below runs.
  if (!engine::ComponentRegistry::firstTime(&registerRenderComponents)) return;
  // Pairs each name with its value. A shape added to the enum needs its own pair here, or this
  // table has no name for it.
  EnumNames<SpriteShape>::set({{"Box", SpriteShape::Box},
                               {"Circle", SpriteShape::Circle},
                               {"Triangle", SpriteShape::Triangle},
                               {"Polygon", SpriteShape::Polygon},
                               {"RoundedBox", SpriteShape::RoundedBox},
                               {"Capsule", SpriteShape::Capsule}});
  EnumNames<ParticleShape>::set({{"Circle", ParticleShape::Circle}, {"Square", ParticleShape::Square}});
  // The names are set for the plain enum, although the scalingMode field wraps it in Watched.
  EnumNames<ParticleScaling>::set({{"Local", ParticleScaling::Local}, {"Hierarchy", ParticleScaling::Hierarchy}});
  // These are the values TextEngine::get() places lines by; its cache key uses their numbers, not
  // these names.
  EnumNames<TextAlign>::set({{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});

  ComponentRegistry& r = ComponentRegistry::global();
  // By the ratio in the help text, an orthographicSize of 5 shows 10 units of height and 2 * 5 *
  // 1080 / 1920 = 5.625 of width.
  r.add<Camera>("Camera").field("orthographicSize", &Camera::orthographicSize, "Half the view's height in world units (> 0). The view's half width is this times the portrait aspect ratio 1080 / 1920").field("backgroundColor", &Camera::backgroundColor, "Fills the view before anything is drawn");
  // Some fields count for one shape only, as their help texts say: points for Polygon,
  // cornerRadius for RoundedBox. With size (2, 1) a polygon point (0.5, 0.5) lands at (1, 0.5),
  // and a corner radius is held to 0.5.
  r.add<SpriteRenderer>("SpriteRenderer")
      .field("shape", &SpriteRenderer::shape, "Which outline to fill. Circle fills the ellipse inscribed in size; Triangle points up (apex at the top middle of size); Capsule rounds the shorter sides fully")
      .field("points", &SpriteRenderer::points, "Polygon only: the outline in local units (either winding, not self-intersecting, at least 3 points), each multiplied by size")
      .field("size", &SpriteRenderer::size, "Width and height in local units (before the object's scale). Default (1, 1)")
      .field("color", &SpriteRenderer::color, "Tint, with alpha (0 = invisible)")
      .field("sortingOrder", &SpriteRenderer::sortingOrder, "Draw order: higher draws later (on top). Equal orders draw in creation order")
      .field("cornerRadius", &SpriteRenderer::cornerRadius, "RoundedBox only: corner radius in local units (clamped to half the shorter side)")
      .field("outlineWidth", &SpriteRenderer::outlineWidth, "A stroke drawn inside the edge, in local units; 0 for none")
      .field("outlineColor", &SpriteRenderer::outlineColor, "Colour of the outline stroke")
      .method("SetAlpha", &SpriteRenderer::setAlpha);
  // The ranges in these help texts are not enforced here: play() refuses a bad lifetime or count,
  // while emit() clamps variation and draw() keeps endSizeFactor from going below 0. When looping,
  // count 20 and rate 10 mean 20 particles at once, then 10 a second; with a lifetime of 0.8 s
  // that settles at about 8 alive. sortingOrder is inherited, not declared by ParticleSystem
  // itself.
  r.add<ParticleSystem>("ParticleSystem")
      .field("startColor", &ParticleSystem::startColor, "Colour of a new particle; its alpha falls linearly to 0 over the particle's life")
      .field("startSize", &ParticleSystem::startSize, "Diameter (or side) of a particle in world units, before scale")
      .field("startSpeed", &ParticleSystem::startSpeed, "Speed at emission, world units per second, before scale; the direction points away from the emission centre (at random when the radius is 0)")
      .field("variation", &ParticleSystem::variation, "Each particle's speed and size vary by up to this fraction either way (0..1)")
      .field("emissionRadius", &ParticleSystem::emissionRadius, "Particles start at random points of a disc of this radius, world units, before scale")
      .field("lifetime", &ParticleSystem::lifetime, "Seconds a particle lives (> 0)")
      .field("gravity", &ParticleSystem::gravity, "Downward acceleration, world units per second squared (negative pulls up)")
      .field("count", &ParticleSystem::count, "Particles per burst (0..10000)")
      .field("endSizeFactor", &ParticleSystem::endSizeFactor, "Size at the end of life as a fraction of the start size")
      .field("particleShape", &ParticleSystem::particleShape, "Shape of each particle")
      .field("scalingMode", &ParticleSystem::scalingMode, "Local: only the object's own scale sizes the particles; Hierarchy: its world scale")
      .field("playOnAwake", &ParticleSystem::playOnAwake, "Play when the component is enabled")
      .field("loop", &ParticleSystem::loop, "Keep emitting while playing: rate particles per second after the first burst")
      .field("rate", &ParticleSystem::rate, "Particles per second after the first burst, while looping")
      .field("sortingOrder", &ParticleSystem::sortingOrder, "Draw order: higher draws later (on top). Equal orders draw in creation order")
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop);
  // SetText takes an argument, so it is registered with the kind it expects and a lambda that
  // passes on the argument's text, unlike Play and Stop, which bind member functions directly.
  // Spacing scales with the font: at fontSize 0.5, a characterSpacing of 10 adds 0.05 units
  // between characters before the object's scale. The doubled backslash in the first help text
  // makes it show the escape rather than break the line.
  r.add<TextMesh>("TextMesh")
      .field("text", &TextMesh::text, "The words shown; '\\n' breaks lines. UTF-8")
      .field("fontSize", &TextMesh::fontSize, "Height of the em box in world units, before the object's scale (y scale applies)")
      .field("characterSpacing", &TextMesh::characterSpacing, "Extra space between characters, in 1/100 em (negative tightens)")
      .field("color", &TextMesh::color, "Colour of the text, with alpha")
      .field("alignment", &TextMesh::alignment, "Where the object's position sits on the text: its left end, middle or right end; lines line up the same way. Vertically the text is centred on the position")
      .field("bold", &TextMesh::bold, "Draw with the bold face")
      .field("sortingOrder", &TextMesh::sortingOrder, "Draw order: higher draws later (on top). Equal orders draw in creation order")
      .method("SetText", AuthoredArg::Kind::Text, [](TextMesh& t, const AuthoredArg& a) { t.setText(a.text); });
}

}  // namespace engine
