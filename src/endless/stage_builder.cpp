#include "endless/stage_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include <nlohmann/json.hpp>

#include "cups/cup_calculators.h"
#include "effects/motion.h"
#include "endless/infinity_mode.h"
#include "levels/level_builder.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/save_store.h"
#include "shapes/shape.h"
#include "shapes/spawn_starter.h"

namespace cupful {

namespace {

// Narrowest gap between two cups' walls; the smallest cup scale (only three cups that would not
// fit otherwise come this low: the ramp itself stops at 0.85).
constexpr float kMinGap = 0.25f;
constexpr float kMinScale = 0.8f;
// Obstacles over the cups stand here, clear of the fill line's band and of the spawners' circles.
constexpr float kPegY = 0.2f, kSliderY = 0.35f;
// The free floor a stage of lava or of a wandering cup keeps beside its cups.
constexpr float kRoomForTwists = 1.0f;
// A shape counted as going into a cup is this much narrower than the opening.
constexpr float kOpeningClearance = 0.1f;

// Uniform draws from a generator of its own, so a stage looks the same on every machine
// (the standard distributions are not the same everywhere; mt19937's numbers are).
struct Draws {
  std::mt19937 gen;
  explicit Draws(int stage) : gen(0x9E3779B9u ^ (static_cast<uint32_t>(stage) * 2654435761u)) {}
  float unit() { return static_cast<float>(gen() >> 8) / static_cast<float>(1u << 24); }  // [0, 1)
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  int below(int n) { return std::min(n - 1, static_cast<int>(unit() * static_cast<float>(n))); }
};

// The obstacle ideas, in the order stages 17-22 bring them in one at a time.
const std::vector<std::string> kTwists = {"pegs", "lava", "moving", "slider", "rocking", "lid"};

std::vector<std::string> drawTwists(int stage, Draws& draw) {
  if (stage < 17) return {};
  if (stage <= 22) return {kTwists[static_cast<size_t>(stage - 17)]};
  std::vector<std::string> pool = kTwists, out;
  const int n = stage <= 30 ? 1 : 2;
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(draw.below(static_cast<int>(pool.size())));
    out.push_back(pool[k]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

float CupHoldWindow(const StageCup& c, const StageLayoutRules& rules) {
  if (c.kind < 0 || c.kind >= static_cast<int>(rules.kinds.size())) return 0;
  const glm::vec2 inside = rules.kinds[static_cast<size_t>(c.kind)].inside * c.scale;
  const float half = inside.x * inside.y * c.squareFactor / 2;
  // Each kind at scale 1: the area it counts from, its width and its height lying flat.
  struct Kind {
    float area, width, height;
  };
  constexpr Kind kinds[] = {{1.0f, 1.0f, 1.0f}, {0.7854f, 1.0f, 1.0f}, {0.4330f, 1.0f, 0.866f}};
  constexpr float step = 0.001f;
  float shortest = 1e9f;
  for (const Kind& k : kinds) {
    int holds = 0;
    for (int i = 0; i < 4000; ++i) {
      const float s = kStageShapeStartScale + kStageShapeGrowSpeed * step * static_cast<float>(i);
      if (k.width * s < inside.x - kOpeningClearance && k.height * s < inside.y + rules.room && CountedShapeArea(k.area, s, s) >= half) ++holds;
    }
    shortest = std::min(shortest, step * static_cast<float>(holds));
  }
  return shortest;
}

StageLayout MakeStageLayout(int stage, const StageLayoutRules& rules) {
  StageLayout out;
  out.stage = std::max(1, stage);
  const int kinds = static_cast<int>(rules.kinds.size());
  if (kinds == 0) return out;
  Draws draw(out.stage);
  // Difficulty of the cups: 0 at stage 1, 1 from stage 16 on; past it, obstacles.
  const float d = std::min(1.0f, static_cast<float>(out.stage - 1) / 15.0f);
  out.twists = drawTwists(out.stage, draw);
  const bool wantsRoom = has(out.twists, "lava") || has(out.twists, "moving");

  int count = out.stage <= 2 ? 1 : out.stage <= 6 ? 2 : 2 + (draw.unit() < 0.25f + 0.35f * d ? 1 : 0);
  // Three cups fit only as small ones, which neither wander nor rock.
  if (wantsRoom || has(out.twists, "rocking")) count = std::min(count, 2);
  // Large cups give way to small ones as stages rise; a stage of one cup never gets the
  // smallest.
  auto pickKind = [&] {
    if (kinds == 1) return 0;
    const float wLarge = 1.0f - 0.6f * d, wSmall = count == 1 ? 0.0f : 0.3f + 0.7f * d, wMiddle = 1.0f;
    float u = draw.unit() * (wLarge + wMiddle + wSmall);
    if (u < wLarge) return 0;
    if (u < wLarge + wMiddle) return std::min(1, kinds - 1);
    return kinds - 1;
  };
  const float scaleTop = 1.0f - 0.08f * d;
  for (int i = 0; i < count; ++i) {
    StageCup c;
    c.kind = pickKind();
    c.scale = draw.range(scaleTop - 0.07f, scaleTop);
    c.squareFactor = std::clamp(0.45f + 0.12f * d + draw.range(-0.02f, 0.02f), 0.4f, 0.7f);
    out.cups.push_back(c);
  }
  auto outer = [&](const StageCup& c) { return (rules.kinds[c.kind].inside.x + 2 * rules.wallThickness) * c.scale; };
  auto total = [&] {
    float w = kMinGap * static_cast<float>(out.cups.size() - 1);
    for (const StageCup& c : out.cups) w += outer(c);
    return w;
  };
  // Too wide: the largest cup becomes the next smaller kind until they fit or all are the
  // smallest; then every cup shrinks as far as it must (not below kMinScale); then a cup goes.
  // A stage of lava or of a wandering cup keeps free floor beside its cups.
  const float room = 2 * rules.halfWidth;
  while (total() > room - (wantsRoom ? kRoomForTwists : 0.0f)) {
    auto widest = std::max_element(out.cups.begin(), out.cups.end(),
                                   [&](const StageCup& a, const StageCup& b) { return outer(a) < outer(b); });
    if (widest->kind < kinds - 1) {
      ++widest->kind;
      continue;
    }
    if (total() <= room) break;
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
    c.x = c.moveTo = x + c.outerWidth / 2;
    c.y = rules.cupTop - inside.y * c.scale / 2;
    x += c.outerWidth + kMinGap + spare * shares[i + 1] / sum;
  }

  // The obstacle ideas. One that the layout can't take (no cup that can wander, no free floor
  // for lava) gives way to the next in kTwists's order that it can.
  std::vector<bool> busy(out.cups.size(), false);  // a cup that moves, has a lid or a bar over it
  auto freeCup = [&](bool needsMotionTemplate, bool moving) -> int {
    std::vector<int> ok;
    for (size_t i = 0; i < out.cups.size(); ++i) {
      const StageCupKind& k = rules.kinds[out.cups[i].kind];
      if (busy[i]) continue;
      if (needsMotionTemplate && (moving ? k.movingTemplate : k.rockingTemplate).empty()) continue;
      ok.push_back(static_cast<int>(i));
    }
    return ok.empty() ? -1 : ok[static_cast<size_t>(draw.below(static_cast<int>(ok.size())))];
  };
  // Free floor: the spans between the play field's sides and the cups' ways.
  auto freeSpans = [&] {
    std::vector<std::pair<float, float>> spans;
    float left = -rules.halfWidth - 0.1f;
    for (const StageCup& c : out.cups) {
      const float lo = std::min(c.x, c.moveTo) - c.outerWidth / 2, hi = std::max(c.x, c.moveTo) + c.outerWidth / 2;
      spans.push_back({left, lo});
      left = hi;
    }
    spans.push_back({left, rules.halfWidth + 0.1f});
    return spans;
  };
  auto apply = [&](const std::string& twist) -> bool {
    if (twist == "moving") {
      const int i = freeCup(true, true);
      if (i < 0) return false;
      StageCup& c = out.cups[static_cast<size_t>(i)];
      const float lo = i == 0 ? -rules.halfWidth : out.cups[static_cast<size_t>(i) - 1].x + out.cups[static_cast<size_t>(i) - 1].outerWidth / 2 + kMinGap;
      const float hi = static_cast<size_t>(i) + 1 == out.cups.size()
                           ? rules.halfWidth
                           : out.cups[static_cast<size_t>(i) + 1].x - out.cups[static_cast<size_t>(i) + 1].outerWidth / 2 - kMinGap;
      const float from = lo + c.outerWidth / 2, to = hi - c.outerWidth / 2;
      if (to - from < 0.5f) return false;
      const float travel = std::min(to - from, 1.6f);
      const bool rightward = draw.unit() < 0.5f;
      c.x = rightward ? from : to;
      c.moveTo = rightward ? from + travel : to - travel;
      c.motion = CupMotion::Moving;
      busy[static_cast<size_t>(i)] = true;
      return true;
    }
    if (twist == "rocking") {
      const int i = freeCup(true, false);
      if (i < 0) return false;
      out.cups[static_cast<size_t>(i)].motion = CupMotion::Rocking;
      busy[static_cast<size_t>(i)] = true;
      return true;
    }
    if (twist == "lid") {
      const int i = freeCup(false, false);
      if (i < 0) return false;
      const StageCup& c = out.cups[static_cast<size_t>(i)];
      StageObstacle lid{"lid", c.x, 0, c.outerWidth + 0.04f};
      // Short-lived: a first shape that lands on it is still in the fill line's countdown when it
      // breaks and drops the shape into the cup.
      lid.seconds = draw.range(2.0f, 3.0f);
      out.obstacles.push_back(lid);
      busy[static_cast<size_t>(i)] = true;
      return true;
    }
    if (twist == "pegs") {
      // One peg over each cup (up to two), off to a random side of its middle: a shape dropped
      // there tips off it, one way or the other.
      const size_t n = std::min<size_t>(2, out.cups.size());
      for (size_t k = 0; k < n; ++k) {
        const StageCup& c = out.cups[out.cups.size() == 3 ? k * 2 : k];
        const float half = rules.kinds[c.kind].inside.x * c.scale / 2;
        const float side = draw.unit() < 0.5f ? -1.0f : 1.0f;
        StageObstacle peg{"peg", (c.x + c.moveTo) / 2 + side * 0.6f * half, kPegY};
        peg.size = 0.36f;
        out.obstacles.push_back(peg);
      }
      return true;
    }
    if (twist == "slider") {
      // Over a cup with no lid: one cup with both would ask for two waits at once.
      int i = freeCup(false, false);
      if (i < 0) i = draw.below(static_cast<int>(out.cups.size()));
      busy[static_cast<size_t>(i)] = true;
      const StageCup& c = out.cups[static_cast<size_t>(i)];
      const float half = rules.kinds[c.kind].inside.x * c.scale / 2;
      StageObstacle bar{"slider", c.x - 0.8f * half, kSliderY, std::min(0.55f, half * 0.6f)};
      bar.to = c.x + 0.8f * half;
      bar.seconds = draw.range(2.4f, 3.0f);
      out.obstacles.push_back(bar);
      return true;
    }
    if (twist == "lava") {
      // A pool on every span of free floor wide enough for a shape to fall in; the widest is
      // labelled.
      std::vector<StageObstacle> pools;
      for (const auto& [lo, hi] : freeSpans())
        if (hi - lo >= 0.35f) pools.push_back({"lava", (lo + hi) / 2, 0, hi - lo - 0.06f});
      float wide = 0;
      for (const StageObstacle& p : pools) wide += p.width;
      if (wide < 0.8f) return false;
      out.obstacles.insert(out.obstacles.end(), pools.begin(), pools.end());
      return true;
    }
    return false;
  };
  // Lava is laid last, so that it knows the ways of the wandering cups.
  std::stable_sort(out.twists.begin(), out.twists.end(),
                   [](const std::string& a, const std::string& b) { return a != "lava" && b == "lava"; });
  std::vector<std::string> applied;
  for (const std::string& wanted : out.twists) {
    const size_t first = static_cast<size_t>(std::find(kTwists.begin(), kTwists.end(), wanted) - kTwists.begin());
    for (size_t k = 0; k < kTwists.size(); ++k) {
      const std::string& t = kTwists[(first + k) % kTwists.size()];
      if (has(applied, t) || !apply(t)) continue;
      applied.push_back(t);
      break;
    }
  }
  out.twists = applied;

  for (StageCup& c : out.cups) {
    const glm::vec2 inside = rules.kinds[c.kind].inside;
    c.area = inside.x * inside.y * c.scale * c.scale;
    // Fair to a person: two presses within a hold window of at least kMinHoldWindow fill it.
    while (c.squareFactor > 0.3f && CupHoldWindow(c, rules) < kMinHoldWindow) c.squareFactor -= 0.01f;
  }
  // A spawner over each cup's inside (over the middle of a wandering cup's way), a little off its
  // centre and at a random height; its circle stays under the top bar (the play field ends at
  // y = 5) and over the obstacles.
  const bool obstacles = !out.obstacles.empty();
  for (const StageCup& c : out.cups) {
    const float halfInside = rules.kinds[c.kind].inside.x * c.scale / 2;
    const float middle = (c.x + c.moveTo) / 2;
    const float x = middle + draw.range(-0.3f, 0.3f) * (c.motion == CupMotion::Moving ? 0.0f : halfInside);
    const float y = draw.range(obstacles ? 2.3f : 1.9f, 2.8f);
    out.spawners.push_back({{x, y}, std::min({2.3f, 5.0f - y, obstacles ? y - (kSliderY + 0.6f) : 9.0f})});
  }
  // With several spawners each answers only inside its circle: the circles must not meet.
  if (out.spawners.size() > 1)
    for (size_t i = 0; i < out.spawners.size(); ++i) {
      float nearest = 1e9f;
      for (size_t j = 0; j < out.spawners.size(); ++j)
        if (j != i) nearest = std::min(nearest, glm::length(out.spawners[i].position - out.spawners[j].position));
      out.spawners[i].radius = std::min({out.spawners[i].radius, 1.15f, nearest / 2 - 0.05f});
    }
  return out;
}

StageLayoutRules InfinityStageBuilder::Rules() const {
  StageLayoutRules r;
  for (size_t i = 0; i < cupTemplates.size() && i < cupInsides.size(); ++i) {
    StageCupKind k;
    k.templateName = cupTemplates[i].name;
    k.inside = cupInsides[i];
    if (i < movingCupTemplates.size()) k.movingTemplate = movingCupTemplates[i].name;
    if (i < rockingCupTemplates.size()) k.rockingTemplate = rockingCupTemplates[i].name;
    r.kinds.push_back(k);
  }
  r.wallThickness = cupWallThickness;
  r.halfWidth = halfWidth;
  r.cupTop = cupTop;
  r.room = fillLineRoom;
  return r;
}

nlohmann::ordered_json StagePieces(const StageLayout& layout) {
  nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
  int n = 0;
  for (const StageObstacle& o : layout.obstacles) {
    nlohmann::ordered_json p{{"type", o.type}, {"id", o.type + std::to_string(n++)}, {"x", o.x}};
    if (o.type == "peg") p.update({{"y", o.y}, {"size", o.size}});
    if (o.type == "slider") p = {{"type", "slider"}, {"id", p["id"]}, {"from", o.x}, {"to", o.to}, {"y", o.y},
                                 {"width", o.width}, {"seconds", o.seconds}};
    if (o.type == "lava") p["width"] = o.width;
    if (o.type == "lid") p.update({{"width", o.width}, {"seconds", o.seconds}});
    pieces.push_back(p);
  }
  // One label for the lava, over its widest pool.
  const nlohmann::ordered_json* widest = nullptr;
  for (const auto& p : pieces)
    if (p["type"] == "lava" && (!widest || p["width"].get<float>() > (*widest)["width"].get<float>())) widest = &p;
  for (auto& p : pieces)
    if (p["type"] == "lava" && &p != widest) p["label"] = "";
  return pieces;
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
    const StageCupKind& kind = rules.kinds[c.kind];
    const std::string& name = c.motion == CupMotion::Moving    ? kind.movingTemplate
                              : c.motion == CupMotion::Rocking ? kind.rockingTemplate
                                                               : kind.templateName;
    // A rocking cup starts at -10° and its tween swings it to +10° and back.
    engine::Engine::Pose pose{{c.x, c.y, 0}};
    if (c.motion == CupMotion::Rocking) pose.rotation = glm::angleAxis(glm::radians(-10.0f), glm::vec3(0, 0, 1));
    engine::SceneObject* cup = engine().instantiate(name, pose);
    if (!cup) continue;
    cup->transform().setLocalScale({c.scale, c.scale, 1});
    if (auto* calc = cup->getComponent<BaseCupSquareCalculator>()) {
      calc->precalculatedCupSquare = c.area;
      calc->squareFactor = c.squareFactor;
    } else {
      engine::Log::warning(who + ": the cup template '" + name + "' has no cup calculator");
    }
    if (c.motion == CupMotion::Moving) {
      if (auto* mover = cup->getComponent<Mover>()) {
        mover->minX = mover->maxX = c.moveTo;
        mover->minY = mover->maxY = c.y;
      } else {
        engine::Log::warning(who + ": the moving cup template '" + name + "' has no Mover");
      }
    }
  }
  for (const StageSpawner& s : layout.spawners) {
    engine::SceneObject* spawner = engine().instantiate(spawnerTemplate.name);
    if (!spawner) continue;
    spawner->transform().setPosition({s.position, 0});
    if (auto* starter = spawner->getComponent<ShapeSpawnStarter>()) starter->spawnerRadius = s.radius;
    if (auto* zone = spawner->getComponentInChildren<engine::SpriteRenderer>()) zone->size = glm::vec2(2 * s.radius);
  }
  if (layout.obstacles.empty()) return;
  // The obstacles are the level kit's pieces, built as a level builds them.
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  std::string error;
  auto* files = dynamic_cast<engine::SceneFileSource*>(engine().sceneSource());
  engine::StagedObjects staged;
  if (!BuildPlayFieldPieces(StagePieces(layout), cupTop, objects, error) ||
      (files && !files->buildFromText(nlohmann::ordered_json{{"objects", objects}}.dump(),
                                      "endless stage " + std::to_string(stage_), staged, error))) {
    engine::Log::error(who + ": stage " + std::to_string(stage_) + "'s obstacles can't be built: " + error);
    return;
  }
  if (!files) {
    engine::Log::warning(who + ": the scenes don't come from files; stage " + std::to_string(stage_) + " has no obstacles");
    return;
  }
  engine().adopt(std::move(staged));
}

}  // namespace cupful
