// The shared reading and writing of files: JSON that nlohmann would throw or recurse on is
// refused with a message, and whole-file writes leave no partial file behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/report.h"
#include "fault_support.h"
#include "platform/data/safe_io.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Gives that many opening brackets and then as many closing ones, so nested(2) is "[[]]": valid
// JSON whose depth equals the argument.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only builds the path and creates nothing. The process id keeps test programs running at the same
// time out of each other's folders.
fs::path testDir(const char* what) {
  return fs::temp_directory_path() / ("cupful-" + std::string(what) + "-" + std::to_string(::getpid()));
}

}  // namespace

TEST(SafeIo, JsonThatWouldThrowOrRecurseIsRefusedWithItsReason) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  // An object counts as a level just like an array: the key "a" around 127 arrays makes 128 levels
  // and passes, while around 128 arrays it makes 129 and is refused.
  const Case cases[] = {
      {nested(engine::kMaxJsonDepth), nullptr},
      {nested(engine::kMaxJsonDepth + 1), "nested deeper than 128 levels"},
      {R"({"a": )" + nested(engine::kMaxJsonDepth - 1) + "}", nullptr},
      {R"({"a": )" + nested(engine::kMaxJsonDepth) + "}", "nested deeper than 128 levels"},
      {nested(300000), "nested deeper than 128 levels"},
      {R"({"x": 1e999})", "number overflow parsing '1e999' at byte"},
      {R"([-1e999])", "number overflow parsing '-1e999'"},
      {R"({"x": 1e308, "big": 18446744073709551616})", nullptr},  // the last one becomes a double
      {R"({"x": 1,})", "syntax error"},
      {"", "syntax error"},
      {"{} {}", "syntax error"},
      {"// no comments here\n{}", "syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // Starts as a number, so the null check below proves that a refusal resets the output and does
    // not merely leave it alone.
    nlohmann::json out = 5;
    std::string error;
    EXPECT_EQ(engine::parseJson(c.text, out, error), c.error == nullptr) << error;
    if (c.error) {
      EXPECT_THAT(error, HasSubstr(c.error));
      EXPECT_TRUE(out.is_null());
    }
  }
  nlohmann::json out;
  std::string error;
  // The last argument permits comments. Without it, the table above expects a text with a comment
  // to be a syntax error.
  EXPECT_TRUE(engine::parseJson("// a comment\n{\"a\": /* inline */ 1}", out, error, true)) << error;
  EXPECT_EQ(out["a"], 1);
}

TEST(SafeIo, AFailedWriteLeavesTheOldFileAndNoPartOfTheNewOne) {
  testing_support::SmallDisk disk(testDir("small-disk-write"), 64);
  if (!disk.mounted()) GTEST_SKIP() << "no full-disk case: " << disk.why();
  const fs::path file = disk.dir() / "shot.png";
  std::string error;
  // Has to succeed first, so that the failing write has an old file to preserve.
  ASSERT_TRUE(engine::writeFileAtomically(file, "old picture", error)) << error;

  EXPECT_FALSE(engine::writeFileAtomically(file, std::string(200 * 1024, 'p'), error));
  EXPECT_THAT(error, HasSubstr("cannot write '" + file.string() + "': No space left on device"));
  EXPECT_EQ(readAll(file), "old picture");
  std::vector<fs::path> left;
  // Listing the whole folder catches a leftover under whatever name it was written, not just a
  // damaged shot.png.
  for (auto& e : fs::directory_iterator(disk.dir())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"shot.png"});

  // With the disk filled, even one byte has no room. A new name has no old file to fall back on,
  // so nothing at all may remain under it.
  disk.fill();
  EXPECT_FALSE(engine::writeFileAtomically(disk.dir() / "new.png", "x", error));
  EXPECT_FALSE(fs::exists(disk.dir() / "new.png"));
}

TEST(SafeIo, OnlyRegularFilesAreReplaced) {
  std::string error;
  // Writing to this device reports a full disk, so the expected message shows that the refusal
  // comes from the file's type and not from a failed write.
  EXPECT_FALSE(engine::writeFileAtomically("/dev/full", "x", error));
  EXPECT_THAT(error, HasSubstr("it is not a regular file"));
  const fs::path dir = testDir("write-over-folder");
  fs::create_directories(dir / "inside");
  EXPECT_FALSE(engine::writeFileAtomically(dir / "inside", "x", error));
  EXPECT_TRUE(fs::is_directory(dir / "inside"));
  fs::remove_all(dir);
}

TEST(SafeIo, TheRunReportCarriesTextThatIsNotUtf8AsReplacementCharacters) {
  engine::Engine eng;
  engine::Log::setEcho(false);
  engine::Log::clear();
  // \xff never occurs in UTF-8. \xc3 opens a two-byte sequence, but "(" cannot continue it, so
  // only \xc3 is replaced and the bracket survives.
  engine::Log::error("bad byte \xff in a quoted name \xc3(");
  const fs::path dir = testDir("report-utf8");
  fs::create_directories(dir);
  std::string error;
  ASSERT_TRUE(cupful::app::writeReport(eng, (dir / "r.json").string(), error)) << error;
  engine::Log::setEcho(true);
  // This parser throws on invalid UTF-8, so getting past it already shows that the report's bytes
  // are well formed.
  nlohmann::json report = nlohmann::json::parse(readAll(dir / "r.json"));
  EXPECT_EQ(report["log"].back()["text"], "bad byte \xef\xbf\xbd in a quoted name \xef\xbf\xbd(");
  fs::remove_all(dir);
}
