/*
 * Checks how command-line words become options, and which are refused. parseOptions hands back a
 * result that tests false on failure and puts the reason in err. Accepted lines are checked field
 * by field, refused ones by a part of their message.
 */
#include <gtest/gtest.h>

#include "app/options.h"

using cupful::app::parseOptions;

TEST(Options, ParsesHeadlessRun) {
  std::string err;
  auto o = parseOptions({"--headless", "--scene", "Level1", "--frames", "120", "--dt", "0.02", "--seed", "7",
                         "--report", "r.json", "--data-dir", "d"},
                        err);
  // Stops the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(o) << err;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->scene, "Level1");
  EXPECT_EQ(*o->frames, 120);
  EXPECT_DOUBLE_EQ(*o->dt, 0.02);
  EXPECT_EQ(*o->seed, 7u);
  EXPECT_EQ(o->report, "r.json");
  EXPECT_EQ(o->dataDir, "d");
}

TEST(Options, RefusesBadFlagsWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* messagePart;
  };
  // The --dt and --seed rows carry a valid --headless --frames 5, so the missing-frames error
  // cannot stand in for the one expected. A following flag is not taken as a value: "--scene
  // --headless" lacks one, while "--frames -3" is reported as a bad number.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--headless", "--frames", "ten"}, "--frames needs a whole number"},
      {{"--headless", "--frames", "-3"}, "--frames needs a whole number"},
      {{"--headless", "--frames", "5", "--dt", "0"}, "--dt needs a frame time"},
      {{"--headless", "--frames", "5", "--dt", "nan"}, "--dt needs a frame time"},
      {{"--headless", "--frames", "5", "--seed", "-1"}, "--seed needs a whole number"},
      {{"--scene"}, "--scene needs a value"},
      {{"--scene", "--headless"}, "--scene needs a value"},
      {{"--scene", "../x"}, "--scene needs a plain scene name"},
      {{"--scene", ""}, "--scene needs a value, not an empty text"},
      {{"--script", ""}, "--script needs a value, not an empty text"},
      {{"--screenshot", ""}, "--screenshot needs a value, not an empty text"},
      {{"--report", ""}, "--report needs a value, not an empty text"},
      {{"--data-dir", ""}, "--data-dir needs a value, not an empty text"},
      {{"--assets", ""}, "--assets needs a value, not an empty text"},
      {{"--headless"}, "--headless needs --frames"},
      {{"--headless", "--frames", "1", "--seconds", "1"}, "not both"},
      {{"--components", "html"}, "--components takes text, markdown, schema or json"},
  };
  for (const Case& c : cases) {
    std::string err;
    // Naming the case by its first word means each row needs at least one argument.
    EXPECT_FALSE(parseOptions(c.args, err)) << c.args[0];
    EXPECT_NE(err.find(c.messagePart), std::string::npos) << "got: " << err;
  }
}

TEST(Options, ComponentsTakesAnOptionalFormat) {
  // In the last case --headless is not swallowed as the format, which stays "text". It is also
  // accepted without --frames, though --headless alone is refused above.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--components"}, "text"}, {{"--components", "schema"}, "schema"}, {{"--components", "--headless"}, "text"}};
  for (const auto& [args, format] : cases) {
    std::string err;
    auto o = parseOptions(args, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->components, format);
  }
}
