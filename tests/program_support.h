#pragma once
// Runs the real cupful program and captures what it prints; a scratch folder for a test's runs.
//
// The program is started from an argument vector (posix_spawn), never through a shell, so a
// path with spaces or quotes in it is one argument as it stands.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace testing_support {

struct ProgramResult {
  int status = -1;     // exit status; -1 if the program could not start or did not exit
  std::string output;  // standard output and standard error
};

// Runs `program` with `args`. The environment is this process's with the headless drivers set;
// `env` ("NAME=value") comes last, so it may override them.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}) {
  ProgramResult r;
  std::map<std::string, std::string> vars;
  auto set = [&](const std::string& entry) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  };
  for (char** e = environ; *e; ++e) set(*e);
  set("SDL_VIDEODRIVER=offscreen");
  set("SDL_AUDIODRIVER=dummy");
  for (const std::string& e : env) set(e);
  std::vector<std::string> envText;
  for (const auto& [k, v] : vars) envText.push_back(k + "=" + v);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) {
    r.output = std::string("pipe: ") + std::strerror(errno);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    r.output = "cannot start " + program + ": " + std::strerror(spawned);
    return r;
  }
  std::array<char, 4096> buf;
  for (ssize_t n; (n = read(out[0], buf.data(), buf.size())) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    r.output.append(buf.data(), static_cast<size_t>(n));
  }
  close(out[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline ProgramResult runCupful(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return runProgram(CUPFUL_BINARY, args, env);
}

// How many levels the shipped game has (its LevelsData): level 1 to this one, the last.
inline int shippedLevelCount() {
  std::ifstream in(std::filesystem::path(CUPFUL_ASSET_DIR) / "data" / "LevelsData.json");
  const nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
  return data.is_object() ? data.value("levelsNumber", 0) : 0;
}

// One headless run: how the program ended, and its report (null if it wrote none).
struct PlayRun {
  ProgramResult program;
  nlohmann::ordered_json report;
};

// A scratch folder for one test's runs, removed with it. Its data folder is kept across runs, as
// a player's is across sessions.
class ProgramRuns {
 public:
  explicit ProgramRuns(const std::string& tag)
      : dir_(std::filesystem::temp_directory_path() / ("cupful-" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ProgramRuns() { std::filesystem::remove_all(dir_); }
  ProgramRuns(const ProgramRuns&) = delete;
  ProgramRuns& operator=(const ProgramRuns&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path data() const { return dir_ / "data"; }

  // Plays with `command` (a program and its first arguments, as "node cupful.js" for the web
  // build) instead of the native program.
  void playWith(std::vector<std::string> command) { command_ = std::move(command); }

  // Runs `--headless` with `args`, this folder's data folder and a report; `events`, if given,
  // are written as the run's script.
  PlayRun play(std::vector<std::string> args, const nlohmann::ordered_json& events = nullptr,
               const std::vector<std::string>& env = {}) {
    const std::filesystem::path report = dir_ / "report.json";
    std::filesystem::remove(report);
    if (!events.is_null()) {
      const std::filesystem::path script = dir_ / "script.json";
      std::ofstream(script) << nlohmann::ordered_json{{"events", events}}.dump();
      args.insert(args.end(), {"--script", script.string()});
    }
    args.insert(args.begin(), "--headless");
    args.insert(args.end(), {"--data-dir", data().string(), "--report", report.string()});
    PlayRun run;
    if (command_.empty()) {
      run.program = runCupful(args, env);
    } else {
      args.insert(args.begin(), command_.begin() + 1, command_.end());
      run.program = runProgram(command_.front(), args, env);
    }
    std::ifstream in(report);
    if (in) run.report = nlohmann::ordered_json::parse(in, nullptr, false);
    return run;
  }

 private:
  std::filesystem::path dir_;
  std::vector<std::string> command_;
};

}  // namespace testing_support
