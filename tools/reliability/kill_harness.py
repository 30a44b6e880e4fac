#!/usr/bin/env python3
"""Kills the real program with SIGKILL at random moments of a scripted play-through and checks
the preference file after each kill: SQLite's integrity check passes, the file is still taken
as the game's own (nothing is moved aside on the next start), and it holds exactly the state
of the last commit that returned before the kill, or of the one after it (the kill may land
between a commit and its trace line). Commits are known from the store's trace
(CUPFUL_STORE_TRACE: one JSON line of the whole state after each commit).

    tools/reliability/kill_harness.py build/cupful            # 40 kills (what scripts/test runs)
    tools/reliability/kill_harness.py build/cupful --kills 800 --seed 7

Half the kills hit a run on an empty data folder (the store is being created), half a run on
the folder a finished earlier run left behind.
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tests", "levels", "walkthrough.json")
FRAMES = "2300"


def run_args(binary, data_dir):
    return [binary, "--headless", "--scene", "Level1", "--frames", FRAMES, "--seed", "1",
            "--script", SCRIPT, "--data-dir", data_dir]


def env(trace):
    e = dict(os.environ)
    e.update({"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "CUPFUL_STORE_TRACE": trace})
    return e


def play(binary, data_dir, trace):
    started = time.monotonic()
    r = subprocess.run(run_args(binary, data_dir), env=env(trace), stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    if r.returncode != 0:
        sys.exit(f"kill harness: a full run failed ({r.returncode}):\n{r.stderr[-2000:]}")
    return time.monotonic() - started


def read_trace(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.endswith("\n")]


def read_store(data_dir):
    """(integrity check result, prefs as a dict); opening replays the -wal as the game would."""
    db = sqlite3.connect(os.path.join(data_dir, "prefs.sqlite"))
    try:
        check = db.execute("PRAGMA integrity_check").fetchone()[0]
        tables = db.execute("SELECT count(*) FROM sqlite_schema").fetchone()[0]
        # Killed before the schema was committed: an empty file, which the game takes as new.
        prefs = dict(db.execute("SELECT key, value FROM prefs").fetchall()) if tables else {}
    finally:
        db.close()
    return check, prefs


def check_kill(data_dir, start, trace, reference, what):
    """Problems with the store a killed run left: `trace` is what the killed run committed,
    `reference` what a whole run from the same start commits."""
    if not os.path.exists(os.path.join(data_dir, "prefs.sqlite")):
        return [] if not start else [f"{what}: the preference file is gone"]
    check, prefs = read_store(data_dir)
    problems = [] if check == "ok" else [f"{what}: integrity check says {check!r}"]
    allowed = [trace[-1] if trace else start]
    if len(trace) < len(reference):
        allowed.append(reference[len(trace)])
    if prefs not in allowed:
        lost = {k: v for k, v in allowed[0].items() if prefs.get(k) != v}
        problems.append(f"{what}: after {len(trace)} commits the file holds {prefs}; differs from the last commit in {lost}")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--kills", type=int, default=40)
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    binary = os.path.abspath(a.binary)

    work = tempfile.mkdtemp(prefix="cupful-kill-")
    try:
        empty = os.path.join(work, "empty")
        once = os.path.join(work, "once")
        twice = os.path.join(work, "twice")
        os.makedirs(empty)
        play(binary, once, os.path.join(work, "once.trace"))
        shutil.copytree(once, twice)
        length = play(binary, twice, os.path.join(work, "twice.trace"))
        starts = {"empty": (empty, {}, read_trace(os.path.join(work, "once.trace"))),
                  "once": (once, read_store(once)[1], read_trace(os.path.join(work, "twice.trace")))}

        problems = []
        commits = 0
        for i in range(a.kills):
            start = "empty" if i % 2 == 0 else "once"
            source, state, reference = starts[start]
            target = os.path.join(work, f"kill{i}")
            trace = os.path.join(work, f"kill{i}.trace")
            shutil.copytree(source, target)
            delay = rng.uniform(0, length * 1.1)
            p = subprocess.Popen(run_args(binary, target), env=env(trace), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            time.sleep(delay)
            p.send_signal(signal.SIGKILL)
            p.wait()
            what = f"kill {i} ({start}, after {delay * 1000:.0f} ms)"
            committed = read_trace(trace)
            commits += len(committed)
            problems += check_kill(target, state, committed, reference, what)
            # The next start takes the file as it is: nothing is moved aside.
            r = subprocess.run([binary, "--headless", "--frames", "2", "--data-dir", target], env=env(""),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
            aside = [f for f in os.listdir(target) if ".corrupt-" in f]
            if r.returncode != 0 or aside:
                problems.append(f"{what}: the next start failed or moved the file aside: {r.stderr[-500:]}")
            shutil.rmtree(target)
        if problems:
            print("\n".join(problems), file=sys.stderr)
            sys.exit(f"kill harness: {len(problems)} problem(s) in {a.kills} kills (seed {seed})")
        print(f"kill harness: {a.kills} kills of a {length * 1000:.0f} ms run after {commits} traced commits in all; "
              f"every store intact and holding its last commit (seed {seed})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
