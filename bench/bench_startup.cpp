// Start-up: the game's own work from nothing to the main menu's first headless frame, in this
// process; and whole runs of the program beside it (`cupful --headless --frames 1`), against
// the floor of a run that only loads the program and its libraries (`cupful --help`), and the same
// whole runs of another build of the program when one is named (a baseline in the same run).

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_engine.h"
#include "platform/log/log.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// An engine made as the program makes it (preference store in memory), the main menu loaded
// and its first frame run, then the engine ended.
void BM_StartUpInProcess(benchmark::State& state) {
  engine::Log::setEcho(false);
  for (auto _ : state) {
    auto eng = bench::makeGameEngine();
    std::string error;
    if (!eng || !eng->loadSceneNow("MainMenu", &error)) return state.SkipWithError("could not load the main menu");
    eng->frame(false);
    eng->shutdown();
    engine::Log::clear();
  }
}
BENCHMARK(BM_StartUpInProcess)->Unit(benchmark::kMillisecond);

// The program beside this benchmark's own binary.
fs::path program() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return self.parent_path() / "cupful";
}

// A build of the program to compare with, named by CUPFUL_BENCH_BASELINE_PROGRAM (say, main's
// binary built in another folder): BM_StartUpBaselineProcess times it in the same run, so a
// change is measured against the binary before it under the same load.
fs::path baselineProgram() {
  const char* path = std::getenv("CUPFUL_BENCH_BASELINE_PROGRAM");
  return path ? fs::path(path) : fs::path();
}

// Runs `path` with `args` and waits for it; false when it could not run or failed.
bool runProgram(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  const std::string path = program.string();
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whole runs: range 0 is the floor (`--help`: the loader, the libraries and the static
// initialisers, no engine), 1 the first headless frame of the main menu with a data folder
// that exists from the first run on (in /dev/shm when there is one, so that the disk's
// syncs stay out of it).
void startUpProcess(benchmark::State& state, const fs::path& program) {
  const fs::path shm = "/dev/shm";
  std::error_code ec;
  const fs::path data = (fs::is_directory(shm, ec) ? shm : fs::temp_directory_path()) /
                        ("cupful-bench-startup-" + std::to_string(::getpid()));
  const std::vector<std::string> args =
      state.range(0) == 0 ? std::vector<std::string>{"--help"}
                          : std::vector<std::string>{"--headless", "--frames", "1", "--data-dir", data.string()};
  if (program.empty()) return state.SkipWithError("no baseline: set CUPFUL_BENCH_BASELINE_PROGRAM");
  if (!runProgram(program, args)) return state.SkipWithError(("could not run " + program.string()).c_str());
  for (auto _ : state)
    if (!runProgram(program, args)) return state.SkipWithError("a run failed");
  fs::remove_all(data, ec);
}

void BM_StartUpProcess(benchmark::State& state) { startUpProcess(state, program()); }
BENCHMARK(BM_StartUpProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpBaselineProcess(benchmark::State& state) { startUpProcess(state, baselineProgram()); }
BENCHMARK(BM_StartUpBaselineProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
