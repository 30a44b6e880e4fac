/*
 * Runs the real program as a child process and judges it by its exit status, its printed text and
 * the files it leaves. Each test writes small scenes into its own scratch assets folder, builds an
 * argument list pointing there and runs the program to its end. Scenes must be written before the
 * run that loads them, and the fixture deletes the whole folder afterwards. Covered are a normal
 * headless run, refused arguments and files, and the headless run used when no window can be
 * opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "program_support.h"

namespace fs = std::filesystem;
using testing_support::runCupful;

namespace {
struct ProgramTest : ::testing::Test {
  // The process id and test name keep this folder apart from those of other tests, also when
  // several test processes run at once.
  fs::path dir = fs::temp_directory_path() / ("cupful-program-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Only the assets side is made here; the data folder is left for the program to create.
  ProgramTest() { fs::create_directories(dir / "assets" / "scenes"); }
  ~ProgramTest() override { fs::remove_all(dir); }
  void scene(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // run reads it.
    std::ofstream(dir / "assets" / "scenes" / (name + ".json")) << text;
  }
  // The flags of a short headless run on this test's folders, then `more`.
  std::vector<std::string> common(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"--headless", "--frames", "5", "--assets", (dir / "assets").string(),
                                     "--data-dir", (dir / "data").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};
}  // namespace

TEST_F(ProgramTest, HeadlessRunWritesItsReport) {
  scene("Tiny", R"({"objects": [{"id": "a"}]})");
  auto r = runCupful(common({"--scene", "Tiny", "--dt", "0.02", "--report", (dir / "r.json").string()}));
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json rep = nlohmann::json::parse(std::ifstream(dir / "r.json"));
  EXPECT_EQ(rep["scene"], "Tiny");
  EXPECT_EQ(rep["frames"], 5);
  // 5 frames of 0.02 s each give 0.1 s; the tolerance absorbs rounding in the sum.
  EXPECT_NEAR(rep["gameTime"].get<double>(), 0.1, 1e-9);
  EXPECT_EQ(rep["money"], 0);
  EXPECT_TRUE(rep["state"].is_null());
  EXPECT_EQ(rep["scenes"], nlohmann::json::array({"Tiny"}));
  EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite"));
}

TEST_F(ProgramTest, BadArgumentsAndBadFilesExitWithAMessage) {
  scene("Broken", R"({"objects": [{"id": "a", "components": [{"type": "NoSuchThing"}]}]})");
  scene("Tiny", R"({"objects": [{"id": "a"}]})");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Mistakes in the command line end with 2, a scene or output file that cannot be used with 1. So
  // '../x' is refused as a name (2), while 'Absent' is a proper name without a file (1).
  const Case cases[] = {
      {{"--nope"}, 2, "unknown option '--nope'"},
      {{"--headless", "--frames", "x"}, 2, "--frames needs a whole number"},
      {common({"--scene", "Broken"}), 1, "Broken.json: object 'a', component 'NoSuchThing': unknown component type"},
      {common({"--scene", "Absent"}), 1, "scene 'Absent' does not exist"},
      {common({"--scene", "../x"}), 2, "--scene needs a plain scene name"},
      {common({"--data-dir", ""}), 2, "--data-dir needs a value, not an empty text"},
      {common({"--scene", "Tiny", "--screenshot", "/dev/full"}), 1, "cannot write '/dev/full': it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = runCupful(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  auto help = runCupful({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* flag : {"--headless", "--scene", "--frames", "--seconds", "--dt", "--seed", "--script", "--screenshot",
                           "--report", "--data-dir", "--assets"})
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
}

// A session with no display at all: the program's own line comes first, before any driver's
// library has had a chance to complain (the Wayland client does when it is tried for nothing).
TEST_F(ProgramTest, WithNoDisplayTheFirstLineIsTheProgramsOwn) {
  scene("Tiny", R"({"objects": [{"id": "a"}]})");
  // Empty is as good as unset, for SDL's own variable too.
  auto r = runCupful({"--scene", "Tiny", "--frames", "2", "--assets", (dir / "assets").string(), "--data-dir",
                      (dir / "data").string()},
                     {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="});
  ASSERT_EQ(r.status, 0) << r.output;
  // A backward search from position 0 can match only at the very start, so a single earlier line
  // of output fails this.
  EXPECT_EQ(r.output.rfind("cupful: no window could be opened (no display (neither DISPLAY nor WAYLAND_DISPLAY is set))", 0), 0u)
      << r.output;
}

TEST_F(ProgramTest, WithoutADisplayAWindowRunFallsBackToAHeadlessOneOfTheLengthAskedFor) {
  scene("Tiny", R"({"objects": [{"id": "a"}]})");
  struct Case {
    std::vector<std::string> args;
    const char* says;
    int frames;
  };
  // With no length given the fallback runs 180 frames; 0.1 s in steps of 0.025 s makes 4.
  const Case cases[] = {
      {{}, "for 180 frames", 180},
      {{"--frames", "4"}, "for 4 frames", 4},
      {{"--seconds", "0.1", "--dt", "0.025"}, "for 0.1 seconds", 4},
  };
  for (const Case& c : cases) {
    // Clears the last case's screenshot, so the check below sees only one made by this run.
    fs::remove_all(dir / "data");
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"--scene", "Tiny", "--assets", (dir / "assets").string(), "--data-dir",
                                     (dir / "data").string(), "--report", (dir / "r.json").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Passed as extra environment, this replaces the offscreen driver that runProgram sets by
    // default, so that opening a window fails.
    auto r = runCupful(args, {"SDL_VIDEODRIVER=no_such_driver"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no window could be opened"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir / "data" / "screenshots" / "Tiny.png"));
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(dir / "r.json"))["frames"], c.frames);
  }
}
