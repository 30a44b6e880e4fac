#include "levels/level_code.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "levels/level_builder.h"
#include "platform/math/float_math.h"
#include "platform/math/number_text.h"

namespace cupful {

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Validation

struct Fail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string figure(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

// The outside of each cup kind's body (inside plus walls and floor), unscaled.
struct CupBody {
  double width, height;
};
CupBody cupBody(const std::string& kind) {
  const CupSize inside = kind.rfind("CupSmall", 0) == 0    ? LevelLayout::kSmallCup
                         : kind.rfind("CupMedium", 0) == 0 ? LevelLayout::kMediumCup
                                                           : LevelLayout::kLargeCup;
  return {inside.width + 0.36, inside.height + 0.18};
}

// Reads one piece's numbers (the builder has checked their types already) and checks where
// its parts lie.
class PieceCheck {
 public:
  PieceCheck(const Json& j, std::string where) : j_(j), where_(std::move(where)) {}

  double num(const char* key, double fallback = 0) const {
    auto it = j_.find(key);
    return it != j_.end() && it->is_number() ? it->get<double>() : fallback;
  }
  bool has(const char* key) const { return j_.contains(key); }

  [[noreturn]] void fail(const std::string& what) const { throw Fail(where_ + ": " + what); }

  void atMost(const char* key, double limit, double fallback = 0) const {
    const double v = num(key, fallback);
    if (std::fabs(v) > limit) fail("'" + std::string(key) + "' is " + figure(v) + "; at most " + figure(limit) + " either way");
  }

  // A box from (x0, y0) to (x1, y1) must lie in the field, under the top bar and over the floor.
  void inField(double x0, double x1, double y0, double y1, bool belowBar = true) const {
    constexpr double slack = 1e-6;
    const double side = LevelField::kHalfWidth + LevelField::kWallReach;
    if (x0 < -side - slack) fail("reaches through the left wall (x down to " + figure(x0) + "; at least " + figure(-side) + ")");
    if (x1 > side + slack) fail("reaches through the right wall (x up to " + figure(x1) + "; at most " + figure(side) + ")");
    const double bottom = LevelField::kFloorTop - LevelField::kWallReach;
    if (y0 < bottom - slack) fail("reaches through the floor (y down to " + figure(y0) + "; at least " + figure(bottom) + ")");
    const double top = belowBar ? LevelField::kTopBarBottom : LevelField::kTop;
    if (y1 > top + slack)
      fail(std::string(belowBar ? "reaches into the top bar" : "reaches over the view's top") + " (y up to " + figure(y1) +
           "; the field ends at " + figure(top) + ")");
  }
  void box(double x, double y, double w, double h) const { inField(x - w / 2, x + w / 2, y - h / 2, y + h / 2); }
  void point(double x, double y) const { inField(x, x, y, y); }

 private:
  const Json& j_;
  std::string where_;
};

void checkText(const Json& v, const std::string& where) {
  if (v.is_string() && v.get_ref<const std::string&>().size() > LevelLimits::kTextLength)
    throw Fail(where + " is " + std::to_string(v.get_ref<const std::string&>().size()) + " bytes long; at most " +
               std::to_string(LevelLimits::kTextLength));
}

// Every number anywhere in the document is finite (JSON read from text always is; a document
// made in code need not be).
void checkNumbers(const Json& j, const std::string& where) {
  if (j.is_number_float() && !std::isfinite(j.get<double>())) throw Fail(where + ": a number is not finite");
  if (j.is_structured())
    for (const auto& item : j) checkNumbers(item, where);
}

void checkPiece(const Json& piece, size_t index, double cupTop) {
  const std::string type = piece.value("type", "");
  const PieceCheck p(piece, "piece " + std::to_string(index + 1) + " (" + type + ")");
  for (const auto& [key, value] : piece.items()) checkText(value, "piece " + std::to_string(index + 1) + " (" + type + "): '" + key + "'");
  const double x = p.num("x"), y = p.num("y");
  if (type == "cup") {
    const std::string kind = piece.value("kind", "");
    const double scale = p.num("scale", 1);
    if (scale > LevelLimits::kScale) p.fail("'scale' is " + figure(scale) + "; at most " + figure(LevelLimits::kScale));
    const CupBody body = cupBody(kind);
    const double w = body.width * scale, h = body.height * scale;
    // A rocking cup swings 20 degrees from where it is placed; any cup may stand turned.
    const double rotation = p.num("rotation");
    const bool rocking = kind.find("Rocking") != std::string::npos;
    const float turn = static_cast<float>(std::min(90.0, std::max(std::fabs(rotation), rocking ? std::fabs(rotation + 20) : 0.0)) *
                                          3.14159265358979 / 180);
    const double c = engine::fmath::cos(turn), s = engine::fmath::sin(turn);
    const double halfW = (w * c + h * s) / 2;
    const double halfH = (h * c + w * s) / 2;
    const double centreY = cupTop - h / 2;
    const double x0 = std::min(x, p.num("moveTo", x)), x1 = std::max(x, p.num("moveTo", x));
    p.inField(x0 - halfW, x1 + halfW, centreY - halfH, centreY + halfH);
    p.atMost("speed", LevelLimits::kCupSpeed);
  } else if (type == "spawner") {
    // Its circle stays under the top bar, and a press must have somewhere to land.
    p.point(x, y);
    const double r = p.num("radius");
    p.inField(x, x, y, y + r);
    if (r > LevelField::kHalfWidth * 2) p.fail("'radius' is " + figure(r) + "; at most the field's width");
  } else if (type == "peg") {
    const double d = p.num("size", 0.42);
    p.box(x, y, d, d);
  } else if (type == "bar") {
    p.box(x, y, p.num("width"), p.num("height", 0.2));
  } else if (type == "spinner") {
    // It turns: its whole circle stays in the field.
    const double l = p.num("length");
    p.box(x, y, l, l);
    p.atMost("speed", LevelLimits::kSpeed);
  } else if (type == "slider") {
    const double w = p.num("width"), from = p.num("from"), to = p.num("to");
    p.inField(std::min(from, to) - w / 2, std::max(from, to) + w / 2, y - 0.1, y + 0.1);
    p.atMost("seconds", LevelLimits::kSeconds);
  } else if (type == "lava") {
    p.box(x, p.num("y", -4.35), p.num("width"), p.num("height", 0.4));
  } else if (type == "lid") {
    p.box(x, cupTop, p.num("width"), 0.1);
    p.atMost("seconds", LevelLimits::kSeconds);
  } else if (type == "vase") {
    const double w = p.num("size", 0.5);
    p.box(x, y + w * 0.75, w, w * 1.5);
  } else if (type == "freezeZone") {
    p.box(x, cupTop - 1, cupBody(piece.value("kind", "")).width, 0.2);
  } else if (type == "table") {
    p.box(x, y, p.num("width"), 0.2);
    if (y < LevelField::kFloorTop + 0.3) p.fail("the table top (y " + figure(y) + ") leaves its leg no room over the floor");
    const double area = p.num("area");
    if (area > 2 * LevelField::kHalfWidth * 10) p.fail("'area' is " + figure(area) + "; more than the whole view");
  } else if (type == "growthLimit") {
    p.atMost("maxScale", 2 * LevelField::kHalfWidth);
  } else if (type == "fillLine") {
    const double w = p.num("width", 5.8);
    if (w > 2 * LevelField::kHalfWidth + 1) p.fail("'width' is " + figure(w) + "; at most " + figure(2 * LevelField::kHalfWidth + 1));
    p.point(0, p.num("y", cupTop + p.num("room", LevelLayout::kFillLineRoom) + LevelLayout::kFillLineHeight / 2));
    p.atMost("checkTime", LevelLimits::kSeconds, 3);
  } else if (type == "tip") {
    p.point(p.num("x", 0), y);
  } else if (type == "text") {
    p.point(x, y);
    const double size = p.num("size");
    if (size > 2) p.fail("'size' is " + figure(size) + "; at most 2");
    p.atMost("order", 1000);
    p.atMost("afterAttempts", 1000);
  } else if (type == "help") {
    if (p.has("ghost")) {
      const Json& ghost = piece["ghost"];
      const PieceCheck g(ghost, "piece " + std::to_string(index + 1) + " (help), ghost");
      for (const auto& [key, value] : ghost.items()) checkText(value, "piece " + std::to_string(index + 1) + " (help): ghost '" + key + "'");
      const double s = std::max({g.num("size"), g.num("ballSize"), g.num("triangleSize")});
      g.inField(g.num("x") - s / 2, g.num("x") + s / 2, g.num("bottom"), g.num("bottom") + s);
      g.atMost("textGap", 5, 1.1);
    }
    p.atMost("attempts", 1000, 2);
  }
}

void checkProof(const Json& proof) {
  if (!proof.is_object()) throw Fail("the proof must be an object");
  if (proof.contains("seed")) {
    const Json& seed = proof["seed"];
    if (!seed.is_number_integer() || seed.get<long long>() < 0 || seed.get<long long>() > 0xffffffffLL)
      throw Fail("the proof's 'seed' must be a whole number from 0 to 4294967295");
  }
  if (!proof.contains("script")) return;
  const Json& events = proof["script"];
  if (!events.is_array()) throw Fail("the proof's 'script' must be a list of a script's events");
  if (events.size() > LevelLimits::kScriptEvents)
    throw Fail("the proof's script has " + std::to_string(events.size()) + " events; at most " +
               std::to_string(LevelLimits::kScriptEvents));
  for (size_t i = 0; i < events.size(); ++i) {
    const Json& e = events[i];
    const std::string where = "the proof's script, event " + std::to_string(i + 1);
    if (!e.is_object()) throw Fail(where + " must be an object");
    const auto t = e.find("t");
    if (t == e.end() || !t->is_number() || !(t->get<double>() >= 0) || t->get<double>() > LevelLimits::kScriptSeconds)
      throw Fail(where + ": 't' must be a time from 0 to " + figure(LevelLimits::kScriptSeconds) + " seconds");
    for (const auto& [key, value] : e.items()) checkText(value, where + ": '" + key + "'");
  }
}

void validate(const Json& document) {
  if (!document.is_object()) throw Fail("a level document is a JSON object");
  checkNumbers(document, "the level");
  // The builder knows every field and value; its proof is checked here (the builder never
  // reads it), so it is left out of what the builder sees.
  if (document.contains("pieces") && document["pieces"].is_array() && document["pieces"].size() > LevelLimits::kPieces)
    throw Fail("the level has " + std::to_string(document["pieces"].size()) + " pieces; at most " +
               std::to_string(LevelLimits::kPieces));
  Json level = document;
  level.erase("proof");
  BuiltLevel built;
  std::string error;
  if (!BuildLevel(level, 1, built, error)) throw Fail(error);

  for (const char* key : {"about", "guide"})
    if (document.contains(key)) checkText(document[key], std::string("the level: '") + key + "'");
  const double cupTop = document.contains("cupTop") ? document["cupTop"].get<double>() : LevelLayout::kCupTop;
  if (cupTop < LevelField::kFloorTop || cupTop > LevelField::kTopBarBottom)
    throw Fail("the level: 'cupTop' is " + figure(cupTop) + "; it must lie between the floor (" + figure(LevelField::kFloorTop) +
               ") and the top bar (" + figure(LevelField::kTopBarBottom) + ")");

  const Json& pieces = document["pieces"];
  std::map<std::string, size_t> counts;
  for (size_t i = 0; i < pieces.size(); ++i) {
    ++counts[pieces[i].value("type", "")];
    checkPiece(pieces[i], i, cupTop);
  }
  const std::pair<const char*, size_t> caps[] = {
      {"cup", LevelLimits::kCups}, {"spawner", LevelLimits::kSpawners}, {"text", LevelLimits::kTexts}};
  for (const auto& [type, cap] : caps)
    if (counts[type] > cap)
      throw Fail("the level has " + std::to_string(counts[type]) + " " + type + " pieces; at most " + std::to_string(cap));
  if (counts["cup"] + counts["table"] == 0) throw Fail("the level has no cup or table to fill");
  if (counts["spawner"] == 0) throw Fail("the level has no spawner to press on");
  if (document.contains("proof")) checkProof(document["proof"]);
}

// ---------------------------------------------------------------------------------------------
// The packed document: a JSON value written as tagged bytes (its shape), with the keys and
// texts level documents use most written as one byte, and every other text's bytes in a
// stream of their own, so that each stream's model sees only its own kind of byte. A proof's
// script of presses has a form of its own: the time since the last event in hundredths of a
// second and the place in thousandths of the view. The tables are part of the format: entries
// are only ever added at their ends, and never one the sample level below (kPrimer) holds as a
// literal, since its packing primes the models (LevelCodes.ACodeFromEarlierStillOpens keeps
// an old code opening).

const std::array<std::string_view, 56> kKeys = {
    "type",      "id",        "kind",    "x",           "y",       "share",        "scale",    "rotation",
    "moveTo",    "speed",     "radius",  "size",        "width",   "height",       "length",   "from",
    "to",        "seconds",   "label",   "area",        "maxScale", "checkTime",   "text",     "color",
    "bold",      "order",     "afterAttempts", "cost",  "attempts", "title",       "body",     "ghost",
    "bottom",    "ballSize",  "triangleSize", "textGap", "about",  "reward",       "backdrop", "guide",
    "cupTop",    "pieces",    "proof",   "seed",        "script",  "events",       "t",        "pointer",
    "click",     "difficulty", "plays",  "key",         "wheel",   "dx",           "dy",       "button"};

const std::array<std::string_view, 46> kTexts = {
    "cup",      "spawner",    "peg",         "bar",       "spinner",   "slider",          "lava",          "lid",
    "freezeZone", "table",    "growthLimit", "fillLine",  "tip",       "text",            "help",          "CupSmall",
    "CupMedium", "CupLarge",  "CupMediumMoving", "CupLargeMoving", "CupMediumRocking", "CupLargeRocking", "still",
    "drifting",  "hint",      "skip",        "countAsDone", "buyLevel", "down",           "up",            "move",
    "lava!",     "spawnerL",  "spawnerR",    "spawnerM",  "cupL",      "cupR",            "cupM",          "Play",
    "Skip this level?", "So close!", "Need a hint?", "Your cups were nearly full.\nCount this level as done?",
    "Your cup was nearly full.\nCount this level as done?", "See how big a shape to grow\nand where to drop it.",
    "grow yours to its outline\nand drop it here"};

// Value tags.
enum : uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kInt = 3,      // zigzag varint
  kDecimal = 4,  // varint of (digits * 2 + sign) * 40 + (exponent + 30): digits × 10^exponent
  kDouble = 5,   // 8 bytes, little-endian IEEE 754 (a double no short decimal writes)
  kString = 6,   // varint length; the bytes are in the text stream
  kArray = 7,    // varint count, values
  kObject = 8,   // varint count, (key, value) pairs; a key is a key-table byte, or 0xff and a length
  kScript = 9,   // a list of script events: varint count; each a varint (hundredths since the last event × 8 + form
                 // × 4 + kind), then for a press x and y in thousandths (varints, × 2 + form), for
                 // a click a text; form 0 is n / 100, 1 is n × 0.01 (the two roundings writers use)
  kSmallInt = 16,  // 16..79: the integers 0..63
  kTextRef = 80,   // 80..(80 + kTexts.size() - 1): a text of the table
};
constexpr int kSmallInts = 64;
constexpr uint8_t kLiteralKey = 0xff;
constexpr int kMaxDepth = 8;
enum ScriptEvent { kPress = 0, kRelease = 1, kClick = 2 };

struct Packed {
  std::vector<uint8_t> shape, text;
};

void putVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

void putText(Packed& out, const std::string& s) {
  putVarint(out.shape, s.size());
  out.text.insert(out.text.end(), s.begin(), s.end());
}

// A double as the shortest decimal that reads back as it: digits and a power of ten. False
// when it has no such form in the tag's range.
bool shortDecimal(double v, uint64_t& packed) {
  if (!std::isfinite(v)) return false;
  const std::string s = engine::shortestText(v);  // "-1.5", "0.125", "1e-05", "12345"
  const bool negative = !s.empty() && s[0] == '-';
  uint64_t digits = 0;
  int fraction = 0, exponent = 0, count = 0;
  bool afterPoint = false;
  size_t i = negative ? 1 : 0;
  for (; i < s.size() && s[i] != 'e'; ++i) {
    if (s[i] == '.') {
      afterPoint = true;
      continue;
    }
    if (s[i] < '0' || s[i] > '9' || ++count > 17) return false;
    digits = digits * 10 + static_cast<uint64_t>(s[i] - '0');
    if (afterPoint) ++fraction;
  }
  if (i < s.size()) exponent = std::atoi(s.c_str() + i + 1);
  exponent -= fraction;
  if (exponent < -30 || exponent > 9) return false;
  packed = ((digits * 2 + (negative ? 1 : 0)) * 40) + static_cast<uint64_t>(exponent + 30);
  return true;
}

// `v` as a whole number n of `steps` a unit when it is exactly n / steps or n × (1 / steps)
// (the two ways a script's writer rounds to its grid); `form` says which.
bool onGrid(const Json& v, double steps, int64_t& out, int& form) {
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  if (!(d >= 0) || d > 1e7) return false;
  out = std::llround(d * steps);
  if (static_cast<double>(out) / steps == d) form = 0;
  else if (static_cast<double>(out) * (1 / steps) == d) form = 1;
  else return false;
  return true;
}

double fromGrid(uint64_t n, double steps, int form) {
  return form == 0 ? static_cast<double>(n) / steps : static_cast<double>(n) * (1 / steps);
}

bool keysAre(const Json& o, std::initializer_list<const char*> keys) {
  if (!o.is_object() || o.size() != keys.size()) return false;
  auto it = o.begin();
  for (const char* k : keys)
    if ((it++).key() != k) return false;
  return true;
}

// A list of script events — presses, releases and clicks in the form the program writes them;
// false (nothing written) for any other list, which is then packed as plain JSON.
bool packScript(const Json& j, Packed& out) {
  if (!j.is_array() || j.empty()) return false;
  Packed mine;
  int64_t last = 0;
  putVarint(mine.shape, j.size());
  for (const Json& e : j) {
    int64_t t, x, y;
    int tForm, xForm, yForm;
    if (!e.is_object() || !e.contains("t") || !onGrid(e["t"], 100, t, tForm) || t < last) return false;
    const uint64_t head = static_cast<uint64_t>(t - last) * 8 + static_cast<uint64_t>(tForm) * 4;
    last = t;
    if (keysAre(e, {"t", "pointer", "x", "y"}) && e["pointer"] == "down" && onGrid(e["x"], 1000, x, xForm) &&
        onGrid(e["y"], 1000, y, yForm) && x <= 1000 && y <= 1000) {
      putVarint(mine.shape, head + kPress);
      putVarint(mine.shape, static_cast<uint64_t>(x) * 2 + static_cast<uint64_t>(xForm));
      putVarint(mine.shape, static_cast<uint64_t>(y) * 2 + static_cast<uint64_t>(yForm));
    } else if (keysAre(e, {"t", "pointer"}) && e["pointer"] == "up") {
      putVarint(mine.shape, head + kRelease);
    } else if (keysAre(e, {"t", "click"}) && e["click"].is_string()) {
      putVarint(mine.shape, head + kClick);
      putText(mine, e["click"].get<std::string>());
    } else {
      return false;
    }
  }
  out.shape.push_back(kScript);
  out.shape.insert(out.shape.end(), mine.shape.begin(), mine.shape.end());
  out.text.insert(out.text.end(), mine.text.begin(), mine.text.end());
  return true;
}

void pack(const Json& j, Packed& out) {
  std::vector<uint8_t>& s = out.shape;
  switch (j.type()) {
    case Json::value_t::null: s.push_back(kNull); return;
    case Json::value_t::boolean: s.push_back(j.get<bool>() ? kTrue : kFalse); return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        throw Fail("a number is too large for a level code");
      const int64_t v = j.get<int64_t>();
      if (v >= 0 && v < kSmallInts) {
        s.push_back(static_cast<uint8_t>(kSmallInt + v));
      } else {
        s.push_back(kInt);
        putVarint(s, zigzag(v));
      }
      return;
    }
    case Json::value_t::number_float: {
      const double v = j.get<double>();
      uint64_t packed;
      if (shortDecimal(v, packed)) {
        s.push_back(kDecimal);
        putVarint(s, packed);
      } else {
        s.push_back(kDouble);
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) s.push_back(static_cast<uint8_t>(bits >> (8 * i)));
      }
      return;
    }
    case Json::value_t::string: {
      const std::string& text = j.get_ref<const std::string&>();
      const auto it = std::find(kTexts.begin(), kTexts.end(), text);
      if (it != kTexts.end()) {
        s.push_back(static_cast<uint8_t>(kTextRef + (it - kTexts.begin())));
      } else {
        s.push_back(kString);
        putText(out, text);
      }
      return;
    }
    case Json::value_t::array:
      if (packScript(j, out)) return;
      s.push_back(kArray);
      putVarint(s, j.size());
      for (const Json& item : j) pack(item, out);
      return;
    case Json::value_t::object:
      s.push_back(kObject);
      putVarint(s, j.size());
      for (const auto& [key, value] : j.items()) {
        const auto it = std::find(kKeys.begin(), kKeys.end(), key);
        if (it != kKeys.end()) {
          s.push_back(static_cast<uint8_t>(it - kKeys.begin()));
        } else {
          s.push_back(kLiteralKey);
          putText(out, key);
        }
        pack(value, out);
      }
      return;
    default: throw Fail("a level document holds only JSON values");
  }
}

// Reads packed bytes back, refusing anything out of place with the byte offset.
class Unpacker {
 public:
  explicit Unpacker(const Packed& p) : b_(p.shape), t_(p.text) {}

  Json document() {
    Json j = value(0);
    if (at_ != b_.size() || textAt_ != t_.size()) bad("bytes left over after the level");
    return j;
  }

 private:
  [[noreturn]] void bad(const std::string& what) const {
    throw Fail("the level code is damaged (" + what + " at byte " + std::to_string(at_) + ")");
  }
  uint8_t byte() {
    if (at_ >= b_.size()) bad("it ends early");
    return b_[at_++];
  }
  uint64_t varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t c = byte();
      v |= static_cast<uint64_t>(c & 0x7f) << shift;
      if (!(c & 0x80)) return v;
    }
    bad("a number runs on");
  }
  // A count: never more than the bytes that are left could hold.
  size_t count() {
    const uint64_t n = varint();
    if (n > b_.size() - at_) bad("a count of " + std::to_string(n) + " is more than the code holds");
    return static_cast<size_t>(n);
  }
  std::string text() {
    const uint64_t n = varint();
    if (n > t_.size() - textAt_) bad("a text runs past the code's end");
    std::string s(reinterpret_cast<const char*>(t_.data() + textAt_), static_cast<size_t>(n));
    textAt_ += static_cast<size_t>(n);
    try {
      (void)Json(s).dump();  // refuses bytes that are not UTF-8
    } catch (const nlohmann::json::exception&) {
      bad("a text is not UTF-8");
    }
    return s;
  }

  Json script() {
    const size_t n = count();
    Json events = Json::array();
    uint64_t t = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t head = varint();
      if (head / 8 > 1000000) bad("an event's time runs on");
      t += head / 8;
      Json e{{"t", fromGrid(t, 100, (head / 4) % 2)}};
      switch (head % 4) {
        case kPress: {
          const uint64_t x = varint(), y = varint();
          if (x / 2 > 1000 || y / 2 > 1000) bad("a press outside the view");
          e["pointer"] = "down";
          e["x"] = fromGrid(x / 2, 1000, x % 2);
          e["y"] = fromGrid(y / 2, 1000, y % 2);
          break;
        }
        case kRelease: e["pointer"] = "up"; break;
        case kClick: e["click"] = text(); break;
        default: bad("an unknown event");
      }
      events.push_back(std::move(e));
    }
    return events;
  }

  Json value(int depth) {
    if (depth > kMaxDepth) bad("values nest too deep");
    const uint8_t tag = byte();
    if (tag >= kTextRef) {
      if (tag - kTextRef >= static_cast<int>(kTexts.size())) bad("an unknown tag " + std::to_string(tag));
      return std::string(kTexts[tag - kTextRef]);
    }
    if (tag >= kSmallInt) {
      if (tag - kSmallInt >= kSmallInts) bad("an unknown tag " + std::to_string(tag));
      return tag - kSmallInt;
    }
    switch (tag) {
      case kNull: return nullptr;
      case kFalse: return false;
      case kTrue: return true;
      case kInt: return unzigzag(varint());
      case kDecimal: {
        const uint64_t v = varint();
        const int exponent = static_cast<int>(v % 40) - 30;
        const uint64_t signedDigits = v / 40;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%llue%d", (signedDigits & 1) ? "-" : "",
                      static_cast<unsigned long long>(signedDigits >> 1), exponent);
        double d = 0;
        if (!engine::parseWhole(buf, d) || !std::isfinite(d)) bad("a number out of range");
        return d;
      }
      case kDouble: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(byte()) << (8 * i);
        double d;
        std::memcpy(&d, &bits, 8);
        if (!std::isfinite(d)) bad("a number that is not finite");
        return d;
      }
      case kString: return text();
      case kArray: {
        const size_t n = count();
        Json a = Json::array();
        for (size_t i = 0; i < n; ++i) a.push_back(value(depth + 1));
        return a;
      }
      case kObject: {
        const size_t n = count();
        Json o = Json::object();
        for (size_t i = 0; i < n; ++i) {
          const uint8_t k = byte();
          std::string key;
          if (k == kLiteralKey) key = text();
          else if (k < kKeys.size()) key = kKeys[k];
          else bad("an unknown key " + std::to_string(k));
          if (o.contains(key)) bad("the key '" + key + "' twice");
          o[key] = value(depth + 1);
        }
        return o;
      }
      case kScript: return script();
      default: bad("an unknown tag " + std::to_string(tag));
    }
  }

  const std::vector<uint8_t>& b_;
  const std::vector<uint8_t>& t_;
  size_t at_ = 0;
  size_t textAt_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Compression: an adaptive binary range coder (the coder of the LZMA family) over the two
// streams, each byte coded bit by bit in a tree of probabilities chosen by the kind of the byte
// before it in its stream. A level is a few hundred bytes: too short for a dictionary coder to find
// repeats, and too short for a model to learn much from nothing, so both models first learn
// from a sample level (kPrimer, packed the same way) before the first byte. The sample is part
// of the format: a change to it is a new version.

constexpr int kProbBits = 11;
constexpr uint32_t kProbOne = 1u << kProbBits;
constexpr int kMoveBits = 4;
constexpr uint32_t kTopValue = 1u << 24;

constexpr const char* kPrimer = R"({"about": "a cup and a spawner over the lava. Hold to grow a shape, let go to drop it into the cup; fill the cups to their gold lines, but nothing may stay in the red band. Shapes that miss the cup and fall into the lava lose the level.",
 "reward": 100, "backdrop": "drifting", "guide": "Press and hold inside the circle\nat the top: a shape grows there.\nLet go and it drops.",
 "pieces": [
  {"type": "cup", "id": "cup", "kind": "CupMedium", "x": 0.8, "share": 0.6},
  {"type": "cup", "id": "cup2", "kind": "CupSmall", "x": -1.5, "share": 0.5, "scale": 0.9},
  {"type": "cup", "id": "cup3", "kind": "CupLargeMoving", "x": -1, "share": 0.55, "moveTo": 1, "speed": 0.4},
  {"type": "peg", "id": "peg", "x": 0.8, "y": 0.2, "size": 0.5},
  {"type": "bar", "id": "bar", "x": -0.6, "y": 0.4, "width": 1.2, "height": 0.2},
  {"type": "spinner", "id": "spinner", "x": 0, "y": 0.5, "length": 1.6, "speed": 90},
  {"type": "slider", "id": "slider", "from": -1.2, "to": 1.2, "y": 0.8, "width": 1, "seconds": 2.5},
  {"type": "lava", "id": "lava", "x": -1.9, "width": 1.6},
  {"type": "lid", "id": "lid", "x": 0, "width": 2.4, "seconds": 3},
  {"type": "table", "id": "table", "x": 0, "y": -2.5, "width": 2, "area": 3.2, "share": 0.6},
  {"type": "spawner", "id": "spawner", "x": 0, "y": 2.5, "radius": 1.8},
  {"type": "growthLimit", "maxScale": 1.2},
  {"type": "freezeZone", "kind": "CupLarge", "x": 0.4},
  {"type": "tip", "text": "drop it between the pegs", "y": 1.2},
  {"type": "text", "id": "note", "x": 0, "y": -3.2, "text": "the cup won't wait for you: aim ahead of the moving cup", "size": 0.3, "color": "#c8cde0"},
  {"type": "help", "kind": "skip", "cost": 60, "title": "Skip this level?", "body": "Buy level 31 and go on\nto the next one."},
  {"type": "fillLine"}],
 "proof": {"seed": 3, "script": [
  {"t": 0.5, "pointer": "down", "x": 0.681, "y": 0.264}, {"t": 1.31, "pointer": "up"},
  {"t": 3.41, "pointer": "down", "x": 0.59, "y": 0.285}, {"t": 4.18, "pointer": "up"},
  {"t": 6.3, "pointer": "down", "x": 0.462, "y": 0.193}, {"t": 6.62, "pointer": "up"}], "difficulty": 0.42, "attempts": 100}})";

struct Model {
  std::vector<uint16_t> probs = std::vector<uint16_t>((kSmallInt + 2) * 256, kProbOne / 2);
  uint8_t previous = 0;
  bool text = false;  // the model of the text stream
  // The byte before, roughly: for the shape its tag or key (small bytes, each its own), a small
  // number or a table text; for a text a lower-case letter, a space, a capital or other.
  uint16_t* tree() {
    const uint8_t p = previous;
    unsigned context;
    if (!text) context = p < kSmallInt ? p : p < kTextRef ? kSmallInt : kSmallInt + 1;
    else context = (p >= 'a' && p <= 'z') ? 1 : p == ' ' ? 2 : (p >= 'A' && p <= 'Z') ? 3 : 0;
    return &probs[context * 256u];
  }
};

void learn(uint16_t& p, int b) {
  if (!b) p = static_cast<uint16_t>(p + ((kProbOne - p) >> kMoveBits));
  else p = static_cast<uint16_t>(p - (p >> kMoveBits));
}

// The two models after the sample level, made once.
const std::array<Model, 2>& primedModels() {
  static const std::array<Model, 2> models = [] {
    Packed sample;
    pack(Json::parse(kPrimer), sample);
    std::array<Model, 2> m;
    m[1].text = true;
    const std::vector<uint8_t>* streams[2] = {&sample.shape, &sample.text};
    for (int s = 0; s < 2; ++s) {
      for (uint8_t c : *streams[s]) {
        uint16_t* tree = m[s].tree();
        size_t node = 1;
        for (int i = 7; i >= 0; --i) {
          const int b = (c >> i) & 1;
          learn(tree[node], b);
          node = node * 2 + b;
        }
        m[s].previous = c;
      }
      m[s].previous = 0;
    }
    return m;
  }();
  return models;
}

class RangeEncoder {
 public:
  void bit(uint16_t& p, int b) {
    const uint32_t bound = (range_ >> kProbBits) * p;
    if (!b) {
      range_ = bound;
    } else {
      low_ += bound;
      range_ -= bound;
    }
    learn(p, b);
    while (range_ < kTopValue) {
      range_ <<= 8;
      shiftLow();
    }
  }
  void byte(Model& m, uint8_t c) {
    uint16_t* tree = m.tree();
    size_t node = 1;
    for (int i = 7; i >= 0; --i) {
      const int b = (c >> i) & 1;
      bit(tree[node], b);
      node = node * 2 + b;
    }
    m.previous = c;
  }
  std::vector<uint8_t> finish() {
    for (int i = 0; i < 5; ++i) shiftLow();
    return std::move(out_);
  }

 private:
  void shiftLow() {
    if (static_cast<uint32_t>(low_) < 0xff000000u || (low_ >> 32) != 0) {
      const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t temp = cache_;
      do {
        if (!first_) out_.push_back(static_cast<uint8_t>(temp + carry));
        first_ = false;
        temp = 0xff;
      } while (--cacheSize_ != 0);
      cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++cacheSize_;
    low_ = (low_ & 0x00ffffffu) << 8;
  }
  uint64_t low_ = 0;
  uint32_t range_ = 0xffffffffu;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
  bool first_ = true;
  std::vector<uint8_t> out_;
};

// Reads past the end as zeros: a short or damaged stream decodes to some bytes, which the
// checksum over the whole code has already ruled out for anything but a real code.
class RangeDecoder {
 public:
  RangeDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | next();
  }
  int bit(uint16_t& p) {
    const uint32_t bound = (range_ >> kProbBits) * p;
    int b;
    if (code_ < bound) {
      range_ = bound;
      b = 0;
    } else {
      code_ -= bound;
      range_ -= bound;
      b = 1;
    }
    learn(p, b);
    while (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | next();
    }
    return b;
  }
  uint8_t byte(Model& m) {
    uint16_t* tree = m.tree();
    size_t node = 1;
    while (node < 256) node = node * 2 + bit(tree[node]);
    m.previous = static_cast<uint8_t>(node - 256);
    return m.previous;
  }

 private:
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xffffffffu;
};

std::vector<uint8_t> compress(const Packed& in) {
  std::array<Model, 2> m = primedModels();
  RangeEncoder enc;
  for (uint8_t c : in.shape) enc.byte(m[0], c);
  for (uint8_t c : in.text) enc.byte(m[1], c);
  return enc.finish();
}

Packed decompress(const uint8_t* data, size_t size, size_t shapeLength, size_t textLength) {
  std::array<Model, 2> m = primedModels();
  RangeDecoder dec(data, size);
  Packed out;
  out.shape.reserve(shapeLength);
  out.text.reserve(textLength);
  for (size_t k = 0; k < shapeLength; ++k) out.shape.push_back(dec.byte(m[0]));
  for (size_t k = 0; k < textLength; ++k) out.text.push_back(dec.byte(m[1]));
  return out;
}
// ---------------------------------------------------------------------------------------------
// The checksum (CRC-32, the polynomial of zip and PNG) and URL-safe base64 without padding.

uint32_t crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string toBase64(const std::vector<uint8_t>& in) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t c : in) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Only the one spelling of each byte string is a code: a last character with bits set past the
// bytes would decode to the same bytes and hide a change.
bool fromBase64(const std::string& in, std::vector<uint8_t>& out, std::string& error) {
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const int v = base64Value(in[i]);
    if (v < 0) {
      const unsigned char c = static_cast<unsigned char>(in[i]);
      error = "this is not a level code: character " + std::to_string(i + 1) + " is " +
              (c >= 0x21 && c < 0x7f ? "'" + std::string(1, in[i]) + "'" : "byte " + std::to_string(c)) +
              " (a code has only letters, digits, '-' and '_')";
      return false;
    }
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  if (bits >= 6 || (acc & ((1u << bits) - 1)) != 0) {
    error = "the level code is damaged (its last character is not one a code ends with)";
    return false;
  }
  return true;
}

}  // namespace

bool ValidateLevelDocument(const nlohmann::ordered_json& document, std::string& error) {
  try {
    validate(document);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// The code's bytes: the version, the lengths of the packed document's two streams (varints),
// the compressed streams, and the CRC-32 of all that before it (4 bytes, little-endian).
bool EncodeLevelCode(const nlohmann::ordered_json& document, std::string& code, std::string& error) {
  if (!ValidateLevelDocument(document, error)) return false;
  try {
    Json doc = document;
    doc.erase("$schema");
    Packed packed;
    pack(doc, packed);
    if (packed.shape.size() + packed.text.size() > LevelLimits::kPacked) throw Fail("the level is too large for a code");
    std::vector<uint8_t> body;
    putVarint(body, packed.shape.size());
    putVarint(body, packed.text.size());
    const std::vector<uint8_t> compressed = compress(packed);
    body.insert(body.end(), compressed.begin(), compressed.end());
    code = WrapLevelCodeBytes(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string WrapLevelCodeBytes(std::string_view body) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(kLevelCodeVersion)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  const uint32_t crc = crc32(bytes.data(), bytes.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return toBase64(bytes);
}

bool DecodeLevelCode(std::string_view text, nlohmann::ordered_json& document, std::string& error) {
  std::string code;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') code.push_back(c);
  if (code.empty()) {
    error = "the level code is empty";
    return false;
  }
  if (code.size() > LevelLimits::kCodeLength) {
    error = "this is not a level code: it is " + std::to_string(code.size()) + " characters long; a code has at most " +
            std::to_string(LevelLimits::kCodeLength);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!fromBase64(code, bytes, error)) return false;
  if (bytes.size() < 6) {
    error = "the level code is damaged (too short)";
    return false;
  }
  if (bytes[0] != kLevelCodeVersion) {
    error = "the level code is of version " + std::to_string(bytes[0]) + "; this game reads version " +
            std::to_string(kLevelCodeVersion) + (bytes[0] > kLevelCodeVersion ? " (a newer game made it?)" : "");
    return false;
  }
  const size_t bodyEnd = bytes.size() - 4;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(bytes[bodyEnd + i]) << (8 * i);
  if (crc32(bytes.data(), bodyEnd) != stored) {
    error = "the level code is damaged (its checksum does not match: a character was changed, left out or added)";
    return false;
  }
  try {
    size_t at = 1;
    const auto length = [&] {
      uint64_t v = 0;
      for (int shift = 0;; shift += 7) {
        if (at >= bodyEnd || shift > 28) throw Fail("the level code is damaged (its length)");
        const uint8_t c = bytes[at++];
        v |= static_cast<uint64_t>(c & 0x7f) << shift;
        if (!(c & 0x80)) return v;
      }
    };
    const uint64_t shape = length(), text = length();
    if (shape == 0 || shape + text > LevelLimits::kPacked)
      throw Fail("the level code is damaged (it claims " + std::to_string(shape + text) + " bytes of level)");
    const Packed packed = decompress(bytes.data() + at, bodyEnd - at, static_cast<size_t>(shape), static_cast<size_t>(text));
    Json doc = Unpacker(packed).document();
    if (!ValidateLevelDocument(doc, error)) {
      error = "the level in the code can't be played: " + error;
      return false;
    }
    document = std::move(doc);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace cupful
