// Level codes: every game level packs into a short code and back exactly, a damaged or hostile
// code is refused with a message, and a document from outside is held to the play field, the
// top bar and the scene's limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/level_code_command.h"
#include "app/run.h"
#include "levels/level_code.h"
#include "platform/data/data_assets.h"
#include "program_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

const fs::path kAssets = CUPFUL_ASSET_DIR;
const fs::path kLevels = fs::path(CUPFUL_TEST_DIR) / "levels";

struct LevelCodes : ::testing::Test {
  LevelCodes() {
    cupful::app::registerAllComponents();
    engine::DataAssets::setDirectory(kAssets / "data");
  }
};

// A game level's document with its shipped win script as its proof.
Json provenLevel(int n) {
  Json doc = Json::parse(testing_support::readTextFile(kAssets / "levels" / ("Level" + std::to_string(n) + ".json")));
  Json script = Json::parse(testing_support::readTextFile(kLevels / ("Level" + std::to_string(n) + ".win.json")));
  doc["proof"] = Json{{"seed", 0}, {"script", script["events"]}, {"difficulty", 0.42}, {"attempts", 100}};
  return doc;
}

int levelCount() {
  int n = 0;
  while (fs::exists(kAssets / "levels" / ("Level" + std::to_string(n + 1) + ".json"))) ++n;
  return n;
}

}  // namespace

TEST_F(LevelCodes, EveryGameLevelRoundTripsExactly) {
  std::vector<size_t> lengths;
  for (int n = 1; n <= levelCount(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const Json doc = provenLevel(n);
    std::string code, error;
    if (!cupful::EncodeLevelCode(doc, code, error)) { ADD_FAILURE() << error; continue; }
    Json back;
    ASSERT_TRUE(cupful::DecodeLevelCode(code, back, error)) << error;
    Json expected = doc;
    expected.erase("$schema");
    EXPECT_EQ(back.dump(), expected.dump());
    lengths.push_back(code.size());
    std::printf("level %d: %zu characters\n", n, code.size());
  }
  std::sort(lengths.begin(), lengths.end());
  std::printf("level codes: shortest %zu, median %zu, longest %zu characters\n", lengths.front(),
              lengths[lengths.size() / 2], lengths.back());
  EXPECT_LE(lengths[lengths.size() / 2], 300u) << "a typical level's code is at most 300 characters";
}

TEST_F(LevelCodes, AChangedCharacterIsRefusedWithAMessage) {
  std::string code, error;
  ASSERT_TRUE(cupful::EncodeLevelCode(provenLevel(1), code, error)) << error;
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // Every character of the code turned into every other one the code's alphabet has.
  for (size_t i = 0; i < code.size(); ++i)
    for (char c : alphabet) {
      if (c == code[i]) continue;
      std::string changed = code;
      changed[i] = c;
      Json doc;
      error.clear();
      ASSERT_FALSE(cupful::DecodeLevelCode(changed, doc, error)) << "character " << i << " as " << c;
      ASSERT_FALSE(error.empty());
    }
  Json doc;
  EXPECT_FALSE(cupful::DecodeLevelCode(code.substr(0, code.size() - 1), doc, error));
  EXPECT_FALSE(cupful::DecodeLevelCode(code + "A", doc, error));
  // A code pasted from a message with its line broken still reads.
  EXPECT_TRUE(cupful::DecodeLevelCode(code.substr(0, 40) + "\n  " + code.substr(40), doc, error)) << error;
}

TEST_F(LevelCodes, BadCodesGetClearMessages) {
  std::string code, error;
  ASSERT_TRUE(cupful::EncodeLevelCode(provenLevel(2), code, error)) << error;
  // The first character holds the version's top six bits: 'A' + 1 is a version of 4 or more.
  std::string newer = code;
  newer[0] = 'B';
  const struct {
    std::string code, message;
  } cases[] = {
      {"", "the level code is empty"},
      {"abc$def", "character 4 is '$'"},
      {"AAAA", "too short"},
      {newer, "this game reads version 1"},
      {std::string(cupful::LevelLimits::kCodeLength + 1, 'A'), "at most 8192"},
  };
  for (const auto& c : cases) {
    Json doc;
    error.clear();
    EXPECT_FALSE(cupful::DecodeLevelCode(c.code, doc, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Documents from outside: each breaks one limit of the game, and the message names the piece.
TEST_F(LevelCodes, PiecesOutsideTheGamesLimitsAreRefused) {
  const Json base = Json::parse(R"({"about": "a test level", "reward": 5, "pieces": [
    {"type": "cup", "id": "cup", "kind": "CupLarge", "x": 0, "share": 0.5},
    {"type": "spawner", "id": "spawner", "x": 0, "y": 2.5, "radius": 1.5},
    {"type": "fillLine"}]})");
  std::string error;
  ASSERT_TRUE(cupful::ValidateLevelDocument(base, error)) << error;
  const struct {
    const char* piece;  // added as piece 4
    const char* message;
  } cases[] = {
      {R"({"type": "peg", "id": "p", "x": 3.0, "y": 0})", "piece 4 (peg): reaches through the right wall"},
      {R"({"type": "bar", "id": "b", "x": 0, "y": 4.95, "width": 1})", "piece 4 (bar): reaches into the top bar"},
      {R"({"type": "spawner", "id": "s2", "x": 0, "y": 3.5, "radius": 1.6})", "piece 4 (spawner): reaches into the top bar"},
      {R"({"type": "lava", "id": "l", "x": 0, "y": -4.7, "width": 1})", "piece 4 (lava): reaches through the floor"},
      {R"({"type": "cup", "id": "c2", "kind": "CupLarge", "x": 0, "share": 0.5, "scale": 1.9})", "piece 4 (cup): reaches"},
      {R"({"type": "cup", "id": "c2", "kind": "CupSmallMoving", "x": 0, "share": 0.5, "moveTo": 9})", "piece 4 (cup)"},
      {R"({"type": "spinner", "id": "s", "x": 0, "y": 0, "length": 1, "speed": 100000})", "piece 4 (spinner): 'speed'"},
      {R"({"type": "spinner", "id": "s", "x": 2.3, "y": 0, "length": 2, "speed": 90})", "through the right wall"},
      {R"({"type": "slider", "id": "s", "from": -2, "to": 2.9, "y": 0, "width": 0.5, "seconds": 2})", "piece 4 (slider)"},
      {R"({"type": "text", "id": "t", "x": 0, "y": 5.2, "text": "hi", "size": 0.3})", "piece 4 (text): reaches into the top bar"},
      {R"({"type": "peg", "id": "p", "x": 0, "y": 0, "radious": 1})", "piece 4 (peg): unknown field 'radious'"},
      {R"({"type": "tip", "y": 1, "text": "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"})",
       "piece 4 (tip): 'text' is 220 bytes long"},
  };
  for (const auto& c : cases) {
    Json doc = base;
    doc["pieces"].push_back(Json::parse(c.piece));
    error.clear();
    EXPECT_FALSE(cupful::ValidateLevelDocument(doc, error)) << c.piece;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Counts: more spawners than the limit, more pieces than the limit, no cup at all.
  Json many = base;
  for (int i = 0; i < 7; ++i)
    many["pieces"].push_back(Json{{"type", "spawner"}, {"id", "s" + std::to_string(i)}, {"x", 0}, {"y", 1}, {"radius", 0.5}});
  EXPECT_FALSE(cupful::ValidateLevelDocument(many, error));
  EXPECT_NE(error.find("8 spawner pieces; at most 6"), std::string::npos) << error;
  Json crowded = base;
  for (int i = 0; i < 60; ++i)
    crowded["pieces"].push_back(Json{{"type", "peg"}, {"id", "p" + std::to_string(i)}, {"x", 0}, {"y", 0}});
  EXPECT_FALSE(cupful::ValidateLevelDocument(crowded, error));
  EXPECT_NE(error.find("63 pieces; at most 48"), std::string::npos) << error;
  Json cupless = base;
  cupless["pieces"].erase(0);
  EXPECT_FALSE(cupful::ValidateLevelDocument(cupless, error));
  EXPECT_NE(error.find("no cup"), std::string::npos) << error;
  // A proof's seed and script are held to their forms.
  Json badProof = base;
  badProof["proof"] = Json{{"seed", -1}};
  EXPECT_FALSE(cupful::ValidateLevelDocument(badProof, error));
  EXPECT_NE(error.find("'seed'"), std::string::npos) << error;
  badProof["proof"] = Json{{"seed", 1}, {"script", Json::array({Json{{"t", 1e9}}})}};
  EXPECT_FALSE(cupful::ValidateLevelDocument(badProof, error));
  EXPECT_NE(error.find("event 1: 't'"), std::string::npos) << error;
}

// The command line: a proven level's file encodes, the code decodes to the same document (as a
// file, too), a changed code and an unproven level are refused with a message.
TEST_F(LevelCodes, EncodeAndDecodeOnTheCommandLine) {
  const fs::path dir = fs::temp_directory_path() / ("cupful-level-code-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Json doc = provenLevel(4);
  doc.erase("$schema");
  std::ofstream(dir / "proven.json") << doc.dump(2);
  Json unproven = doc;
  unproven.erase("proof");
  std::ofstream(dir / "unproven.json") << unproven.dump(2);

  auto r = testing_support::runProgram(CUPFUL_BINARY, {"level", "encode", (dir / "proven.json").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string code = r.output.substr(0, r.output.find('\n'));
  std::ofstream(dir / "code.txt") << code << "\n";

  r = testing_support::runProgram(CUPFUL_BINARY, {"level", "decode", code, "--out", (dir / "back.json").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Json::parse(testing_support::readTextFile(dir / "back.json")), doc);
  r = testing_support::runProgram(CUPFUL_BINARY, {"level", "decode", (dir / "code.txt").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Json::parse(r.output), doc);

  std::string changed = code;
  changed[code.size() / 2] = changed[code.size() / 2] == 'x' ? 'y' : 'x';
  r = testing_support::runProgram(CUPFUL_BINARY, {"level", "decode", changed});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("checksum does not match"), std::string::npos) << r.output;
  r = testing_support::runProgram(CUPFUL_BINARY, {"level", "encode", (dir / "unproven.json").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("has no proof"), std::string::npos) << r.output;
  r = testing_support::runProgram(CUPFUL_BINARY, {"level", "decode"});
  EXPECT_EQ(r.status, 2);
  fs::remove_all(dir);
}

// A shared level played with --level: its proof is played first and only a win marks it
// proven; then the level is won by the proof's script from a fresh data folder.
TEST_F(LevelCodes, ASharedLevelIsReprovedThenPlayed) {
  const fs::path dir = fs::temp_directory_path() / ("cupful-shared-level-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Json doc = provenLevel(1);
  std::string code, error;
  ASSERT_TRUE(cupful::EncodeLevelCode(doc, code, error)) << error;
  std::ofstream(dir / "proof.json") << Json{{"events", doc["proof"]["script"]}}.dump();

  auto r = testing_support::runProgram(
      CUPFUL_BINARY, {"--headless", "--level", code, "--seed", "0", "--script", (dir / "proof.json").string(), "--seconds",
                      "20", "--data-dir", (dir / "fresh").string(), "--report", (dir / "report.json").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Shared level: proven"), std::string::npos) << r.output;
  const Json report = Json::parse(testing_support::readTextFile(dir / "report.json"));
  EXPECT_EQ(report["state"], "Win");
  // A level of the player's own has no reward entry to miss: its win logs no error.
  EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;

  // A proof whose script stops after its first press does not win: the level plays unproven.
  Json weak = doc;
  weak["proof"]["script"] = Json::array({doc["proof"]["script"][0], doc["proof"]["script"][1]});
  ASSERT_TRUE(cupful::EncodeLevelCode(weak, code, error)) << error;
  r = testing_support::runProgram(CUPFUL_BINARY, {"--headless", "--level", code, "--seconds", "1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Shared level: not proven: its proof's script does not win it"), std::string::npos) << r.output;

  for (const std::string& bad : {code.substr(0, code.size() - 2), (dir / "missing.json").string()}) {
    r = testing_support::runProgram(CUPFUL_BINARY, {"--headless", "--level", bad, "--seconds", "1"});
    EXPECT_EQ(r.status, 1) << r.output;
  }
  fs::remove_all(dir);
}

// The level the web test opens by its link: still valid, and its proof still wins it (the
// browser test runs rarely; this catches a change to the game that breaks it at once).
TEST_F(LevelCodes, TheWebTestsSharedLevelIsProven) {
  const Json doc = Json::parse(testing_support::readTextFile(fs::path(CUPFUL_TEST_DIR) / ".." / "web" / "test" / "shared-level.json"));
  std::string code, why;
  ASSERT_TRUE(cupful::EncodeLevelCode(doc, code, why)) << why;
  EXPECT_TRUE(cupful::app::ProofWins(doc, why)) << why;
}

// A code made once, kept as it was: the format (its tables, its sample level, its models) has
// not changed under it, so codes players have shared still open.
TEST_F(LevelCodes, ACodeFromEarlierStillOpens) {
  const std::string kept =
      "AUxFBUafH8atvm7BrRHW-uF8pxBUxCW0QmQ5CSH2UjULp8d6bg9_fuYWcvdoihDZZLB8l0U_BSibQyLpsK9KwvL8FXHlZMyQlbtlzKN271AaNV_"
      "Cyp7PaMUYOP8-1HZ_d5SNm2TEMKQeYw";
  Json doc = Json::parse(testing_support::readTextFile(fs::path(CUPFUL_TEST_DIR) / ".." / "web" / "test" / "shared-level.json"));
  doc.erase("$schema");
  Json back;
  std::string error;
  ASSERT_TRUE(cupful::DecodeLevelCode(kept, back, error)) << error;
  EXPECT_EQ(back, doc);
}
