#!/usr/bin/env python3
"""Kills the real program at every commit of its preference store in turn, over a level won, a
level bought (through the advertisement of its offer) and an endless stage won, and checks the
file after each kill: SQLite's integrity check passes, the next start takes the file as it is,
its preferences are exactly the state of the last commit traced before the kill, and every
save-game record in it is whole (records are not traced, so only their wholeness is known).

    tools/reliability/kill_every_commit.py build/cupful          # every commit once (scripts/test)
    tools/reliability/kill_every_commit.py build/cupful --limit 5

The store kills its own process with SIGKILL where CUPFUL_STORE_KILL says: "during N" inside
the Nth commit, before SQLite completes it (the file must still hold the commit before), or
"after N" right after the Nth commit was traced (the file must hold it). Each part of the play
starts from the data folder the parts before it left; N runs from 1 until the part ends without
being killed. --limit stops each part after that many kills of each kind.
"""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

from kill_harness import ROOT, env, read_store, read_trace

LEVELS = os.path.join(ROOT, "tests", "levels")


def events(script, *more):
    with open(os.path.join(LEVELS, script)) as f:
        return json.load(f)["events"] + list(more)


# (name, scene, seed, seconds, events): played in order on one data folder.
PARTS = [
    ("level 1 won", "Level1", 1, 12, events("Level1.win.json")),
    ("level 5 lost", "Level5", 7, 1000 / 60, events("pile-up.json")),
    ("level 6 bought", "Level5", 7, 1320 / 60,
     events("pile-up.json", {"t": 12.5, "click": "SuggestionWatchButton"}, {"t": 20.0, "click": "AdCloseButton"})),
    ("endless stage won", "InfinityMode", 1, 13.5, events("Endless1.win.json", {"t": 13, "click": "NextButton"})),
]


def saved_records(data_dir):
    """The save-game records of the file, by key; a record that is not whole JSON reads as None."""
    db = sqlite3.connect(os.path.join(data_dir, "prefs.sqlite"))
    try:
        tables = {row[0] for row in db.execute("SELECT name FROM sqlite_schema WHERE type='table'")}
        rows = db.execute("SELECT key, record FROM saves").fetchall() if "saves" in tables else []
    finally:
        db.close()
    out = {}
    for key, record in rows:
        try:
            out[key] = json.loads(record)
        except (TypeError, ValueError):
            out[key] = None
    return out


def run(binary, part, data_dir, script, trace, kill=None):
    _, scene, seed, seconds, _ = part
    e = env(trace)
    if kill:
        e["CUPFUL_STORE_KILL"] = kill
    args = [binary, "--headless", "--scene", scene, "--seed", str(seed), "--seconds", str(seconds),
            "--script", script, "--data-dir", data_dir]
    return subprocess.run(args, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--limit", type=int, default=0, help="kills of each kind per part at most (0: every commit)")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="cupful-commits-")
    problems, kills, commits = [], 0, 0
    try:
        data = os.path.join(work, "data")
        os.makedirs(data)
        for index, part in enumerate(PARTS):
            name = part[0]
            script = os.path.join(work, f"part{index}.json")
            with open(script, "w") as f:
                json.dump({"events": part[4]}, f)
            start = os.path.join(work, f"start{index}")
            shutil.copytree(data, start)
            before = read_store(start)[1] if os.path.exists(os.path.join(start, "prefs.sqlite")) else {}
            for point in ("during", "after"):
                n = 0
                while not a.limit or n < a.limit:
                    n += 1
                    target = os.path.join(work, "killed")
                    trace = os.path.join(work, "killed.trace")
                    shutil.rmtree(target, ignore_errors=True)
                    if os.path.exists(trace):
                        os.remove(trace)
                    shutil.copytree(start, target)
                    r = run(binary, part, target, script, trace, f"{point} {n}")
                    if r.returncode == 0:
                        break  # the part has fewer commits: done with this kind
                    what = f"{name}, killed {point} commit {n}"
                    if r.returncode != -9:
                        problems.append(f"{what}: exit status {r.returncode}, not a kill: {r.stderr[-500:]}")
                        break
                    kills += 1
                    traced = read_trace(trace)
                    expected = traced[-1] if traced else before
                    check, prefs = "ok", {}
                    if os.path.exists(os.path.join(target, "prefs.sqlite")):
                        check, prefs = read_store(target)
                    if check != "ok":
                        problems.append(f"{what}: integrity check says {check!r}")
                    if prefs != expected:
                        lost = {k: v for k, v in expected.items() if prefs.get(k) != v}
                        problems.append(f"{what}: the file differs from the last commit in {lost}")
                    # Save records are not traced; each must be whole, the one before or after.
                    if check == "ok" and os.path.exists(os.path.join(target, "prefs.sqlite")):
                        torn = [k for k, v in saved_records(target).items() if not isinstance(v, dict)]
                        if torn:
                            problems.append(f"{what}: save records that are not whole: {torn}")
                    nxt = subprocess.run([binary, "--headless", "--frames", "2", "--data-dir", target], env=env(""),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
                    if nxt.returncode != 0 or any(".corrupt-" in f for f in os.listdir(target)):
                        problems.append(f"{what}: the next start failed or set the file aside: {nxt.stderr[-500:]}")
            # The next part starts where a whole run of this one ends.
            trace = os.path.join(work, f"whole{index}.trace")
            r = run(binary, part, data, script, trace)
            if r.returncode != 0:
                sys.exit(f"kill every commit: {name} failed without a kill ({r.returncode}):\n{r.stderr[-2000:]}")
            commits += len(read_trace(trace))
        # The play did what it is for: a level won, one bought, an endless stage won.
        final = read_store(data)[1]
        record = saved_records(data).get("InfinityModeData") or {}
        if final.get("LevelCompleted_1") != 1 or final.get("LevelCompleted_5") != 1 or record.get("completedLevels") != 1:
            sys.exit(f"kill every commit: the play did not win level 1, buy level 6 and win an endless stage: {final}")
        if problems:
            print("\n".join(problems), file=sys.stderr)
            sys.exit(f"kill every commit: {len(problems)} problem(s) in {kills} kills")
        print(f"kill every commit: {kills} kills over {len(PARTS)} parts ({commits} traced commits in whole runs) "
              f"in {time.monotonic() - started:.0f} s; every store intact and holding its last commit")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
