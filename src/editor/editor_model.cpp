/*
 * Holds a level as one JSON document and lets its pieces be added, picked, moved, turned, resized
 * and tuned, with undo and redo. No geometry is stored beside the document: ShapeOf derives a
 * piece's centre, size and permitted changes from its fields when they are needed. A single edit
 * copies the document, changes a piece, lets Constrain bring it back into the field and hands the
 * copy to pushUndo, which also clears redo and the proof. A drag runs between beginGesture and
 * endGesture, writes straight into the document and becomes one undo step. The selection is an
 * index into the pieces, so undo and redo check it again.
 */
#include "editor/editor_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace cupful::editor {

namespace {

// Degrees in one radian: multiply radians by it, divide degrees by it. The document keeps angles
// in degrees, the trigonometric calls take radians.
constexpr double kDegrees = 180.0 / std::numbers::pi;

Json piece(std::initializer_list<std::pair<const std::string, Json>> fields) {
  Json p = Json::object();
  for (const auto& [k, v] : fields) p[k] = v;
  return p;
}

// A missing field and one that holds something other than a number both read as the fallback,
// because the type is tested before the value is taken.
double num(const Json& p, const char* key, double fallback) {
  const auto it = p.find(key);
  return it != p.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string str(const Json& p, const char* key, const std::string& fallback = "") {
  const auto it = p.find(key);
  return it != p.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Places are kept to 4 decimals, as the level builder writes them.
double tidy(double v) { return std::round(v * 10000.0) / 10000.0; }

bool isBadge(const std::string& type) { return type == "growthLimit" || type == "help"; }

// The pieces a level holds at most one of.
bool isSingle(const std::string& type) { return type == "fillLine" || type == "growthLimit" || type == "tip" || type == "help"; }

// The size fields of each piece type, with the range the editor keeps each within.
struct SizeField {
  const char* type;
  const char* field;
  double fallback, lo, hi;
};
// Each fallback equals the one ShapeOf uses for the same field, so the first resize of a piece
// without that field starts from the size it is shown at. Keep the two in step. Types without a
// row here are the ones ShapeOf marks as not resizable.
constexpr SizeField kSizes[] = {
    {"cup", "scale", 1, 0.5, 1.6},        {"spawner", "radius", 1, 0.3, 2.8}, {"peg", "size", 0.42, 0.15, 1.5},
    {"bar", "width", 1, 0.2, 5.6},        {"bar", "height", 0.2, 0.1, 1.0},   {"spinner", "length", 1.6, 0.4, 5.0},
    {"slider", "width", 1, 0.2, 4.0},     {"lava", "width", 1, 0.3, 5.6},     {"lava", "height", 0.4, 0.1, 2.0},
    {"lid", "width", 2, 0.4, 4.0},        {"table", "width", 2.6, 0.6, 5.0},  {"fillLine", "width", 5.8, 1.0, 5.8},
    {"text", "size", 0.4, 0.15, 1.2},     {"vase", "size", 0.5, 0.2, 1.5},
};

// The settings of each piece type that no handle reaches, with their step, range and the words
// they are shown with (the value times `show`, then `unit`).
struct Setting {
  const char* type;
  const char* field;
  double fallback, step, lo, hi;
  const char* label;
  double show;
  const char* unit;
  bool movingOnly = false;  // a moving cup's only
  bool whole = false;       // kept as a whole number (the builder reads it so)
};
// The order of the rows is the order in which nextSetting steps through them. `show` changes only
// the displayed figure: a share of 0.5 reads as "fill to 50 %" while the document keeps 0.5.
const Setting kSettings[] = {
    {"cup", "share", 0.5, 0.05, 0.1, 1.0, "fill to", 100, " %"},
    {"cup", "moveTo", 0, 0.25, kFieldLeft, kFieldRight, "moves to x =", 1, "", true},
    {"cup", "speed", 0.3, 0.05, 0.05, 3, "speed", 1, " a second", true},
    {"spinner", "speed", 40, 10, -360, 360, "turns", 1, "\u00b0 a second"},
    {"slider", "seconds", 2.2, 0.2, 0.4, 20, "one way in", 1, " s"},
    {"lid", "seconds", 3, 0.5, 0.5, 60, "breaks after", 1, " s"},
    {"table", "share", 0.6, 0.05, 0.1, 1.0, "fill to", 100, " %"},
    {"table", "area", 2.4, 0.2, 0.4, 20, "holds", 1, " square units"},
    {"growthLimit", "maxScale", 1.3, 0.05, 0.5, 3, "shapes grow to", 1, "\u00d7"},
    {"fillLine", "checkTime", 3, 0.5, 1, 10, "counts down", 1, " s"},
    {"help", "cost", 60, 10, 0, 500, "costs", 1, " coins", false, true},
    {"help", "attempts", 2, 1, 1, 20, "offered from attempt", 1, "", false, true},
};

// The pointers lead into the static table, so they outlive the call. The list depends on the piece
// as well as its type: a cup with "moveTo" has three settings, one without it has only its share.
std::vector<const Setting*> settingsOf(const Json& p) {
  std::vector<const Setting*> out;
  const std::string type = str(p, "type");
  for (const Setting& s : kSettings)
    if (type == s.type && (!s.movingOnly || p.contains("moveTo"))) out.push_back(&s);
  return out;
}

// Rounds to two decimals, and %g then drops trailing zeros, so 2.2 shows as "2.2" and 3 as "3".
std::string figure(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(v * 100) / 100);
  return text;
}

std::vector<const SizeField*> sizesOf(const std::string& type) {
  std::vector<const SizeField*> out;
  for (const SizeField& s : kSizes)
    if (type == s.type) out.push_back(&s);
  return out;
}

// The corners of a shape's box, turned by its angle.
void corners(const PieceShape& s, double out[4][2]) {
  const double a = s.angle / kDegrees, c = std::cos(a), n = std::sin(a);
  const double hw = s.w / 2, hh = s.h / 2;
  const double local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int i = 0; i < 4; ++i) {
    // Turns the corner about the piece's centre, counterclockwise for a positive angle with y
    // upwards, then adds the centre. A 2 by 1 box at 90 degrees has its corner (1, 0.5) land at
    // (-0.5, 1) from the centre.
    out[i][0] = s.x + local[i][0] * c - local[i][1] * n;
    out[i][1] = s.y + local[i][0] * n + local[i][1] * c;
  }
}

// Moves a piece's place fields by (dx, dy), as far as its kind moves.
void shift(Json& p, const PieceShape& s, double dx, double dy) {
  // `s` must be the shape the piece has before the move, since it says which axes are open and
  // where a fill line without a "y" stands. An offset of zero writes nothing, so fields that were
  // left out stay left out.
  const std::string type = str(p, "type");
  if (s.movesX && dx != 0) {
    if (type == "slider") {
      p["from"] = tidy(num(p, "from", 0) + dx);
      p["to"] = tidy(num(p, "to", 0) + dx);
    } else {
      p["x"] = tidy(num(p, "x", 0) + dx);
      // A moving cup keeps its way: both ends move together.
      if (p.contains("moveTo")) p["moveTo"] = tidy(num(p, "moveTo", 0) + dx);
    }
  }
  if (s.movesY && dy != 0) {
    // A missing "y" must start from the height ShapeOf shows the piece at, or the first drag would
    // make it jump. Once a fill line has its own "y", it no longer follows "cupTop".
    const double y0 = type == "lava" ? num(p, "y", -4.35) : type == "fillLine" ? s.y : num(p, "y", 0);
    p["y"] = tidy(y0 + dy);
  }
}

}  // namespace

const std::vector<PaletteEntry>& Palette() {
  // Built once, on the first call, and not changed afterwards, so references and the pointers from
  // FindPaletteEntry stay valid.
  static const std::vector<PaletteEntry> palette = [] {
    std::vector<PaletteEntry> v;
    const std::pair<const char*, const char*> cups[] = {
        {"CupSmall", "Small cup"},     {"CupMedium", "Cup"},           {"CupLarge", "Big cup"},
        {"CupMediumMoving", "Moving"}, {"CupLargeMoving", "Big moving"}, {"CupMediumRocking", "Rocking"},
        {"CupLargeRocking", "Big rocking"}};
    for (const auto& [kind, label] : cups) {
      Json p = piece({{"type", "cup"}, {"id", "cup"}, {"kind", kind}, {"x", 0}, {"share", 0.5}});
      const std::string k = kind;
      // The moving and rocking kinds are told apart by a part of their name, here and again in
      // boxOf, so a new kind must carry the same word to get its starting values.
      if (k.find("Moving") != std::string::npos) {
        p["moveTo"] = 1.0;
        p["speed"] = 0.3;
      }
      // With the 20 degree swing that boxOf allows for, a start at -10 ends at 10, evenly on both
      // sides of upright.
      if (k.find("Rocking") != std::string::npos) p["rotation"] = -10;
      v.push_back({std::string("Palette") + kind, label, p});
    }
    v.push_back({"PaletteSpawner", "Spawner", piece({{"type", "spawner"}, {"id", "spawner"}, {"x", 0}, {"y", 2.3}, {"radius", 1.2}})});
    v.push_back({"PalettePeg", "Peg", piece({{"type", "peg"}, {"id", "peg"}, {"x", 0}, {"y", 0}, {"size", 0.42}})});
    v.push_back({"PaletteBar", "Bar", piece({{"type", "bar"}, {"id", "bar"}, {"x", 0}, {"y", 0}, {"width", 1.2}, {"height", 0.2}})});
    v.push_back({"PaletteSpinner", "Spinner",
                 piece({{"type", "spinner"}, {"id", "spinner"}, {"x", 0}, {"y", 0}, {"length", 1.6}, {"speed", 40}})});
    v.push_back({"PaletteSlider", "Slider",
                 piece({{"type", "slider"}, {"id", "slider"}, {"from", -1}, {"to", 1}, {"y", 0}, {"width", 1.0}, {"seconds", 2.2}})});
    v.push_back({"PaletteLava", "Lava", piece({{"type", "lava"}, {"id", "lava"}, {"x", 0}, {"width", 1.6}})});
    v.push_back({"PaletteLid", "Lid", piece({{"type", "lid"}, {"id", "lid"}, {"x", 0}, {"width", 2.2}, {"seconds", 3}})});
    v.push_back({"PaletteVase", "Vase", piece({{"type", "vase"}, {"id", "vase"}, {"x", 0}, {"y", -4.55}, {"size", 0.5}})});
    v.push_back({"PaletteTable", "Table",
                 piece({{"type", "table"}, {"id", "table"}, {"x", 0}, {"y", -2.5}, {"width", 2.6}, {"area", 2.4}, {"share", 0.6}})});
    // Has no "id", so add gives it none: freshId is asked only for entries that carry one.
    v.push_back({"PaletteFreezeZone", "Freezer", piece({{"type", "freezeZone"}, {"kind", "CupLarge"}, {"x", 0}})});
    v.push_back({"PaletteGrowthLimit", "Size limit", piece({{"type", "growthLimit"}, {"maxScale", 1.3}})});
    // Carries no place or size; ShapeOf supplies the width and a height above the cups until the
    // user changes them.
    v.push_back({"PaletteFillLine", "Fill line", piece({{"type", "fillLine"}})});
    v.push_back({"PaletteTip", "Tip", piece({{"type", "tip"}, {"text", "drop it in"}, {"y", 1.2}})});
    v.push_back({"PaletteText", "Text", piece({{"type", "text"}, {"id", "text"}, {"x", 0}, {"y", 0}, {"text", "hello"}, {"size", 0.4}})});
    v.push_back({"PaletteHelp", "Help", piece({{"type", "help"}, {"kind", "skip"}, {"cost", 60}, {"title", "Skip this level?"}, {"body", "Go on to the next one."}})});
    return v;
  }();
  return palette;
}

const PaletteEntry* FindPaletteEntry(const std::string& name) {
  for (const PaletteEntry& e : Palette())
    if (e.name == name) return &e;
  return nullptr;
}

void CupInside(const std::string& kind, double& width, double& height) {
  // Only the beginning of the name counts, so "CupLargeMoving" has the inside of "CupLarge". A
  // name with neither prefix, an empty one included, gets the medium size.
  const CupSize inside = kind.rfind("CupSmall", 0) == 0   ? LevelLayout::kSmallCup
                         : kind.rfind("CupLarge", 0) == 0 ? LevelLayout::kLargeCup
                                                          : LevelLayout::kMediumCup;
  width = inside.width;
  height = inside.height;
}

PieceShape ShapeOf(const Json& document, size_t index) {
  // The document must already have a "pieces" array and `index` must lie within it: a const JSON
  // object cannot create a missing key on access. The constructor and replaceDocument see to the
  // array.
  const Json& pieces = document["pieces"];
  const Json& p = pieces[index];
  const std::string type = str(p, "type");
  const double top = num(document, "cupTop", kDefaultCupTop);
  PieceShape s;
  s.x = num(p, "x", 0);
  s.y = num(p, "y", 0);
  if (type == "cup") {
    double w, h;
    CupInside(str(p, "kind"), w, h);
    const double scale = num(p, "scale", 1);
    s.kind = PieceShape::Kind::Cup;
    // The template's body: its inside and its walls.
    s.w = (w + 0.36) * scale;
    s.h = (h + 0.18) * scale;
    // The rim hangs on the cup line, so the height is derived and not stored. A cup 2 high has its
    // centre 1 below "cupTop", and scaling it up makes it grow downwards.
    s.y = top - s.h / 2;
    s.angle = num(p, "rotation", 0);
    s.movesY = false;
    s.rotates = true;
  } else if (type == "spawner" || type == "peg") {
    s.kind = PieceShape::Kind::Circle;
    // A spawner stores its radius and a peg its diameter: a radius of 1.2 gives a circle 2.4
    // across, a size of 0.42 gives one 0.42 across.
    s.w = s.h = type == "spawner" ? 2 * num(p, "radius", 1) : num(p, "size", 0.42);
  } else if (type == "bar") {
    s.w = num(p, "width", 1);
    s.h = num(p, "height", 0.2);
  } else if (type == "spinner") {
    s.w = num(p, "length", 1.6);
    s.h = 0.22;
  } else if (type == "slider") {
    const double from = num(p, "from", 0), to = num(p, "to", 0);
    s.x = (from + to) / 2;
    // The box covers the whole track and not only the sliding part. From -1 to 1 with a width of 1
    // it is 3 wide, centred on 0.
    s.w = std::fabs(to - from) + num(p, "width", 1);
    s.h = 0.24;
  } else if (type == "lava") {
    s.w = num(p, "width", 1);
    s.h = num(p, "height", 0.4);
    s.y = num(p, "y", -4.35);
  } else if (type == "lid") {
    s.w = num(p, "width", 2);
    s.h = 0.12;
    s.y = top + 0.06;
    s.movesY = false;
  } else if (type == "vase") {
    // Placed by its foot; half as tall again as it is wide.
    s.w = num(p, "size", 0.5);
    s.h = s.w * 1.5;
    s.y += s.h / 2;
  } else if (type == "freezeZone") {
    double w, h;
    CupInside(str(p, "kind", "CupLarge"), w, h);
    s.w = w;
    s.h = 0.2;
    // Half the strip's height is added, so its lower edge lies exactly on the inner floor of a cup
    // of that kind.
    s.y = top - h + 0.1;
    s.movesY = false;
    s.resizes = false;
  } else if (type == "table") {
    s.w = num(p, "width", 2.6);
    s.h = 0.24;
  } else if (type == "fillLine") {
    s.x = 0;
    // A stored "y" wins. Without one, the line's lower edge is kept "room" above the cup line, and
    // half its height leads to the centre.
    s.y = num(p, "y", top + num(p, "room", LevelLayout::kFillLineRoom) + LevelLayout::kFillLineHeight / 2);
    s.w = num(p, "width", 5.8);
    s.h = LevelLayout::kFillLineHeight;
    s.movesX = false;
  } else if (type == "tip" || type == "text") {
    const std::string text = str(p, "text");
    const double size = type == "tip" ? 0.36 : num(p, "size", 0.4);
    s.kind = PieceShape::Kind::Label;
    // An estimate from the length in bytes: "hello" at size 0.4 is 0.55 * 0.4 * 5 = 1.1 wide. The
    // minimum of 0.4 leaves an empty text wide enough to press.
    s.w = std::max(0.4, 0.55 * size * static_cast<double>(text.size()));
    s.h = size * 1.3;
    s.resizes = type == "text";
  } else {
    // A badge: no place of its own; laid out along the floor in the order of the pieces.
    size_t slot = 0;
    // Counts the badges before this one, so deleting an earlier badge moves the later ones up.
    // Slots are 1.6 apart for badges 1.5 wide, which leaves a gap of 0.1.
    for (size_t i = 0; i < index; ++i)
      if (isBadge(str(pieces[i], "type"))) ++slot;
    s.kind = PieceShape::Kind::Badge;
    s.w = 1.5;
    s.h = 0.36;
    s.x = kFieldLeft + 0.85 + static_cast<double>(slot) * 1.6;
    s.y = (kFieldBottom + kViewBottom) / 2;
    s.movesX = s.movesY = s.resizes = false;
  }
  return s;
}

EditorModel::EditorModel(Json document) : doc_(std::move(document)) {
  if (!doc_.is_object()) doc_ = NewLevelDocument();
  if (!doc_.contains("pieces") || !doc_["pieces"].is_array()) doc_["pieces"] = Json::array();
  // An entry that is not an object becomes an empty one instead of being removed, so the pieces
  // after it keep their indices. Without a type it takes the badge shape, which Constrain leaves
  // alone.
  for (Json& p : doc_["pieces"])
    if (!p.is_object()) p = Json::object();
}

Json EditorModel::NewLevelDocument() {
  Json doc = Json::object();
  doc["about"] = "a level of my own";
  doc["reward"] = 0;
  doc["backdrop"] = "still";
  doc["pieces"] = Json::array({piece({{"type", "cup"}, {"id", "cup"}, {"kind", "CupLarge"}, {"x", 0}, {"share", 0.5}}),
                               piece({{"type", "spawner"}, {"id", "spawner"}, {"x", 0}, {"y", 2.3}, {"radius", 1.2}}),
                               piece({{"type", "fillLine"}})});
  return doc;
}

void EditorModel::select(int index) {
  const int was = selected_;
  // Anything outside the pieces, such as the index of a piece that undo has just taken away, means
  // no selection.
  selected_ = index >= 0 && static_cast<size_t>(index) < pieceCount() ? index : -1;
  // Choosing the same piece again keeps its current setting, so undoing a setting does not jump
  // back to the first one.
  if (selected_ != was) setting_ = 0;
}

int EditorModel::pieceAt(double x, double y) const {
  // Newest (drawn last) first; a small piece is easier to reach with a finger's margin.
  for (size_t k = pieceCount(); k-- > 0;) {
    const PieceShape s = ShapeOf(doc_, k);
    // Turns the point back by the piece's angle, so that it can be compared with an upright box.
    const double a = -s.angle / kDegrees;
    const double dx = x - s.x, dy = y - s.y;
    const double lx = dx * std::cos(a) - dy * std::sin(a), ly = dx * std::sin(a) + dy * std::cos(a);
    // A thin piece also gets a half height of at least 0.15, so a lid 0.12 high can be pressed up
    // to 0.3 above or below its centre.
    const double margin = 0.15;
    if (s.kind == PieceShape::Kind::Circle) {
      if (std::hypot(lx, ly) <= s.w / 2 + margin) return static_cast<int>(k);
    } else if (std::fabs(lx) <= s.w / 2 + margin && std::fabs(ly) <= std::max(s.h / 2, 0.15) + margin) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

// Rounds to the nearest multiple of `step`, or returns the value as it is while snapping is off.
// The sizing code clamps afterwards, because a rounded value can fall outside its range.
double EditorModel::snapped(double v, double step) const { return snap ? std::round(v / step) * step : v; }

// Gives "cup", then "cup2", "cup3" and so on, filling gaps left by deleted pieces. The number is
// added to the whole base, so a copy of "cup2" becomes "cup22".
std::string EditorModel::freshId(const std::string& base) const {
  auto taken = [&](const std::string& id) {
    for (const Json& p : pieces())
      if (str(p, "id") == id) return true;
    return false;
  };
  if (!taken(base)) return base;
  for (int n = 2;; ++n)
    if (!taken(base + std::to_string(n))) return base + std::to_string(n);
}

// Lets a caller record the reason and return in one statement. Rotating, resizing and adjusting
// clear the error first, so false with an empty error means that the edit changed nothing.
bool EditorModel::refuse(std::string why) {
  error_ = std::move(why);
  return false;
}

void EditorModel::dropProof() {
  // A proof holds for the level it was found in: any change makes the level unproven.
  doc_.erase("proof");
}

// Called after the change with a copy taken before it. Callers compare the two first, because this
// call drops the proof: an edit without effect must cost neither the proof nor the redo steps.
void EditorModel::pushUndo(Json before) {
  undo_.push_back(std::move(before));
  if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  redo_.clear();
  dropProof();
}

bool EditorModel::add(const PaletteEntry& entry, double x, double y, bool exact) {
  error_.clear();
  // All limits are tested before the document is touched, so a refused piece leaves nothing to
  // take back.
  if (pieceCount() >= kMaxPieces) return refuse("a level holds at most " + std::to_string(kMaxPieces) + " pieces");
  const std::string type = str(entry.piece, "type");
  const std::pair<const char*, size_t> limits[] = {
      {"cup", LevelLimits::kCups}, {"spawner", LevelLimits::kSpawners}, {"text", LevelLimits::kTexts}};
  for (const auto& limit : limits) {
    const char* limited = limit.first;  // a plain name: the lambda below may not capture a structured binding
    if (type == limited &&
        static_cast<size_t>(std::count_if(pieces().begin(), pieces().end(), [&](const Json& p) { return str(p, "type") == limited; })) >= limit.second)
      return refuse("a level holds at most " + std::to_string(limit.second) + " pieces of type " + limited);
  }
  if (isSingle(type))
    for (const Json& p : pieces())
      if (str(p, "type") == type) return refuse("a level has only one " + entry.label);
  Json before = doc_;
  Json p = entry.piece;
  if (p.contains("id")) p["id"] = freshId(str(p, "id"));
  doc_["pieces"].push_back(p);
  const size_t i = pieceCount() - 1;
  // Measured where the palette entry places the piece, then moved by the difference. A spawner
  // authored at (0, 2.3) and dropped at (1, 3) shifts by (1, 0.7). A closed axis is ignored, so a
  // cup lands on the cup line whatever `y` was.
  const PieceShape s = ShapeOf(doc_, i);
  if (!exact) {
    x = snapped(x, kGridStep);
    y = snapped(y, kGridStep);
  }
  shift(doc_["pieces"][i], s, x - s.x, y - s.y);
  Constrain(doc_, i);
  pushUndo(std::move(before));
  selected_ = static_cast<int>(i);
  return true;
}

bool EditorModel::duplicateSelected() {
  error_.clear();
  if (selected_ < 0) return refuse("nothing is selected");
  const Json& p = selectedPiece();
  const PieceShape s = ShapeOf(doc_, static_cast<size_t>(selected_));
  // The piece is copied out before add extends the array that `p` refers into. The type serves as
  // the label, which add uses in its message when a second single piece is refused.
  PaletteEntry copy{"", str(p, "type"), p};
  // The copy lands beside the original, where it can be seen and picked up.
  return add(copy, s.x + (s.movesX ? 0.5 : 0), s.y + (s.movesY ? -0.5 : 0));
}

bool EditorModel::deleteSelected() {
  error_.clear();
  if (selected_ < 0) return refuse("nothing is selected");
  Json before = doc_;
  doc_["pieces"].erase(static_cast<size_t>(selected_));
  pushUndo(std::move(before));
  // The index now belongs to the next piece or to none, so it must not be kept.
  selected_ = -1;
  return true;
}

bool EditorModel::rotateSelected(double degrees) {
  error_.clear();
  if (selected_ < 0) return refuse("nothing is selected");
  if (!ShapeOf(doc_, static_cast<size_t>(selected_)).rotates) return refuse("only cups turn");
  Json before = doc_;
  Json& p = selectedPiece();
  p["rotation"] = tidy(std::clamp(num(p, "rotation", 0) + degrees, -60.0, 60.0));
  Constrain(doc_, static_cast<size_t>(selected_));
  // A cup already at 60 degrees, or one Constrain turns back to where it was, ends up equal to the
  // copy and leaves no undo step.
  if (doc_ == before) return false;
  pushUndo(std::move(before));
  return true;
}

bool EditorModel::resizeSelected(double factor) {
  error_.clear();
  if (selected_ < 0) return refuse("nothing is selected");
  const std::string type = str(selectedPiece(), "type");
  if (!ShapeOf(doc_, static_cast<size_t>(selected_)).resizes) return refuse("this piece has one size");
  Json before = doc_;
  Json& p = selectedPiece();
  for (const SizeField* f : sizesOf(type))
    p[f->field] = tidy(std::clamp(snapped(num(p, f->field, f->fallback) * factor, kSizeStep), f->lo, f->hi));
  if (type == "slider") {
    // Both ends move away from the midpoint by the same factor: from -1 to 1 at 1.5 becomes -1.5
    // to 1.5. The half length keeps its sign, so a slider that starts at its right end still does.
    const double mid = (num(p, "from", 0) + num(p, "to", 0)) / 2, half = (num(p, "to", 0) - num(p, "from", 0)) / 2 * factor;
    p["from"] = tidy(mid - half);
    p["to"] = tidy(mid + half);
  }
  Constrain(doc_, static_cast<size_t>(selected_));
  if (doc_ == before) return false;
  pushUndo(std::move(before));
  return true;
}

size_t EditorModel::settingCount() const {
  return selected_ < 0 ? 0 : settingsOf(pieces()[static_cast<size_t>(selected_)]).size();
}

std::string EditorModel::settingLine() const {
  if (selected_ < 0) return "";
  const Json& p = pieces()[static_cast<size_t>(selected_)];
  const auto list = settingsOf(p);
  if (list.empty()) return "";
  // The counter only grows, and the remainder brings it into the list. The test for an empty list
  // must come first, as a remainder by zero is undefined.
  const Setting& s = *list[setting_ % list.size()];
  return std::string(s.label) + " " + figure(num(p, s.field, s.fallback) * s.show) + s.unit;
}

void EditorModel::nextSetting() { ++setting_; }

bool EditorModel::adjustSetting(int direction) {
  error_.clear();
  if (selected_ < 0) return refuse("nothing is selected");
  const auto list = settingsOf(selectedPiece());
  if (list.empty()) return refuse("this piece has nothing more to set");
  const Setting& s = *list[setting_ % list.size()];
  Json before = doc_;
  Json& p = selectedPiece();
  // The step is added and clamped, then the result is rounded to a multiple of the step, which
  // pulls odd values onto the grid: a share of 0.52 raised by 0.05 is 0.57 and is kept as 0.55.
  const double v = std::clamp(num(p, s.field, s.fallback) + direction * s.step, s.lo, s.hi);
  if (s.whole) p[s.field] = static_cast<long long>(std::llround(v));
  else p[s.field] = tidy(std::round(v / s.step) * s.step);
  Constrain(doc_, static_cast<size_t>(selected_));
  if (doc_ == before) return false;
  pushUndo(std::move(before));
  return true;
}

bool EditorModel::undo() {
  // Refused during a drag, because endGesture still has to compare the document with the copy
  // taken at its start.
  if (undo_.empty() || gesture_) return false;
  redo_.push_back(std::move(doc_));
  // The whole document comes back, including a proof it held at that time.
  doc_ = std::move(undo_.back());
  undo_.pop_back();
  select(selected_);
  return true;
}

bool EditorModel::redo() {
  if (redo_.empty() || gesture_) return false;
  // Pushed directly and not through pushUndo, which would clear the remaining redo steps and erase
  // the proof of the document being restored.
  undo_.push_back(std::move(doc_));
  doc_ = std::move(redo_.back());
  redo_.pop_back();
  select(selected_);
  return true;
}

bool EditorModel::replaceDocument(Json document) {
  if (!document.is_object() || !document.contains("pieces") || !document["pieces"].is_array())
    return refuse("not a level document");
  Json before = std::move(doc_);
  doc_ = std::move(document);
  // Recorded by hand because pushUndo would erase the proof that the new document may bring with
  // it.
  undo_.push_back(std::move(before));
  if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  redo_.clear();
  selected_ = -1;
  return true;
}

void EditorModel::beginGesture() {
  gesture_ = true;
  gestureStart_ = doc_;
}

void EditorModel::moveSelectedTo(double x, double y) {
  if (!gesture_ || selected_ < 0) return;
  const size_t i = static_cast<size_t>(selected_);
  const PieceShape s = ShapeOf(doc_, i);
  // The target is where the centre should be, and the distance is taken from the current shape, so
  // places that Constrain corrected earlier in the drag do not add up.
  shift(doc_["pieces"][i], s, snapped(x, kGridStep) - s.x, snapped(y, kGridStep) - s.y);
  Constrain(doc_, i);
}

void EditorModel::rotateSelectedTowards(double x, double y) {
  if (!gesture_ || selected_ < 0) return;
  const size_t i = static_cast<size_t>(selected_);
  const PieceShape s = ShapeOf(doc_, i);
  if (!s.rotates) return;
  // Measured from straight up, positive to the left, as the corners turn. A finger up and left by
  // equal amounts gives 45 degrees, up and right gives -45, and one below the piece is held at the
  // 60 degree limit.
  const double angle = std::atan2(-(x - s.x), y - s.y) * kDegrees;
  doc_["pieces"][i]["rotation"] = tidy(std::clamp(snapped(angle, kAngleStep), -60.0, 60.0));
  Constrain(doc_, i);
}

void EditorModel::resizeSelectedTo(double x, double y) {
  if (!gesture_ || selected_ < 0) return;
  const size_t i = static_cast<size_t>(selected_);
  // Measured against the piece as the gesture found it, so the size follows the finger.
  const PieceShape s0 = ShapeOf(gestureStart_, i);
  if (!s0.resizes) return;
  const Json& start = gestureStart_["pieces"][i];
  Json& p = doc_["pieces"][i];
  const std::string type = str(p, "type");
  const double a = -s0.angle / kDegrees;
  const double dx = x - s0.x, dy = y - s0.y;
  // Only the distance from the centre along each side matters, so a drag on any of the four
  // corners works alike.
  const double lx = std::fabs(dx * std::cos(a) - dy * std::sin(a)), ly = std::fabs(dx * std::sin(a) + dy * std::cos(a));
  if (type == "bar" || type == "lava") {
    // Width and height each follow the finger.
    for (const SizeField* f : sizesOf(type)) {
      // Doubled because the finger is half a side away from the centre: 0.8 along the width asks
      // for a width of 1.6.
      const double want = 2 * (std::string(f->field) == "width" ? lx : ly);
      p[f->field] = tidy(std::clamp(snapped(want, kSizeStep), f->lo, f->hi));
    }
  } else {
    const double corner = std::hypot(s0.w / 2, s0.h / 2);
    // The finger's distance compared with the half diagonal at the start. A piece of 0.6 by 0.8
    // has a half diagonal of 0.5, so a finger 1.0 away doubles it. A piece without extent keeps
    // its size instead of dividing by zero.
    const double factor = corner > 0 ? std::hypot(lx, ly) / corner : 1;
    for (const SizeField* f : sizesOf(type))
      p[f->field] = tidy(std::clamp(snapped(num(start, f->field, f->fallback) * factor, kSizeStep), f->lo, f->hi));
    if (type == "slider") {
      // Read from the start of the drag, not from the current piece, or the factor would be
      // applied again on every movement of the finger.
      const double from = num(start, "from", 0), to = num(start, "to", 0);
      const double mid = (from + to) / 2, half = (to - from) / 2 * factor;
      p["from"] = tidy(mid - half);
      p["to"] = tidy(mid + half);
    }
  }
  Constrain(doc_, i);
}

bool EditorModel::endGesture() {
  if (!gesture_) return false;
  gesture_ = false;
  // A drag that ends where it began leaves no undo step and keeps the proof.
  if (doc_ == gestureStart_) return false;
  pushUndo(std::move(gestureStart_));
  gestureStart_ = Json();
  return true;
}

void EditorModel::restoreHistory(std::vector<Json> undo, std::vector<Json> redo, int selected) {
  undo_ = std::move(undo);
  redo_ = std::move(redo);
  // The index is checked against the current document, which this call does not replace, so the
  // matching document must already be in place.
  select(selected);
}

namespace {

// The world box a piece covers while the level plays: a spinner's whole circle, a rocking
// cup's swing of 20 degrees from where it is placed, a moving cup's way, a table's leg.
void boxOf(const Json& p, PieceShape s, double& x0, double& y0, double& x1, double& y1) {
  // Works on its own copy of the shape, so the added swing does not reach the caller's angle. Only
  // the end of the swing that is tilted further is measured: a cup placed at 10 is boxed at 30.
  const std::string type = str(p, "type");
  if (type == "spinner") s.h = s.w;
  if (type == "cup" && str(p, "kind").find("Rocking") != std::string::npos && std::fabs(s.angle + 20) > std::fabs(s.angle))
    s.angle += 20;
  double c[4][2];
  corners(s, c);
  x0 = x1 = c[0][0];
  y0 = y1 = c[0][1];
  for (auto& q : c) {
    x0 = std::min(x0, q[0]);
    x1 = std::max(x1, q[0]);
    y0 = std::min(y0, q[1]);
    y1 = std::max(y1, q[1]);
  }
  if (type == "table") y0 = std::min(y0, s.y - 0.31);  // room for its leg over the floor
  if (type == "cup" && p.contains("moveTo")) {
    // The distance from the cup to the far end of its way. The box grows on that side only: 1
    // extends it to the right by 1, -1 to the left.
    const double d = num(p, "moveTo", s.x) - s.x;
    x0 = std::min(x0, x0 + d);
    x1 = std::max(x1, x1 + d);
  }
}

}  // namespace

void EditorModel::Constrain(Json& document, size_t index) {
  PieceShape s = ShapeOf(document, index);
  // A badge's place follows from its order among the pieces, so there are no fields to correct.
  if (s.kind == PieceShape::Kind::Badge) return;
  Json& p = document["pieces"][index];
  double x0, y0, x1, y1;
  boxOf(p, s, x0, y0, x1, y1);
  // Along an axis a piece cannot move (a cup on the cup line), it may reach into the floor as
  // far as any level may; a turn that reaches further is taken back until it fits.
  const double reach = LevelField::kWallReach;
  // Turns one degree at a time towards upright and measures again. It ends below one degree even
  // if the cup still does not fit, so the loop cannot run on.
  if (!s.movesY && s.rotates)
    while ((y0 < kFieldBottom - reach || y1 > kFieldTop) && std::fabs(s.angle) >= 1) {
      s.angle -= s.angle > 0 ? 1 : -1;
      p["rotation"] = tidy(s.angle);
      boxOf(p, s, x0, y0, x1, y1);
    }
  // The fill line reaches under the side walls; everything else stays inside the field.
  const double left = s.movesX ? kFieldLeft : -1e9, right = s.movesX ? kFieldRight : 1e9;
  // A moving cup's way is shortened to what the field holds beside the cup.
  if (p.contains("moveTo") && x1 - x0 > right - left) {
    const double way = num(p, "moveTo", s.x) - s.x;
    // Taking the way out of the box leaves the cup's own width. In a field 6 wide, a cup 2 wide
    // has room for 4, so a way of 5 becomes 4 in the same direction. This comes before the shift
    // below, which could only centre a box that is too wide.
    const double room = std::max(0.0, (right - left) - ((x1 - x0) - std::fabs(way)));
    p["moveTo"] = tidy(s.x + (way < 0 ? -room : room));
    boxOf(p, s, x0, y0, x1, y1);
  }
  // A box larger than the field is centred on it; otherwise it moves by just the amount it sticks
  // out. One that already fits gets zero and its fields are not rewritten.
  double dx = 0, dy = 0;
  if (x1 - x0 > right - left) dx = (left + right) / 2 - (x0 + x1) / 2;
  else if (x0 < left) dx = left - x0;
  else if (x1 > right) dx = right - x1;
  if (y1 - y0 > kFieldTop - kFieldBottom) dy = (kFieldTop + kFieldBottom) / 2 - (y0 + y1) / 2;
  else if (y0 < kFieldBottom) dy = kFieldBottom - y0;
  else if (y1 > kFieldTop) dy = kFieldTop - y1;
  // shift drops the offset of an axis the piece cannot move along, so a cup that reaches into the
  // floor stays on the cup line.
  if (dx != 0 || dy != 0) shift(p, s, dx, dy);
}

}  // namespace cupful::editor
