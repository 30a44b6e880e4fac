#pragma once
/// @file
/// The level builder: a level document (assets/levels/LevelN.json, described in docs/levels.md
/// and docs/level.schema.json) names what a designer thinks in — cups, spawners, obstacles, the
/// fill line, help, tips and texts — and this turns it into the level's scene document, with
/// every object, component and computed value (cup areas, wall and zone places, the press
/// feedback's circles) the scene needs. `cupful author levels` writes the scenes it builds.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cupful {

/// What the builder reads of a level beyond its scene: the parts the level data and the play
/// tests need.
struct BuiltLevel {
  nlohmann::ordered_json scene;
  /// The level's completion reward (its LevelsData entry).
  int reward = 0;
  /// The fewest presses of the level's proven wins (its LevelsData entry; 0: none recorded).
  int par = 0;
  /// Whether the level opens behind its guide panel (waits in Pregame until Play).
  bool guide = false;
  /// The area its cups require: each cup's area times its share, summed.
  double required = 0;
};

/// Where the builder puts the cups and the fill line when a document leaves them out (world y).
/// The inside of a cup template (width x height, world units).
struct CupSize {
  double width, height;
};

struct LevelLayout {
  static constexpr double kCupTop = -2.4;         ///< the cup line: every cup's top
  static constexpr double kFillLineRoom = 1.2;    ///< the fill line's band starts this far over it
  static constexpr double kFillLineHeight = 0.5;  ///< the band's height
  static constexpr CupSize kSmallCup{1.6, 1.2};   ///< the inside of CupSmall
  static constexpr CupSize kMediumCup{2.2, 1.5};  ///< CupMedium's
  static constexpr CupSize kLargeCup{2.8, 1.8};   ///< CupLarge's
};

/// The number a level of the player's own is built and played as: none of the game's, so its
/// wins, attempts and last-level mark never touch the game's own levels.
inline constexpr int kPlayerLevelNumber = 0;

/// The level number in a level name "LevelN" (N from 1, no leading zero), or 0 for any other name;
/// `prefix` in place of "Level" for a game whose level scenes are named otherwise.
int LevelNumberFromName(std::string_view name, std::string_view prefix = "Level");

/// Builds level `number`'s scene from its document. The number comes from the file's name, never
/// from the document, so a copied document becomes the level it is saved as. On a bad document
/// returns false with `error` naming the piece and field; `out` is then unspecified. A buyLevel
/// help gets a copy of `buyLevelTemplate` (GameData.buyLevelTemplate) as its window.
bool BuildLevel(const nlohmann::ordered_json& document, int number, BuiltLevel& out, std::string& error,
                const std::string& buyLevelTemplate = "BuyLevel");

/// Builds the objects of pieces that stand in the play field on their own — `peg`, `bar`,
/// `spinner`, `slider`, `lava` and `lid` — as a level document's pieces, with the cup line at
/// `cupTop`; the objects are appended to `objects` (a scene document's object list). Other
/// types, which need the rest of a level, are refused with `error` naming the piece.
bool BuildPlayFieldPieces(const nlohmann::ordered_json& pieces, double cupTop, nlohmann::ordered_json& objects,
                          std::string& error);

/// The piece types of a level document and the fields each accepts (the schema lists the same).
struct PieceFields {
  std::string type;
  std::vector<std::string> required;
  std::vector<std::string> optional;
};
const std::vector<PieceFields>& LevelPieceFields();

}  // namespace cupful
