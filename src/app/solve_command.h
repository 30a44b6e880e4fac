#pragma once
/// @file
/// `cupful solve`: searches for presses that win a level and writes them as a script file.
///
///   cupful solve --scene NAME [--seed S] [--budget SECONDS] [--out FILE] [--assets DIR]
///                [--difficulty ATTEMPTS [--player looking | --player tricks [--trick NAME]
///                                        | --player blind [--plan SCRIPT]]]
///
/// The level is played from a fresh data folder with a 1/60 s frame and the global random stream
/// seeded with S (default 1), as `cupful --headless --seed S --script FILE` plays it. Progress
/// goes to standard error about once a second; the script goes to FILE (standard output
/// without --out). The budget is wall-clock seconds (default 60). --difficulty measures the level
/// instead: with the looking player (the default), or by replaying a plan with noise (--player
/// blind; --plan names the plan, else the search's win is replayed), or with the blind tricks
/// (--player tricks; --trick NAME plays one alone).

#include <string>
#include <vector>

namespace cupful::app {

/// Whether `args` (without the program name) ask for the solver.
bool isSolveCommand(const std::vector<std::string>& args);

/// Runs it; returns the exit status: 0 a win was found and written, 1 none within the budget or
/// a scene that can't be played or a file that can't be written, 2 bad arguments. Every
/// failure has a one-line message on standard error.
int runSolve(const std::vector<std::string>& args);

}  // namespace cupful::app
