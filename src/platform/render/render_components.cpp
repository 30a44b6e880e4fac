#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/registry.h"

namespace engine {

void registerRenderComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  EnumNames<SpriteShape>::set({{"Box", SpriteShape::Box},
                               {"Circle", SpriteShape::Circle},
                               {"Triangle", SpriteShape::Triangle},
                               {"Polygon", SpriteShape::Polygon},
                               {"RoundedBox", SpriteShape::RoundedBox},
                               {"Capsule", SpriteShape::Capsule}});
  EnumNames<ParticleShape>::set({{"Circle", ParticleShape::Circle}, {"Square", ParticleShape::Square}});
  EnumNames<ParticleScaling>::set({{"Local", ParticleScaling::Local}, {"Hierarchy", ParticleScaling::Hierarchy}});
  EnumNames<TextAlign>::set({{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});

  ComponentRegistry& r = ComponentRegistry::global();
  r.add<Camera>("Camera").field("orthographicSize", &Camera::orthographicSize).field("backgroundColor", &Camera::backgroundColor);
  r.add<SpriteRenderer>("SpriteRenderer")
      .field("shape", &SpriteRenderer::shape)
      .field("points", &SpriteRenderer::points)
      .field("size", &SpriteRenderer::size)
      .field("color", &SpriteRenderer::color)
      .field("sortingOrder", &SpriteRenderer::sortingOrder)
      .field("cornerRadius", &SpriteRenderer::cornerRadius)
      .field("outlineWidth", &SpriteRenderer::outlineWidth)
      .field("outlineColor", &SpriteRenderer::outlineColor)
      .method("SetAlpha", &SpriteRenderer::setAlpha);
  r.add<ParticleSystem>("ParticleSystem")
      .field("startColor", &ParticleSystem::startColor)
      .field("startSize", &ParticleSystem::startSize)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("variation", &ParticleSystem::variation)
      .field("emissionRadius", &ParticleSystem::emissionRadius)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("gravity", &ParticleSystem::gravity)
      .field("count", &ParticleSystem::count)
      .field("endSizeFactor", &ParticleSystem::endSizeFactor)
      .field("particleShape", &ParticleSystem::particleShape)
      .field("scalingMode", &ParticleSystem::scalingMode)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("loop", &ParticleSystem::loop)
      .field("rate", &ParticleSystem::rate)
      .field("sortingOrder", &ParticleSystem::sortingOrder)
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop);
  r.add<TextMesh>("TextMesh")
      .field("text", &TextMesh::text)
      .field("fontSize", &TextMesh::fontSize)
      .field("characterSpacing", &TextMesh::characterSpacing)
      .field("color", &TextMesh::color)
      .field("alignment", &TextMesh::alignment)
      .field("bold", &TextMesh::bold)
      .field("sortingOrder", &TextMesh::sortingOrder)
      .method("SetText", AuthoredArg::Kind::Text, [](TextMesh& t, const AuthoredArg& a) { t.setText(a.text); });
}

}  // namespace engine
