// The shared reading and writing of files: JSON that nlohmann would throw or recurse on is
// refused with a message, and whole-file writes leave no partial file behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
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

// The innermost pair stays empty, so depth 2 gives "[[]]": exactly `depth` levels in twice as many
// characters.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with expected text fails rather than throws.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps test programs that run at the same time out of each other's folders. This
// only builds the path; a test that needs the folder makes it.
fs::path testDir(const char* what) {
  return fs::temp_directory_path() / ("cupful-" + std::string(what) + "-" + std::to_string(::getpid()));
}

}  // namespace

TEST(SafeIo, JsonThatWouldThrowOrRecurseIsRefusedWithItsReason) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  // An object counts as a level just as an array does, so one object around kMaxJsonDepth - 1
  // arrays is still accepted and one more array is not. The messages spell out 128, so they must
  // change with the constant. 1e999 is past the largest double (about 1.8e308) while 1e308 fits,
  // and 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds.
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
    // Starting from 5 rather than null lets the is_null check below show that a refusal resets the
    // output.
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
  // The last argument allows comments; without it the table above expects a commented text to be
  // refused.
  EXPECT_TRUE(engine::parseJson("// a comment\n{\"a\": /* inline */ 1}", out, error, true)) << error;
  EXPECT_EQ(out["a"], 1);
}

namespace {

// Equal in value and in kind: nlohmann's == takes 1, 1u and 1.0 as equal, and -0.0 as 0.0.
bool sameJson(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case nlohmann::json::value_t::object: {
      if (a.size() != b.size()) return false;
      // Both objects are walked in step, which works because nlohmann::json keeps members sorted
      // by key, whatever their order in the text. The size check above keeps `j` from running past
      // its end.
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i.key() != j.key() || !sameJson(*i, *j)) return false;
      return true;
    }
    case nlohmann::json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!sameJson(a[i], b[i])) return false;
      return true;
    }
    case nlohmann::json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      // Comparing the bytes tells -0.0 from 0.0 and also catches a number that was rounded to the
      // neighbouring double.
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
  }
}

// The quick reader either leaves `text` to nlohmann's parser or reads what that parser reads;
// it never takes a text that parser refuses. Returns whether the quick reader took it.
bool quickReadsAsNlohmann(const std::string& text, bool comments) {
  // With exceptions turned off, a text that nlohmann refuses comes back as a discarded value.
  // `slow` is the reference that the quick reader is held to.
  nlohmann::json quick, slow = nlohmann::json::parse(text, nullptr, false, comments);
  const bool took = engine::readJsonQuickly(text, quick, comments);
  if (slow.is_discarded()) {
    EXPECT_FALSE(took) << "took a text nlohmann refuses: " << text.substr(0, 80);
  } else if (took) {
    EXPECT_TRUE(sameJson(quick, slow)) << text.substr(0, 80) << "\n quick: " << quick.dump() << "\n nlohmann: " << slow.dump();
  } else {
    // A reader that gives up halfway must not leave a half-built value behind.
    EXPECT_TRUE(quick.is_null());
  }
  return took;
}

}  // namespace

TEST(SafeIo, TheQuickJsonReaderReadsWhatNlohmannReadsOrLeavesItToIt) {
  // The length is passed because a string built from the pointer alone would stop at the NUL. Both
  // texts are 11 bytes long, counting it.
  const std::string nul("[1]// x\0{}\n", 11), nulBlock("/* \0 */ [1]", 11);
  // No expected result is listed, since nlohmann's own answer decides. The cases crowd the edges:
  // the ends of the signed and unsigned 64-bit ranges and the first values past them, doubles near
  // zero, lone surrogates, and UTF-8 that is overlong, encodes a surrogate or lies above U+10FFFF.
  const std::string cases[] = {
      "0", "-0", "-0.0", "1.5e-320", "4.9e-324", "1e-400", "2.2250738585072011e-308", "0.1", "1E5", "1e+5", "-1.25e-3",
      "123456789012345678", "-123456789012345678", "9223372036854775807", "-9223372036854775808",
      "18446744073709551615", "18446744073709551616", "1e400", "01", "-", "1.", ".5", "1e", "+1", "[1true]",
      R"({"a": 1, "a": [2], "b": {"a": null}})", R"({"": "", "x": [[], {}, [[]]]})", R"([true, false, null])",
      R"("tab\tquote\"slash\/back\\\b\f\n\r")", R"("\u00e9\u221e\u2713\uD83D\uDE00\u0000")", R"("\uDE00")", R"("\uD83D")",
      R"("\uD83Dx")", R"("\u12")", R"("\x")", "\"\xc3\xa9 \xe2\x88\x9e \xf0\x9f\x98\x80\"", "\"\xc3\x28\"", "\"\xe0\x80\xaf\"",
      "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xc0\xaf\"", "\"\x7f\"", "\"a\nb\"", "\"open",
      "\xEF\xBB\xBF{}", "  {\"a\" : 1 }  ", "{\"a\" 1}", "{\"a\":1,}", "[1,]", "[1 2]", "{} {}", "", "  ", "nul", "truex",
      "// c\n{\"a\": /* in */ 1} // end", "/* a */ /* b */ [1] /**/", "[1] /* open", "[1] / 2", "[1]/", "//\r[2]", nul, nulBlock,
  };
  for (const std::string& text : cases)
    for (const bool comments : {false, true}) {
      SCOPED_TRACE(text + (comments ? " (comments allowed)" : ""));
      // The result is dropped because leaving a text to nlohmann is allowed here; only a
      // disagreement fails.
      quickReadsAsNlohmann(text, comments);
    }
  // Nesting past the limit is left to the parser that says so.
  nlohmann::json out;
  EXPECT_TRUE(engine::readJsonQuickly(nested(engine::kMaxJsonDepth), out));
  EXPECT_FALSE(engine::readJsonQuickly(nested(engine::kMaxJsonDepth + 1), out));
}

// Every shipped JSON file takes the quick path and reads as nlohmann reads it; so do the
// files broken one byte at a time (replaced, dropped, or cut there), or are left to nlohmann.
TEST(SafeIo, ShippedJsonAndItsBrokenCopiesReadAsNlohmannReadsThem) {
  const fs::path assets = fs::path(CUPFUL_TEST_DIR).parent_path() / "assets";
  const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '/', '*', '0', '-', '.', 'e', ' ', '\0', '\n', '\x80', '\xe2', 'x'};
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 32 bits, so the fixed seed gives the same numbers on each run.
  // Which file gets which of them still depends on the order in which the folder is listed.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  size_t files = 0, broken = 0, brokenTaken = 0;
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".json") continue;
    const std::string text = readAll(entry.path());
    SCOPED_TRACE(entry.path().string());
    EXPECT_TRUE(quickReadsAsNlohmann(text, true)) << "left to nlohmann's parser";
    ++files;
    // An empty text has no byte to break, and the modulo below would divide by zero.
    for (int k = 0; k < 40 && !text.empty(); ++k) {
      std::string copy = text;
      const size_t at = next() % copy.size();
      switch (next() % 3) {
        case 0: copy[at] = replacements[next() % sizeof replacements]; break;
        case 1: copy.erase(at, 1); break;
        // This keeps the first `at` bytes, so 0 leaves an empty text.
        default: copy.resize(at); break;
      }
      brokenTaken += quickReadsAsNlohmann(copy, true);
      ++broken;
    }
  }
  // Without this, a wrong assets path that holds few JSON files would let the test pass having
  // compared almost nothing.
  EXPECT_GT(files, 50u);
  // Some broken copies are still JSON (a changed digit or letter in a string).
  EXPECT_GT(brokenTaken, 0u);
  EXPECT_LT(brokenTaken, broken);
}

TEST(SafeIo, AFailedWriteLeavesTheOldFileAndNoPartOfTheNewOne) {
  testing_support::SmallDisk disk(testDir("small-disk-write"), 64);
  if (!disk.mounted()) GTEST_SKIP() << "no full-disk case: " << disk.why();
  const fs::path file = disk.dir() / "shot.png";
  std::string error;
  // The old file has to be there first, so that the failing write has something to preserve.
  ASSERT_TRUE(engine::writeFileAtomically(file, "old picture", error)) << error;

  EXPECT_FALSE(engine::writeFileAtomically(file, std::string(200 * 1024, 'p'), error));
  EXPECT_THAT(error, HasSubstr("cannot write '" + file.string() + "': No space left on device"));
  EXPECT_EQ(readAll(file), "old picture");
  std::vector<fs::path> left;
  // Listing the whole folder finds a leftover temporary file whatever its name.
  for (auto& e : fs::directory_iterator(disk.dir())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"shot.png"});

  // With the disk filled, even one byte for a new name has to fail, and here there is no old file
  // to fall back on.
  disk.fill();
  EXPECT_FALSE(engine::writeFileAtomically(disk.dir() / "new.png", "x", error));
  EXPECT_FALSE(fs::exists(disk.dir() / "new.png"));
}

TEST(SafeIo, OnlyRegularFilesAreReplaced) {
  std::string error;
  // On Linux /dev/full is a device whose writes fail for lack of space. Expecting the other
  // message shows that the target's kind is what gets it refused.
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
  // 0xff never occurs in UTF-8, and 0xc3 starts a two-byte character that "(" cannot finish. Each
  // bad byte should become one replacement character and the "(" should survive.
  engine::Log::error("bad byte \xff in a quoted name \xc3(");
  const fs::path dir = testDir("report-utf8");
  fs::create_directories(dir);
  std::string error;
  ASSERT_TRUE(cupful::app::writeReport(eng, (dir / "r.json").string(), error)) << error;
  engine::Log::setEcho(true);
  // This parse throws on invalid UTF-8, so a report holding the raw bytes would already fail here.
  nlohmann::json report = nlohmann::json::parse(readAll(dir / "r.json"));
  // EF BF BD is U+FFFD in UTF-8. back() takes the last log entry, so nothing else may be logged
  // between the error above and the report.
  EXPECT_EQ(report["log"].back()["text"], "bad byte \xef\xbf\xbd in a quoted name \xef\xbf\xbd(");
  fs::remove_all(dir);
}
