#include "levels/level_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace cupful {

namespace {

using Json = nlohmann::ordered_json;

// The inside of each cup template and the level's shared layout.
const std::map<std::string, CupSize, std::less<>> kCups = {
    {"CupSmall", LevelLayout::kSmallCup}, {"CupMedium", LevelLayout::kMediumCup}, {"CupLarge", LevelLayout::kLargeCup}};
const std::vector<std::string> kCupKinds = {"CupSmall",        "CupMedium",       "CupLarge",
                                            "CupMediumMoving", "CupLargeMoving",  "CupMediumRocking",
                                            "CupLargeRocking"};
constexpr double kCupTop = LevelLayout::kCupTop;  // every cup's top, so one fill line lies across them all
constexpr double kFillLineHeight = LevelLayout::kFillLineHeight;  // thicker than a falling shape moves in one step
// The fill line's band starts this far over the cups' tops: room for the shapes the levels ask
// for (up to about 1.7 across) to lie on a full pile without reaching into it.
constexpr double kFillLineRoom = LevelLayout::kFillLineRoom;
constexpr double kFreezeHeight = 0.2;   // the freezing strip over a cup's floor

constexpr const char* kWhite = "#ffffff";
constexpr const char* kSoft = "#c8cde0";
constexpr const char* kAccent = "#f2b33d";
constexpr const char* kWall = "#e8ecf5";
constexpr const char* kObstacle = "#8f9bc4";

// Rounded to 4 decimals so the scenes stay readable; whole numbers are written as integers.
Json R(double x) {
  const double v = std::round(x * 10000.0) / 10000.0;
  if (v == std::floor(v) && std::fabs(v) < 1e15) return static_cast<long long>(v);
  return v;
}
Json RV(double x, double y) { return Json::array({R(x), R(y)}); }

std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

Json flash(double to) {
  return Json{{"id", "Flash"}, {"kind", "Fade"},   {"to", to},         {"from", true},
              {"duration", 0.6}, {"ease", "OutQuad"}, {"autoplay", true}};
}

Json tweens(Json list) { return Json{{"type", "TweenList"}, {"tweens", std::move(list)}}; }

Json loop(Json tween) {
  tween["loops"] = -1;
  tween["loopType"] = "BackAndForth";
  return tween;
}

// A piece of the document being read: typed field access with messages naming the piece.
class Piece {
 public:
  Piece(const Json& j, std::string where) : j_(j), where_(std::move(where)) {}

  bool has(const char* key) const { return j_.contains(key); }
  double number(const char* key) const {
    const Json* v = find(key);
    if (!v->is_number()) throw std::runtime_error(where_ + ": '" + key + "' must be a number");
    const double d = v->get<double>();
    if (!std::isfinite(d)) throw std::runtime_error(where_ + ": '" + key + "' must be finite");
    return d;
  }
  double number(const char* key, double fallback) const { return has(key) ? number(key) : fallback; }
  double positive(const char* key) const {
    const double d = number(key);
    if (!(d > 0)) throw std::runtime_error(where_ + ": '" + key + "' must be more than 0");
    return d;
  }
  double positive(const char* key, double fallback) const { return has(key) ? positive(key) : fallback; }
  int whole(const char* key) const {
    const Json* v = find(key);
    if (!v->is_number_integer() || v->get<long long>() < 0 || v->get<long long>() > 1000000)
      throw std::runtime_error(where_ + ": '" + key + "' must be a whole number from 0 to 1000000");
    return v->get<int>();
  }
  int whole(const char* key, int fallback) const { return has(key) ? whole(key) : fallback; }
  std::string text(const char* key) const {
    const Json* v = find(key);
    if (!v->is_string()) throw std::runtime_error(where_ + ": '" + key + "' must be a text");
    return v->get<std::string>();
  }
  std::string text(const char* key, const std::string& fallback) const { return has(key) ? text(key) : fallback; }
  bool flag(const char* key) const {
    const Json* v = find(key);
    if (!v->is_boolean()) throw std::runtime_error(where_ + ": '" + key + "' must be true or false");
    return v->get<bool>();
  }
  std::string oneOf(const char* key, const std::vector<std::string>& values) const {
    const std::string v = text(key);
    if (std::find(values.begin(), values.end(), v) != values.end()) return v;
    std::string list;
    for (const std::string& s : values) list += (list.empty() ? "" : ", ") + s;
    throw std::runtime_error(where_ + ": '" + key + "' is '" + v + "'; it must be one of " + list);
  }
  Piece object(const char* key) const {
    const Json* v = find(key);
    if (!v->is_object()) throw std::runtime_error(where_ + ": '" + key + "' must be an object");
    return Piece(*v, where_ + ", " + key);
  }
  const std::string& where() const { return where_; }
  const Json& json() const { return j_; }

 private:
  const Json* find(const char* key) const {
    auto it = j_.find(key);
    if (it == j_.end()) throw std::runtime_error(where_ + ": '" + key + "' is missing");
    return &*it;
  }
  const Json& j_;
  std::string where_;
};

void checkFields(const Piece& p, const std::vector<std::string>& required, const std::vector<std::string>& optional) {
  for (const auto& [key, value] : p.json().items()) {
    if (std::find(required.begin(), required.end(), key) != required.end()) continue;
    if (std::find(optional.begin(), optional.end(), key) != optional.end()) continue;
    throw std::runtime_error(p.where() + ": unknown field '" + key + "'");
  }
  for (const std::string& key : required)
    if (!p.has(key.c_str())) throw std::runtime_error(p.where() + ": '" + key + "' is missing");
}

Json object(const std::string& id, Json components) {
  return Json{{"id", id}, {"components", std::move(components)}};
}

// A straight bar: static, or kinematic when something moves or turns it.
Json bar(const std::string& id, const std::string& name, double x, double y, double w, double h, const char* color,
         bool kinematic, Json extra = Json::array()) {
  Json comps = Json::array();
  if (kinematic) comps.push_back({{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}});
  comps.push_back({{"type", "BoxCollider2D"}, {"size", RV(w, h)}, {"friction", 0.3}});
  comps.push_back({{"type", "SpriteRenderer"}, {"shape", "RoundedBox"}, {"size", RV(w, h)},
                   {"cornerRadius", R(std::min(w, h) / 2)}, {"color", color}, {"outlineWidth", 0.03},
                   {"outlineColor", "#00000040"}, {"sortingOrder", 6}});
  for (Json& c : extra) comps.push_back(std::move(c));
  return Json{{"id", id}, {"name", name}, {"position", RV(x, y)}, {"components", std::move(comps)}};
}

// Soft background circles in random faint tints. Drifting ones wander about their places and two
// bubbles rise and pop; their draws come from the game's random stream, so a level's backdrop is
// part of what its scripts were timed with.
void backdrop(bool drift, Json& objects) {
  const Json tints = Json::array({"#ffffff07", "#7fd3ff0a", "#f2b33d08", "#f27b9b08", "#9be36b07"});
  struct Spot {
    double x, y, d;
    const char* color;
  };
  const Spot spots[] = {{-2.0, 3.4, 1.6, "#ffffff07"}, {2.2, 1.0, 2.2, "#ffffff05"}, {-1.6, -1.0, 1.2, "#ffffff06"},
                        {1.5, 4.2, 0.8, "#ffffff08"}};
  int i = 0;
  for (const Spot& s : spots) {
    Json comps = Json::array(
        {{{"type", "SpriteRenderer"}, {"shape", "Circle"}, {"size", {s.d, s.d}}, {"color", s.color}, {"sortingOrder", -10}},
         {{"type", "RandomColorOnStart"}, {"colors", tints}}});
    if (drift)
      comps.push_back({{"type", "Mover"}, {"minX", R(s.x - 0.5)}, {"maxX", R(s.x + 0.5)}, {"minY", R(s.y - 0.4)},
                       {"maxY", R(s.y + 0.4)}, {"swiftMinX", -0.2}, {"swiftMaxX", 0.2}, {"swiftMinY", -0.2},
                       {"swiftMaxY", 0.2}, {"minSpeed", 0.06}, {"maxSpeed", 0.12}});
    objects.push_back(Json{{"id", "decor" + std::to_string(i++)}, {"position", {s.x, s.y}}, {"components", comps}});
  }
  if (!drift) return;
  // The bubbles start above the fill line and rise from there: drifting through a cup, one would
  // look like a shape in it.
  const double bubbles[][2] = {{-1.9, -0.6}, {2.0, -0.4}};
  i = 0;
  for (const auto& b : bubbles)
    objects.push_back(Json{{"id", "bubble" + std::to_string(i++)},
                           {"template", "Bubble"},
                           {"position", {b[0], b[1]}},
                           {"overrides",
                            {{"Mover",
                              {{"minX", R(b[0] - 0.6)}, {"maxX", R(b[0] + 0.6)}, {"minY", R(b[1] + 3)},
                               {"maxY", R(b[1] + 4.5)}}}}}});
}

// The floor, and walls just outside the view's sides so shapes stay in view. Both are drawn
// where their colliders are, in one colour, so a shape resting against a wall is seen to.
void bounds(Json& objects) {
  objects.push_back(Json::parse(R"({"id": "floor", "position": [0, -4.8], "components": [
    {"type": "BoxCollider2D", "size": [6.4, 0.5]},
    {"type": "SpriteRenderer", "shape": "Box", "size": [6.4, 0.5], "color": "#2a3148", "cornerRadius": 0, "outlineWidth": 0.03, "outlineColor": "#ffffff1a"}]})"));
  const double wall = 5.0 * 1080 / 1920 + 0.25;  // half the view's width at orthographic size 5, and half a wall
  for (const char* side : {"wallL", "wallR"})
    objects.push_back(Json{{"id", side},
                           {"position", {R(side[4] == 'L' ? -wall : wall), 1}},
                           {"components", Json::array({{{"type", "BoxCollider2D"}, {"size", {0.5, 12}}},
                                                       {{"type", "SpriteRenderer"}, {"shape", "Box"}, {"size", {0.5, 12}},
                                                        {"color", "#2a3148"}, {"cornerRadius", 0}, {"outlineWidth", 0.03},
                                                        {"outlineColor", "#ffffff1a"}, {"sortingOrder", 4}}})}});
}

const std::vector<PieceFields> kPieces = {
    {"cup", {"id", "kind", "x", "share"}, {"scale", "rotation", "moveTo", "speed"}},
    {"spawner", {"id", "x", "y", "radius"}, {}},
    {"peg", {"id", "x", "y"}, {"size"}},
    {"bar", {"id", "x", "y", "width"}, {"height"}},
    {"spinner", {"id", "x", "y", "length", "speed"}, {}},
    {"slider", {"id", "from", "to", "y", "width", "seconds"}, {}},
    {"lava", {"id", "x", "width"}, {"y", "height", "label"}},
    {"lid", {"id", "x", "width", "seconds"}, {}},
    {"vase", {"id", "x", "y"}, {"size", "label"}},
    {"freezeZone", {"kind", "x"}, {}},
    {"table", {"id", "x", "y", "width", "area", "share"}, {}},
    {"growthLimit", {"maxScale"}, {}},
    {"fillLine", {}, {"y", "room", "width", "checkTime"}},
    {"tip", {"text", "y"}, {"x"}},
    {"text", {"id", "x", "y", "text", "size"}, {"color", "bold", "order", "afterAttempts"}},
    {"help", {"kind", "cost"}, {"attempts", "title", "body", "ghost"}},
};

const PieceFields& fieldsOf(const Piece& p) {
  const std::string type = p.text("type");
  for (const PieceFields& f : kPieces)
    if (f.type == type) return f;
  std::string list;
  for (const PieceFields& f : kPieces) list += (list.empty() ? "" : ", ") + f.type;
  throw std::runtime_error(p.where() + ": unknown piece type '" + type + "' (one of " + list + ")");
}

std::string baseCup(std::string kind) {
  for (const char* suffix : {"Moving", "Rocking"}) {
    const std::string s = suffix;
    if (kind.size() > s.size() && kind.compare(kind.size() - s.size(), s.size(), s) == 0) kind.resize(kind.size() - s.size());
  }
  return kind;
}

class Builder {
 public:
  Builder(int number, std::string buyLevelTemplate) : number_(number), buyLevelTemplate_(std::move(buyLevelTemplate)) {}

  void build(const Json& document, BuiltLevel& out) {
    if (!document.is_object()) throw std::runtime_error("a level document is a JSON object");
    const Piece level(document, "the level");
    checkFields(level, {"about", "reward", "pieces"}, {"$schema", "backdrop", "guide", "cupTop", "proof", "par"});
    top_ = level.number("cupTop", kCupTop);
    // Where the fill line lies, before the pieces: what stands over it (a hint's text) keeps clear.
    fillLineY_ = top_ + kFillLineRoom + kFillLineHeight / 2;
    if (document.contains("pieces") && document["pieces"].is_array())
      for (size_t i = 0; i < document["pieces"].size(); ++i)
        if (const Json& j = document["pieces"][i]; j.is_object() && j.value("type", "") == "fillLine")
          fillLineY_ = fillLineMiddle(Piece(j, "piece " + std::to_string(i + 1) + " (fillLine)"));
    out.reward = level.whole("reward");
    out.par = level.whole("par", 0);
    if (out.par > 1000) throw std::runtime_error("the level: 'par' must be a whole number from 0 to 1000");
    const bool drift = level.has("backdrop") && level.oneOf("backdrop", {"still", "drifting"}) == "drifting";
    const bool guide = level.has("guide");
    out.guide = guide;

    Json objects = Json::array();
    objects.push_back(Json{{"id", "level"}, {"name", "Level"},
                           {"components", Json::array({{{"type", "Level"}, {"levelNumber", number_}}})}});
    objects.push_back(Json{{"id", "systems"}, {"template", "LevelSystems"}});
    objects.push_back(Json{{"id", "ui"}, {"template", "LevelUI"},
                           {"overrides", {{"levelLabel/LevelNumberText", {{"level", "level"}}}}}});
    if (!guide) objects.push_back(object("start", Json::array({{{"type", "RunGameOnStart"}}})));
    backdrop(drift, objects);
    bounds(objects);

    const Json& pieces = document["pieces"];
    if (!pieces.is_array()) throw std::runtime_error("the level: 'pieces' must be a list");
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!pieces[i].is_object()) throw std::runtime_error("piece " + std::to_string(i + 1) + " must be an object");
      const std::string type = pieces[i].value("type", "");
      piece(Piece(pieces[i], "piece " + std::to_string(i + 1) + (type.empty() ? "" : " (" + type + ")")), objects);
    }
    if (fillLines_ != 1)
      throw std::runtime_error("a level has exactly one fillLine piece (this one has " + std::to_string(fillLines_) + ")");

    // Answers a press that starts no shape: a ring where it was pressed, and a flash of the
    // fill line or of the spawners' circles.
    objects.push_back(Json{{"id", "pressFeedback"},
                           {"components", Json::array({{{"type", "PressFeedback"}, {"marker", "pressMarker"},
                                                        {"fillLine", "fillLineMark"}, {"circles", circles_}}})}});
    objects.push_back(Json::parse(R"({"id": "pressMarker", "position": [0, -30], "components": [
      {"type": "SpriteRenderer", "shape": "Circle", "size": [0.7, 0.7], "color": "#ffffff00", "outlineWidth": 0.05, "outlineColor": "#ffffff00", "sortingOrder": 22},
      {"type": "TweenList", "tweens": [{"id": "Show", "kind": "Fade", "to": 0.5, "from": true, "duration": 0.45, "ease": "OutQuad", "autoplay": false}, {"id": "Show", "kind": "Scale", "to": 0.3, "from": true, "duration": 0.45, "ease": "OutQuad", "autoplay": false}]}]})"));
    // A level that teaches opens behind the guide panel (a template: its look is edited there).
    if (guide)
      objects.push_back(Json{{"id", "guide"}, {"template", "GuidePanel"}, {"parent", "ui"},
                             {"overrides", {{"guideText/Text", {{"text", level.text("guide")}}}}}});
    if (buyLevelAttempts_ >= 0)
      objects.push_back(Json{{"id", "buyLevelForm"}, {"template", buyLevelTemplate_}, {"parent", "ui"},
                             {"overrides", {{"SuggestionWindowHandler", {{"attemptsToShow", buyLevelAttempts_}}}}}});

    std::set<std::string> ids;
    for (const Json& o : objects) {
      const std::string id = o["id"].get<std::string>();
      if (!ids.insert(id).second)
        throw std::runtime_error("two objects of the level are named '" + id + "' (give the pieces different ids)");
    }
    out.scene = Json{{"comment", "Level " + std::to_string(number_) + ": " + level.text("about")},
                     {"objects", std::move(objects)}};
    out.required = R(required_).get<double>();
  }

 // Only the pieces that make things of their own in the play field, with the cup line at `top`.
  void playFieldPieces(const Json& pieces, double top, Json& objects) {
    top_ = top;
    if (!pieces.is_array()) throw std::runtime_error("the pieces must be a list");
    for (size_t i = 0; i < pieces.size(); ++i) {
      const std::string where = "piece " + std::to_string(i + 1);
      if (!pieces[i].is_object()) throw std::runtime_error(where + " must be an object");
      const Piece p(pieces[i], where + " (" + pieces[i].value("type", "") + ")");
      const std::string type = p.text("type");
      if (type != "peg" && type != "bar" && type != "spinner" && type != "slider" && type != "lava" && type != "lid")
        throw std::runtime_error(p.where() + ": only pegs, bars, spinners, sliders, lava and lids stand on their own");
      piece(p, objects);
    }
  }

 private:
  void piece(const Piece& p, Json& objects) {
    const PieceFields& f = fieldsOf(p);
    std::vector<std::string> optional = f.optional;
    optional.push_back("type");
    checkFields(p, f.required, optional);
    if (p.has("id")) {
      // An id names the piece's objects and is how other objects refer to them: a plain word.
      const std::string id = p.text("id");
      const bool plain = !id.empty() && std::isalpha(static_cast<unsigned char>(id[0])) &&
                         std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
      if (!plain) throw std::runtime_error(p.where() + ": 'id' is '" + id + "'; an id is letters, digits and '_', starting with a letter");
    }
    const std::string& type = f.type;
    if (type == "cup") cup(p, objects);
    else if (type == "spawner") spawner(p, objects);
    else if (type == "peg") {
      const double d = p.positive("size", 0.42);
      objects.push_back(Json{{"id", p.text("id")}, {"name", "Peg"}, {"position", RV(p.number("x"), p.number("y"))},
                             {"components", Json::array({{{"type", "CircleCollider2D"}, {"radius", R(d / 2)}, {"friction", 0.3}},
                                                         {{"type", "SpriteRenderer"}, {"shape", "Circle"}, {"size", RV(d, d)},
                                                          {"color", kObstacle}, {"outlineWidth", 0.03},
                                                          {"outlineColor", "#00000040"}, {"sortingOrder", 6}}})}});
    } else if (type == "bar") {
      objects.push_back(bar(p.text("id"), "Bar", p.number("x"), p.number("y"), p.positive("width"),
                            p.positive("height", 0.2), kObstacle, false));
    } else if (type == "spinner") {
      // Turned about its middle by a Rotator, through its kinematic body.
      const std::string id = p.text("id");
      const double speed = p.number("speed");
      objects.push_back(bar(id, "Spinner", p.number("x"), p.number("y"), p.positive("length"), 0.22, kAccent, true,
                            Json::array({{{"type", "Rotator"}, {"minSpeed", R(speed)}, {"maxSpeed", R(speed)}}})));
      objects.push_back(Json{{"id", id + "Hub"}, {"parent", id},
                             {"components", Json::array({{{"type", "SpriteRenderer"}, {"shape", "Circle"}, {"size", {0.3, 0.3}},
                                                         {"color", kWall}, {"sortingOrder", 7}}})}});
    } else if (type == "slider") {
      // Slides from `from` to `to` and back: a position tween of its kinematic body.
      const double y = p.number("y");
      objects.push_back(bar(p.text("id"), "Slider", p.number("from"), y, p.positive("width"), 0.24, kAccent, true,
                            Json::array({tweens(Json::array({loop(Json{{"id", "Slide"}, {"kind", "Move"},
                                                                        {"to", RV(p.number("to"), y)},
                                                                        {"duration", R(p.positive("seconds"))},
                                                                        {"ease", "InOutSine"}})}))})));
    } else if (type == "lava") lava(p, objects);
    else if (type == "lid") lid(p, objects);
    else if (type == "vase") vase(p, objects);
    else if (type == "freezeZone") {
      // Only a thin strip over the floor freezes: a shape there lies on the floor, flat. Higher
      // up, a shape still tumbling on the pile can pass a speed of 0 at the top of a wobble and
      // would freeze in a pose it could never rest in.
      const std::string kind = p.oneOf("kind", {"CupSmall", "CupMedium", "CupLarge"});
      const CupSize c = kCups.find(kind)->second;
      objects.push_back(Json{{"id", "freezeZone"}, {"position", {R(p.number("x")), R(top_ - c.height + kFreezeHeight / 2)}},
                             {"components", Json::array({{{"type", "BoxCollider2D"}, {"size", RV(c.width, kFreezeHeight)}, {"isTrigger", true}},
                                                         {{"type", "ShapeKinematicZone"}},
                                                         {{"type", "SpriteRenderer"}, {"shape", "Box"}, {"size", RV(c.width, kFreezeHeight)},
                                                          {"color", "#7fd3ff30"}, {"cornerRadius", 0}, {"sortingOrder", 2}}})}});
    } else if (type == "table") table(p, objects);
    else if (type == "growthLimit") {
      objects.push_back(object("limiter", Json::array({{{"type", "ShapeScaleLimiter"}, {"maxShapeScale", R(p.positive("maxScale"))}}})));
    } else if (type == "fillLine") fillLine(p, objects);
    else if (type == "tip") tip(p, objects);
    else if (type == "text") {
      Json mesh{{"type", "TextMesh"}, {"text", p.text("text")}, {"fontSize", R(p.positive("size"))},
                {"color", p.text("color", kWhite)}};
      if (p.has("bold")) mesh["bold"] = p.flag("bold");
      if (p.has("order")) mesh["sortingOrder"] = R(p.number("order"));
      Json components = Json::array({mesh});
      // Advice for a player who has tried the level a few times already.
      if (p.has("afterAttempts"))
        components.push_back({{"type", "ShowTipAfterAttempts"}, {"attemptsToShow", p.whole("afterAttempts")}});
      objects.push_back(Json{{"id", p.text("id")}, {"position", RV(p.number("x"), p.number("y"))},
                             {"components", components}});
    } else if (type == "help") help(p, objects);
  }

  // A cup template placed with its top on the level's cup line; a scaled one carries the area of
  // its inside at that scale. A moving cup wanders between its place and `moveTo`.
  void cup(const Piece& p, Json& objects) {
    const std::string kind = p.oneOf("kind", kCupKinds);
    const std::string base = baseCup(kind);
    const CupSize c = kCups.find(base)->second;
    const double scale = p.positive("scale", 1.0);
    const double y = R(top_ - c.height * scale / 2).get<double>();
    Json o{{"id", p.text("id")}, {"template", kind}, {"position", {R(p.number("x")), R(y)}}};
    if (p.has("rotation")) o["rotation"] = R(p.number("rotation"));
    const double share = p.number("share");
    if (!(share > 0 && share <= 1)) throw std::runtime_error(p.where() + ": 'share' must be more than 0 and at most 1");
    Json square{{"squareFactor", R(share)}};
    double area = c.width * c.height * scale * scale;
    if (scale != 1.0) {
      area = R(area).get<double>();
      square["precalculatedCupSquare"] = R(area);
      o["scale"] = R(scale);
    }
    required_ += area * share;
    o["overrides"] = Json{{"CupSquareCalculator", square}};
    const bool moving = kind != base && kind.find("Moving") != std::string::npos;
    if (p.has("moveTo") || p.has("speed")) {
      if (!moving) throw std::runtime_error(p.where() + ": only a moving cup (" + base + "Moving) has 'moveTo' and 'speed'");
      Json mover{{"minX", R(p.number("moveTo"))}, {"maxX", R(p.number("moveTo"))}, {"minY", R(y)}, {"maxY", R(y)}};
      if (p.has("speed")) {
        mover["minSpeed"] = R(p.positive("speed"));
        mover["maxSpeed"] = R(p.positive("speed"));
      }
      o["overrides"]["Mover"] = mover;
    } else if (moving) {
      throw std::runtime_error(p.where() + ": a moving cup needs 'moveTo', the other end of its way");
    }
    objects.push_back(std::move(o));
  }

  void spawner(const Piece& p, Json& objects) {
    const std::string id = p.text("id");
    const double radius = p.positive("radius");
    objects.push_back(Json{{"id", id}, {"name", capitalised(id)}, {"position", RV(p.number("x"), p.number("y"))},
                           {"components", Json::array({{{"type", "RandomObjectSpawner"},
                                                        {"templates", {"ShapeSquare", "ShapeCircle", "ShapeTriangle"}}},
                                                       {{"type", "ShapeSpawnStarter"}, {"delayToNextSpawn", 0.25},
                                                        {"spawnerRadius", R(radius)}},
                                                       {{"type", "TouchPositionModifier"}}})}});
    objects.push_back(Json{{"id", id + "Zone"}, {"parent", id},
                           {"components", Json::array({{{"type", "SpriteRenderer"}, {"shape", "Circle"},
                                                        {"size", RV(2 * radius, 2 * radius)}, {"color", "#ffffff0f"},
                                                        {"outlineWidth", 0.035}, {"outlineColor", "#ffffff4d"},
                                                        {"sortingOrder", -5}},
                                                       tweens(Json::array({flash(0.3)}))})}});
    circles_.push_back(id + "Zone");
  }

  // A pool that loses the level when a shape touches it, with a glowing label over it.
  void lava(const Piece& p, Json& objects) {
    const std::string id = p.text("id");
    const double x = p.number("x"), w = p.positive("width");
    const double y = p.number("y", -4.35), h = p.positive("height", 0.4);
    objects.push_back(Json{{"id", id}, {"name", "Lava"}, {"position", RV(x, y)},
                           {"components", Json::array({{{"type", "BoxCollider2D"}, {"size", RV(w, h)}, {"isTrigger", true}},
                                                       {{"type", "Lava"}},
                                                       {{"type", "SpriteRenderer"}, {"shape", "Box"}, {"size", RV(w, h)},
                                                        {"color", "#d63a26"}, {"sortingOrder", 3}},
                                                       tweens(Json::array({loop(Json{{"id", "Glow"}, {"kind", "Color"},
                                                                                     {"to", "#ff6a2b"}, {"duration", 0.9},
                                                                                     {"ease", "InOutSine"}})}))})}});
    // A row of flames along the top, so the pool reads as a hazard and not as a button. They
    // are only drawn: the pool's own area is what loses.
    const int flames = std::max(1, static_cast<int>(w / 0.32));
    const double step = w / flames;
    for (int i = 0; i < flames; ++i) {
      const bool tall = i % 2 == 0;
      objects.push_back(Json{{"id", id + "Flame" + std::to_string(i)}, {"parent", id},
                             {"position", RV(-w / 2 + step * (i + 0.5), h / 2 + (tall ? 0.09 : 0.06))},
                             {"components", Json::array({{{"type", "SpriteRenderer"}, {"shape", "Triangle"},
                                                          {"size", RV(step * 0.9, tall ? 0.2 : 0.14)},
                                                          {"color", tall ? "#ff9a3d" : "#ffc24d"}, {"sortingOrder", 3}}})}});
    }
    const std::string label = p.text("label", "lava!");
    if (label.empty()) return;
    objects.push_back(Json{{"id", id + "Label"}, {"position", RV(x, y + h / 2 + 0.3)},
                           {"components", Json::array({{{"type", "TextMesh"}, {"text", label}, {"fontSize", 0.3},
                                                        {"color", "#ffb13d"}, {"bold", true}}})}});
  }

  // A glass lid over a cup's top: a static body whose health a Lifetimer ends after `seconds`,
  // leaving a puff; it flickers for the last second or so. Until then what lands on it lies in
  // the fill line.
  void lid(const Piece& p, Json& objects) {
    const double w = p.positive("width"), seconds = p.positive("seconds");
    objects.push_back(Json{{"id", p.text("id")}, {"name", "Lid"}, {"position", RV(p.number("x"), top_ + 0.06)},
                           {"components", Json::array({{{"type", "BoxCollider2D"}, {"size", RV(w, 0.12)}, {"friction", 0.4}},
                                                       {{"type", "SpriteRenderer"}, {"shape", "RoundedBox"}, {"size", RV(w, 0.12)},
                                                        {"cornerRadius", 0.06}, {"color", "#9fe0ffb0"}, {"outlineWidth", 0.03},
                                                        {"outlineColor", "#ffffffa0"}, {"sortingOrder", 6}},
                                                       {{"type", "Health"}, {"maxHP", 1}},
                                                       {{"type", "Lifetimer"}, {"minLifetime", R(seconds)}, {"maxLifetime", R(seconds)}},
                                                       {{"type", "HealthVFX"}, {"DestroyVFX", {"BubblePop"}}},
                                                       tweens(Json::array({{{"id", "Crack"}, {"kind", "Fade"}, {"to", 0.35},
                                                                            {"delay", R(std::max(0.0, seconds - 1.2))},
                                                                            {"duration", 0.2}, {"loops", 6},
                                                                            {"loopType", "BackAndForth"}}}))})}});
  }

  // A glass vase standing with its foot at (x, y): a static body that breaks at the first touch of
  // a shape (Activator), and its breaking loses the level (LoseGameOnDestroy), so shapes must be
  // dropped clear of it. `size` is its width; it is half as tall again.
  void vase(const Piece& p, Json& objects) {
    const std::string id = p.text("id");
    const double w = p.positive("size", 0.5), h = w * 1.5, x = p.number("x"), y = p.number("y");
    objects.push_back(Json{{"id", id}, {"name", "Vase"}, {"position", RV(x, y + h / 2)},
                           {"components", Json::array({{{"type", "BoxCollider2D"}, {"size", RV(w, h)}, {"friction", 0.3}},
                                                       {{"type", "SpriteRenderer"}, {"shape", "RoundedBox"}, {"size", RV(w, h)},
                                                        {"cornerRadius", R(w * 0.35)}, {"color", "#c9a7ffc0"}, {"outlineWidth", 0.04},
                                                        {"outlineColor", "#ffffffc0"}, {"sortingOrder", 6}},
                                                       {{"type", "Activator"}, {"action", Json::array({{{"target", id}, {"call", "SceneObject.Destroy"}}})}},
                                                       {{"type", "LoseGameOnDestroy"}, {"loseReason", "A shape broke the glass vase."}}})}});
    objects.push_back(Json{{"id", id + "Neck"}, {"parent", id}, {"position", RV(0, h / 2)},
                           {"components", Json::array({{{"type", "SpriteRenderer"}, {"shape", "RoundedBox"}, {"size", RV(w * 0.5, w * 0.3)},
                                                        {"cornerRadius", R(w * 0.1)}, {"color", "#c9a7ffc0"}, {"outlineWidth", 0.03},
                                                        {"outlineColor", "#ffffffc0"}, {"sortingOrder", 6}}})}});
    const std::string label = p.text("label", "fragile");
    if (label.empty()) return;
    objects.push_back(Json{{"id", id + "Label"}, {"position", RV(x, y + h + 0.35)},
                           {"components", Json::array({{{"type", "TextMesh"}, {"text", label}, {"fontSize", 0.26},
                                                        {"color", "#e3d4ff"}, {"bold", true}}})}});
  }

  // An open cup: a table top on a leg, and a cup that counts every shape at rest anywhere in the
  // level (CupExpandedSquareCalculator) with the area chosen for the level.
  void table(const Piece& p, Json& objects) {
    const std::string id = p.text("id");
    const double x = p.number("x"), y = p.number("y"), area = p.positive("area"), share = p.number("share");
    objects.push_back(bar(id + "Top", "Table", x, y, p.positive("width"), 0.24, kWall, false));
    objects.push_back(bar(id + "Leg", "TableLeg", x, R(y - 0.75).get<double>(), 0.24, 1.3, "#aab3cf", false));
    objects.push_back(Json{{"id", id}, {"name", "OpenCup"}, {"position", RV(x, y + 0.5)},
                           {"components", Json::array({{{"type", "CupExpandedSquareCalculator"},
                                                        {"precalculatedCupSquare", R(area)}, {"squareFactor", R(share)}}})}});
    required_ += R(area).get<double>() * share;
    openCupGauge(id, objects);
  }

  // The open cup's own gauge, drawn in its table's leg: a tube that fills from the bottom as
  // shapes come to rest, up to a "fill to here" notch. Made after the cup's objects, so that
  // everything the level plays with is made in the same order as without it.
  void openCupGauge(const std::string& id, Json& objects) {
    auto sprite = [](Json size, const char* color, int order, double radius) {
      return Json{{"type", "SpriteRenderer"}, {"shape", "RoundedBox"}, {"size", std::move(size)}, {"color", color},
                  {"cornerRadius", radius}, {"sortingOrder", order}};
    };
    const Json tube = RV(0.14, 1.1);
    objects.push_back(Json{{"id", id + "Gauge"}, {"parent", id + "Leg"},
                           {"components", Json::array({sprite(tube, "#1e2438", 7, 0.07),
                                                       {{"type", "CupFillGauge"}, {"cup", id}, {"fill", id + "GaugeFill"},
                                                        {"marks", {id + "GaugeMark"}}, {"size", tube},
                                                        {"fullMarker", id + "GaugeDone"}}})}});
    objects.push_back(Json{{"id", id + "GaugeFill"}, {"parent", id + "Gauge"},
                           {"components", Json::array({sprite(tube, "#5ec8f0", 8, 0.05)})}});
    objects.push_back(Json{{"id", id + "GaugeMark"}, {"parent", id + "Gauge"},
                           {"components", Json::array({sprite(RV(0.4, 0.1), "#f2b33d", 9, 0.05)})}});
    // The check beside the tube's top, as on the cups.
    objects.push_back(Json{{"id", id + "GaugeDone"}, {"parent", id + "Gauge"}, {"active", false}, {"position", {0.34, 0.36}},
                           {"components", Json::array({{{"type", "SpriteRenderer"}, {"shape", "Circle"}, {"size", {0.34, 0.34}},
                                                        {"color", "#6fd08c"}, {"outlineWidth", 0.03}, {"outlineColor", "#00000040"},
                                                        {"sortingOrder", 13}},
                                                       {{"type", "TextMesh"}, {"text", "\u2713"}, {"fontSize", 0.27},
                                                        {"color", "#ffffff"}, {"bold", true}, {"sortingOrder", 14}}})}});
  }

  // The band's middle: `y`, or its bottom `room` over the cup line.
  double fillLineMiddle(const Piece& p) const {
    if (p.has("y") && p.has("room")) throw std::runtime_error(p.where() + ": give 'y' or 'room', not both");
    return p.has("y") ? p.number("y") : top_ + p.positive("room", kFillLineRoom) + kFillLineHeight / 2;
  }

  // The fill line, drawn as what it is: a translucent band of the trigger's full extent. The
  // shape it counts down for pulses red and carries the count.
  void fillLine(const Piece& p, Json& objects) {
    ++fillLines_;
    const double y = fillLineMiddle(p), width = p.positive("width", 5.8);
    const Json size = RV(width, kFillLineHeight);
    objects.push_back(Json{{"id", "fillLine"}, {"name", "FillLine"}, {"position", {0, R(y)}},
                           {"components", Json::array({{{"type", "BoxCollider2D"}, {"size", size}, {"isTrigger", true}},
                                                       {{"type", "CheckFullLine"}, {"checkTime", R(p.positive("checkTime", 3))}},
                                                       {{"type", "CheckFullLineTimeText"}, {"textMesh", "ui/countdown"},
                                                        {"checkFullLine", "fillLine"}},
                                                       {{"type", "AudioSource"}, {"clip", "tick"}, {"volume", 0.7}},
                                                       {{"type", "PlaySoundOnCountdownTick"}, {"checkFullLine", "fillLine"},
                                                        {"audioSource", "fillLine"}},
                                                       {{"type", "FillLineShapeMarker"}, {"checkFullLine", "fillLine"},
                                                        {"countText", "fillLineCount"}}})}});
    objects.push_back(Json{{"id", "fillLineMark"}, {"parent", "fillLine"},
                           {"components", Json::array({{{"type", "SpriteRenderer"}, {"shape", "Box"}, {"size", size},
                                                        {"color", "#ff6b6b26"}, {"cornerRadius", 0}, {"outlineWidth", 0.025},
                                                        {"outlineColor", "#ff6b6b99"}, {"sortingOrder", 2}},
                                                       tweens(Json::array({flash(0.55)}))})}});
    objects.push_back(Json{{"id", "fillLineCount"}, {"active", false},
                           {"components", Json::array({{{"type", "TextMesh"}, {"text", ""}, {"fontSize", 0.42},
                                                        {"color", kWhite}, {"bold", true}, {"sortingOrder", 25}}})}});
  }

  // A bobbing line of advice under the spawners that hides at the first press (SpawnerHint).
  void tip(const Piece& p, Json& objects) {
    objects.push_back(Json{{"id", "hint"}, {"position", RV(p.number("x", 0), p.number("y"))},
                           {"components", Json::array({{{"type", "SpawnerHint"}, {"hideAnim", "hintText"}, {"hintText", "hintText"}}})}});
    objects.push_back(Json{{"id", "hintText"}, {"parent", "hint"},
                           {"components", Json::array({{{"type", "TextMesh"}, {"text", p.text("text")}, {"fontSize", 0.36},
                                                        {"color", kSoft}, {"sortingOrder", 20}},
                                                       tweens(Json::array({loop(Json{{"id", "Bob"}, {"kind", "LocalMove"},
                                                                                     {"to", {0, 0.12}}, {"relative", true},
                                                                                     {"duration", 0.9}, {"ease", "InOutSine"}}),
                                                                           {{"id", "Hide"}, {"kind", "Fade"}, {"to", 0},
                                                                            {"duration", 0.25}, {"autoplay", false}}}))})}});
  }

  // The level's one suggestion, offered in place of the lose window every few attempts, and its
  // window: a SuggestionWindow copy under the level UI's canvas, or for buyLevel the buy-level
  // form. A hint shows a ghost of one shape big enough, standing where it should land.
  void help(const Piece& p, Json& objects) {
    if (helps_++) throw std::runtime_error(p.where() + ": a level has one help piece");
    const std::string kind = p.oneOf("kind", {"hint", "skip", "countAsDone", "buyLevel"});
    const int cost = p.whole("cost");
    const int attempts = p.whole("attempts", 2);
    Json component;
    if (kind == "hint") {
      const Piece g = p.object("ghost");
      checkFields(g, {"x", "bottom", "size"}, {"ballSize", "triangleSize", "textGap", "text"});
      // One outline per kind of shape, all standing on `bottom`; GhostFollowsShape shows the one
      // of the shape in hand. The ball and the triangle default to the square's width, so they pass
      // wherever it does.
      const double size = g.positive("size");
      const double ball = g.positive("ballSize", size), tri = g.positive("triangleSize", size);
      const double tallest = std::max({size, ball, tri * 0.866});
      const auto outline = [&](const std::string& id, double y, Json look) {
        look.update(Json{{"type", "SpriteRenderer"}, {"color", "#5ec8f230"}, {"outlineWidth", 0.06},
                         {"outlineColor", "#ffffffc0"}, {"sortingOrder", 3}});
        objects.push_back(Json{{"id", id}, {"parent", "hintGhost"}, {"position", {0, R(y)}},
                               {"components", Json::array({look, tweens(Json::array({loop(Json{{"id", "Pulse"}, {"kind", "Fade"}, {"to", 0.45},
                                                                                                {"duration", 0.8}, {"ease", "InOutSine"}})}))})}});
      };
      objects.push_back(Json{{"id", "hintGhost"}, {"name", "HintGhost"}, {"position", RV(g.number("x"), g.number("bottom"))},
                             {"active", false},
                             {"components", Json::array({{{"type", "GhostFollowsShape"}, {"square", "hintGhostSquare"},
                                                          {"circle", "hintGhostBall"}, {"triangle", "hintGhostTriangle"}}})}});
      outline("hintGhostSquare", size / 2, Json{{"shape", "RoundedBox"}, {"size", RV(size, size)}, {"cornerRadius", 0.1}});
      outline("hintGhostBall", ball / 2, Json{{"shape", "Circle"}, {"size", RV(ball, ball)}});
      // The shapes' triangle: its centre a third of its height over its base.
      outline("hintGhostTriangle", tri * 0.2887, Json{{"shape", "Polygon"}, {"points", {{-0.5, -0.2887}, {0.5, -0.2887}, {0, 0.5774}}},
                                                       {"size", RV(tri, tri)}});
      // The text stands over the outlines, and never on the fill line's band: a line of text
      // there reads as part of it.
      const double textY = std::max(g.number("bottom") + tallest + g.number("textGap", 1.1), fillLineY_ + kFillLineHeight / 2 + 0.45);
      objects.push_back(Json{{"id", "hintGhostText"}, {"parent", "hintGhost"}, {"position", {0, R(textY - g.number("bottom"))}},
                             {"components", Json::array({{{"type", "TextMesh"},
                                                          {"text", g.text("text", "grow yours to its outline\nand drop it here")},
                                                          {"fontSize", 0.3}, {"color", kWhite}, {"bold", true}, {"sortingOrder", 20}}})}});
      component = Json{{"type", "Hint"}, {"cost", cost}, {"hintObject", "hintGhost"}};
    } else if (p.has("ghost")) {
      throw std::runtime_error(p.where() + ": only a hint has a 'ghost'");
    }
    if (kind == "skip") component = Json{{"type", "LevelPurchaser"}, {"cost", cost}};
    if (kind == "countAsDone") component = Json{{"type", "AtLeastFull"}, {"cost", cost}, {"cupAndShapesProportionThreshold", 0.75}};
    if (kind == "buyLevel") {
      if (p.has("title") || p.has("body"))
        throw std::runtime_error(p.where() + ": the buy-level form has its own texts (no 'title' or 'body')");
      component = Json{{"type", "BuyLevel"}, {"cost", cost}, {"_attemptsToShow", attempts}};
      buyLevelAttempts_ = attempts;
    }
    objects.push_back(Json{{"id", "help"}, {"name", "Help"}, {"components", Json::array({component})}});
    if (kind == "buyLevel") return;
    const bool next = kind != "hint";  // a bought hint replays the level; the others go on to the next
    objects.push_back(Json{{"id", "helpWindow"}, {"template", "SuggestionWindow"}, {"parent", "ui/canvas"},
                           {"overrides", {{"SuggestionWindowHandler", {{"attemptsToShow", attempts}}},
                                          {"title/Text", {{"text", p.text("title")}}},
                                          {"body/Text", {{"text", p.text("body")}}},
                                          {"payButton/MoneySuggestionPurchaseOnClick", {{"loadNextLevelAfterClick", next}}},
                                          {"watchButton/AdSuggestionPurchaseOnClick", {{"loadNextLevelAfterClick", next}}}}}});
  }

  int number_;
  std::string buyLevelTemplate_;
  double top_ = kCupTop;
  double fillLineY_ = 0;  // the fill line's middle as the rule places it, for what stands over it
  double required_ = 0;
  int fillLines_ = 0;
  int helps_ = 0;
  int buyLevelAttempts_ = -1;
  Json circles_ = Json::array();
};

}  // namespace

int LevelNumberFromName(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.size() > 6 || digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool BuildLevel(const nlohmann::ordered_json& document, int number, BuiltLevel& out, std::string& error,
                const std::string& buyLevelTemplate) {
  try {
    Builder(number, buyLevelTemplate).build(document, out);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

bool BuildPlayFieldPieces(const nlohmann::ordered_json& pieces, double cupTop, nlohmann::ordered_json& objects,
                          std::string& error) {
  try {
    Json built = Json::array();
    Builder(0, "").playFieldPieces(pieces, cupTop, built);
    for (Json& o : built) objects.push_back(std::move(o));
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

const std::vector<PieceFields>& LevelPieceFields() { return kPieces; }

}  // namespace cupful
