// cupful: the game in a window, or headless for tests, bots and screenshots.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/author.h"
#include "app/level_code_command.h"
#include "app/level_prove.h"
#include "app/options.h"
#include "app/run.h"
#include "app/solve_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (cupful::app::isAuthorCommand(args)) return cupful::app::runAuthor(args);
  if (cupful::app::isSolveCommand(args)) return cupful::app::runSolve(args);
  if (cupful::app::isLevelCodeCommand(args)) return cupful::app::runLevelCode(args);
  if (args.size() >= 2 && args[0] == "level" && args[1] == "prove") return cupful::app::runLevelProve(args);
  std::string error;
  auto options = cupful::app::parseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "cupful: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(cupful::app::usageText().c_str(), stdout);
    return 0;
  }
  if (!options->components.empty()) {
    std::fputs(cupful::app::componentDocument(options->components).c_str(), stdout);
    return 0;
  }
  const int status = cupful::app::run(*options);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__EMSCRIPTEN__)
  // The run has closed everything that writes a file (the stores, the analytics log, the
  // report); what is left, the component registry and other process-wide tables, is only
  // memory, which the end of the process gives back at once. The sanitizer builds end as usual,
  // so the leak checker runs; in the browser the page's frames go on after main returns.
  std::fflush(nullptr);
  std::_Exit(status);
#endif
  return status;
}
