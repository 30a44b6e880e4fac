#pragma once
// Runs the real cupful program and captures what it prints.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct ProgramResult {
  int status = -1;     // exit status
  std::string output;  // standard output and standard error
};

// `env` ("NAME=value …") comes after the default drivers, so it may override them.
inline ProgramResult runCupful(const std::string& args, const std::string& env = "") {
  ProgramResult r;
  std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + env + " " + CUPFUL_BINARY + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace testing_support
