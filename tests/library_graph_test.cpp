// The game libraries' declared dependencies (src/CMakeLists.txt) against the includes of their
// files. A missing dependency already fails to compile (each library sees only the headers of
// the libraries it links); this catches the other direction: a library that still declares one
// it no longer uses, or one declared PUBLIC that only its sources include (or the reverse).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSrc = fs::path(CUPFUL_TEST_DIR).parent_path() / "src";

struct Declared {
  std::set<std::string> publicDeps, privateDeps;
};

// cupful_game_library(NAME [NO_COMPONENTS] [PUBLIC a b] [PRIVATE c d]) lines of src/CMakeLists.txt.
std::map<std::string, Declared> declaredLibraries() {
  const std::string text = testing_support::readTextFile(kSrc / "CMakeLists.txt");
  std::map<std::string, Declared> out;
  const std::regex line(R"(^cupful_game_library\(([^)]*)\))", std::regex::multiline);
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    std::istringstream words((*it)[1].str());
    std::string name, word;
    words >> name;
    Declared& d = out[name];
    std::set<std::string>* into = nullptr;
    while (words >> word) {
      if (word == "PUBLIC") into = &d.publicDeps;
      else if (word == "PRIVATE") into = &d.privateDeps;
      else if (word != "NO_COMPONENTS" && into) into->insert(word);
    }
  }
  return out;
}

// Other game libraries that the headers (or all files) of `dir` include.
std::set<std::string> includedLibraries(const std::string& dir, bool headersOnly,
                                        const std::map<std::string, Declared>& libs) {
  std::set<std::string> out;
  const std::regex include(R"(#include\s+"([a-z_]+)/)");
  for (const auto& entry : fs::recursive_directory_iterator(kSrc / dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && (headersOnly || ext != ".cpp")) continue;
    const std::string text = testing_support::readTextFile(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
      const std::string lib = (*it)[1].str();
      if (lib != dir && libs.count(lib)) out.insert(lib);
    }
  }
  return out;
}

}  // namespace

TEST(LibraryGraph, EachGameLibraryDeclaresExactlyTheLibrariesItIncludes) {
  const auto libs = declaredLibraries();
  ASSERT_GE(libs.size(), 2u) << "no cupful_game_library() lines found in " << (kSrc / "CMakeLists.txt");
  for (const auto& [name, d] : libs) {
    std::set<std::string> all = d.publicDeps;
    all.insert(d.privateDeps.begin(), d.privateDeps.end());
    EXPECT_EQ(all, includedLibraries(name, false, libs)) << name << ": PUBLIC and PRIVATE together";
    EXPECT_EQ(d.publicDeps, includedLibraries(name, true, libs)) << name << ": PUBLIC (what its headers include)";
  }
}
