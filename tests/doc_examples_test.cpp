// The scene-file examples of docs/scene-format.md are the files under docs/examples: each one
// appears in the document word for word and loads against the shipped templates without a
// message, so the documentation cannot drift from what the loader accepts.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/run.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readTextFile;

TEST(DocExamples, EveryExampleIsInTheGuideAndLoads) {
  cupful::app::registerAllComponents();
  const fs::path docs = fs::path(CUPFUL_TEST_DIR) / ".." / "docs";
  const std::string guide = readTextFile(docs / "scene-format.md");
  engine::SceneFileSource source{fs::path(CUPFUL_ASSET_DIR)};
  int examples = 0;
  for (const auto& e : fs::directory_iterator(docs / "examples")) {
    if (e.path().extension() != ".json") continue;
    ++examples;
    SCOPED_TRACE(e.path().filename().string());
    const std::string text = readTextFile(e.path());
    EXPECT_NE(guide.find("```json\n" + text + "```"), std::string::npos)
        << "docs/scene-format.md no longer shows this example as it is in docs/examples";
    engine::Log::clear();
    engine::StagedObjects staged;
    std::string error;
    EXPECT_TRUE(source.buildFromText(text, e.path().string(), staged, error)) << error;
    for (const auto& l : engine::Log::lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;
  }
  EXPECT_GE(examples, 2);
}
