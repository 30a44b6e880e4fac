#pragma once
/// @file
/// Level codes: a level document (docs/levels.md) with its proof, packed into a short text a
/// player can paste or put in a link, and the checks every document from outside passes before
/// it is built — the builder's fields, the play field's bounds and the top bar's area, and
/// counts that keep the scene within the physics budget. docs/level-codes.md describes the
/// code's bytes.
///
/// A code is input from a stranger: decoding never trusts a length, count or nesting it reads,
/// and anything it refuses gets a message saying what is wrong, never a crash.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cupful {

/// Where a player's level may put its pieces (world units). The play field is 5.625 wide and 10
/// high around (0, 0); the floor's top is at y = −4.55. The camera keeps the top bar (the top
/// 250 of 1920 reference pixels) over the play field, above y = 5, so nothing of a level may
/// reach above y = 5.
struct LevelField {
  static constexpr double kHalfWidth = 5.0 * 1080 / 1920;             ///< 2.8125: the side walls' inner faces
  static constexpr double kWallReach = 0.25;                          ///< how far a piece may reach into a side wall or the floor (half of it)
  static constexpr double kFloorTop = -4.55;                          ///< the floor's top
  static constexpr double kTop = 5.0;                                 ///< the view's top edge
  static constexpr double kTopBarBottom = 5.0;                        ///< the top bar's lower edge: the play field's top
};

/// Counts and sizes a level document may have (a level from outside; the game's own levels are
/// well within them). Together they keep a built level far inside the physics world's collider
/// budget, and every text short enough to show.
struct LevelLimits {
  static constexpr size_t kPieces = 48;          ///< pieces in all
  static constexpr size_t kCups = 6;             ///< cup pieces
  static constexpr size_t kSpawners = 6;         ///< spawner pieces
  static constexpr size_t kTexts = 12;           ///< text pieces
  static constexpr size_t kTextLength = 200;     ///< bytes of any one text (about, guide, labels, help)
  static constexpr double kSpeed = 720;          ///< degrees a second of a spinner, either way
  static constexpr double kSeconds = 120;        ///< a slider's one way, a lid's life, a fill line's check
  static constexpr double kCupSpeed = 10;        ///< units a second of a moving cup
  static constexpr double kScale = 2;            ///< a cup's scale
  static constexpr size_t kScriptEvents = 400;   ///< events of a proof's script
  static constexpr double kScriptSeconds = 600;  ///< the last event's time in a proof's script
  static constexpr size_t kCodeLength = 8192;    ///< characters of a code
  static constexpr size_t kPacked = 16384;       ///< bytes of a code's unpacked document
};

/// Checks a level document from outside (a code, a file, the editor) against everything the
/// game can build and show: the builder's fields and values, the limits above, every piece in
/// the play field and out of the top bar, and the proof's form when it has one ("proof":
/// {"seed", "script": [events], ...}). False with `error` naming the piece ("piece 3
/// (peg): reaches over the right wall (x up to 2.9; the field ends at 2.81)").
bool ValidateLevelDocument(const nlohmann::ordered_json& document, std::string& error);

/// The current version of the code format (its first byte).
inline constexpr int kLevelCodeVersion = 1;

/// Packs a valid document (with its proof, when it has one) into a level code: URL-safe
/// base64 without padding, so it goes into a link as it is. False with `error` when the
/// document does not pass ValidateLevelDocument. The "$schema" field is left out (a file's own
/// pointer to the schema, meaningless elsewhere).
bool EncodeLevelCode(const nlohmann::ordered_json& document, std::string& code, std::string& error);

/// Unpacks a level code: its characters, version and checksum are checked before anything else
/// is read, and the document it holds must pass ValidateLevelDocument. Spaces and line breaks
/// in `code` are skipped (a code pasted from a message). False with `error` saying why.
bool DecodeLevelCode(std::string_view code, nlohmann::ordered_json& document, std::string& error);

/// A code around `body` as it stands: the version byte, `body` as the code's packed bytes and
/// the checksum over them. For the fuzzer and tests, which need codes that pass the checksum
/// with any bytes behind it; a game never makes one.
std::string WrapLevelCodeBytes(std::string_view body);

}  // namespace cupful
