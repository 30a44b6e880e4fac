#include "endless/stage_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "cups/cup_calculators.h"
#include "endless/infinity_mode.h"
#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/save_store.h"
#include "shapes/spawn_starter.h"

namespace cupful {

namespace {

// Narrowest gap between two cups' walls, and the smallest cup scale.
constexpr float kMinGap = 0.25f;
constexpr float kMinScale = 0.6f;

// Uniform draws from a generator of its own, so a stage looks the same on every machine
// (the standard distributions are not the same everywhere; mt19937's numbers are).
struct Draws {
  std::mt19937 gen;
  explicit Draws(int stage) : gen(0x9E3779B9u ^ (static_cast<uint32_t>(stage) * 2654435761u)) {}
  float unit() { return static_cast<float>(gen() >> 8) / static_cast<float>(1u << 24); }  // [0, 1)
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

}  // namespace

StageLayout MakeStageLayout(int stage, const StageLayoutRules& rules) {
  StageLayout out;
  out.stage = std::max(1, stage);
  const int kinds = static_cast<int>(rules.kinds.size());
  if (kinds == 0) return out;
  Draws draw(out.stage);
  // Difficulty: 0 at stage 1, 1 from stage 16 on.
  const float d = std::min(1.0f, static_cast<float>(out.stage - 1) / 15.0f);

  int count = out.stage <= 2 ? 1 : out.stage <= 6 ? 2 : 2 + (draw.unit() < 0.35f + 0.5f * d ? 1 : 0);
  // Large cups give way to small ones as stages rise; a stage of one cup never gets the
  // smallest.
  auto pickKind = [&] {
    if (kinds == 1) return 0;
    const float wLarge = 1.0f - d, wSmall = count == 1 ? 0.0f : 0.3f + 1.2f * d, wMiddle = 1.0f;
    float u = draw.unit() * (wLarge + wMiddle + wSmall);
    if (u < wLarge) return 0;
    if (u < wLarge + wMiddle) return std::min(1, kinds - 1);
    return kinds - 1;
  };
  const float scaleTop = 1.0f - 0.22f * d;
  for (int i = 0; i < count; ++i) {
    StageCup c;
    c.kind = pickKind();
    c.scale = draw.range(scaleTop - 0.1f, scaleTop);
    c.squareFactor = std::clamp(0.45f + 0.22f * d + draw.range(-0.02f, 0.02f), 0.4f, 0.7f);
    out.cups.push_back(c);
  }
  auto outer = [&](const StageCup& c) { return (rules.kinds[c.kind].inside.x + 2 * rules.wallThickness) * c.scale; };
  auto total = [&] {
    float w = kMinGap * static_cast<float>(out.cups.size() - 1);
    for (const StageCup& c : out.cups) w += outer(c);
    return w;
  };
  const float room = 2 * rules.halfWidth;
  // Too wide: the largest cup becomes the next smaller kind until they fit or all are the
  // smallest; then every cup shrinks as far as it must (not below kMinScale); then a cup goes.
  while (total() > room) {
    auto widest = std::max_element(out.cups.begin(), out.cups.end(),
                                   [&](const StageCup& a, const StageCup& b) { return outer(a) < outer(b); });
    if (widest->kind < kinds - 1) {
      ++widest->kind;
      continue;
    }
    float walls = 0;
    for (const StageCup& c : out.cups) walls += outer(c) / c.scale;
    const float fit = (room - kMinGap * static_cast<float>(out.cups.size() - 1)) / walls;
    if (fit >= kMinScale) {
      for (StageCup& c : out.cups) c.scale = std::min(c.scale, fit);
      break;
    }
    out.cups.pop_back();
  }
  // The room left over goes to the margins and gaps in random shares.
  const float spare = std::max(0.0f, room - total());
  std::vector<float> shares(out.cups.size() + 1);
  float sum = 0;
  for (float& s : shares) sum += (s = draw.range(0.5f, 1.5f));
  float x = -rules.halfWidth + spare * shares[0] / sum;
  for (size_t i = 0; i < out.cups.size(); ++i) {
    StageCup& c = out.cups[i];
    const glm::vec2 inside = rules.kinds[c.kind].inside;
    c.outerWidth = outer(c);
    c.area = inside.x * inside.y * c.scale * c.scale;
    c.x = x + c.outerWidth / 2;
    c.y = rules.cupTop - inside.y * c.scale / 2;
    x += c.outerWidth + kMinGap + spare * shares[i + 1] / sum;
  }
  // A spawner over each cup's inside, a little off its centre and at a random height; its
  // circle stays under the top bar (the play field ends at y = 5).
  for (const StageCup& c : out.cups) {
    const float halfInside = rules.kinds[c.kind].inside.x * c.scale / 2;
    const float x = c.x + draw.range(-0.3f, 0.3f) * halfInside, y = draw.range(1.9f, 2.8f);
    out.spawners.push_back({{x, y}, std::min(2.3f, 5.0f - y)});
  }
  // With several spawners each answers only inside its circle: the circles must not meet.
  if (out.spawners.size() > 1)
    for (size_t i = 0; i < out.spawners.size(); ++i) {
      float nearest = 1e9f;
      for (size_t j = 0; j < out.spawners.size(); ++j)
        if (j != i) nearest = std::min(nearest, glm::length(out.spawners[i].position - out.spawners[j].position));
      out.spawners[i].radius = std::min(1.15f, nearest / 2 - 0.05f);
    }
  return out;
}

StageLayoutRules InfinityStageBuilder::Rules() const {
  StageLayoutRules r;
  for (size_t i = 0; i < cupTemplates.size() && i < cupInsides.size(); ++i)
    r.kinds.push_back({cupTemplates[i].name, cupInsides[i]});
  r.wallThickness = cupWallThickness;
  r.halfWidth = halfWidth;
  r.cupTop = cupTop;
  return r;
}

void InfinityStageBuilder::awake() {
  const std::string who = "InfinityStageBuilder on '" + gameObject().name() + "'";
  if (cupTemplates.size() != cupInsides.size())
    engine::Log::warning(who + ": " + std::to_string(cupTemplates.size()) + " cup templates but " +
                         std::to_string(cupInsides.size()) + " insides; only the pairs are used");
  const std::optional<InfinityModeData> run = ReadInfinityModeData(engine().get<engine::SaveStore>());
  stage_ = run ? run->completedLevels + 1 : 1;
  const StageLayoutRules rules = Rules();
  const StageLayout layout = MakeStageLayout(stage_, rules);
  if (layout.cups.empty()) engine::Log::warning(who + ": no cup templates; the stage has no cups");
  for (const StageCup& c : layout.cups) {
    engine::SceneObject* cup = engine().instantiate(rules.kinds[c.kind].templateName);
    if (!cup) continue;
    cup->transform().setPosition({c.x, c.y, 0});
    cup->transform().setLocalScale({c.scale, c.scale, 1});
    if (auto* calc = cup->getComponent<BaseCupSquareCalculator>()) {
      calc->precalculatedCupSquare = c.area;
      calc->squareFactor = c.squareFactor;
    } else {
      engine::Log::warning(who + ": the cup template '" + rules.kinds[c.kind].templateName + "' has no cup calculator");
    }
  }
  for (const StageSpawner& s : layout.spawners) {
    engine::SceneObject* spawner = engine().instantiate(spawnerTemplate.name);
    if (!spawner) continue;
    spawner->transform().setPosition({s.position, 0});
    if (auto* starter = spawner->getComponent<ShapeSpawnStarter>()) starter->spawnerRadius = s.radius;
    if (auto* zone = spawner->getComponentInChildren<engine::SpriteRenderer>()) zone->size = glm::vec2(2 * s.radius);
  }
}

}  // namespace cupful
