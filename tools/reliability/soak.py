#!/usr/bin/env python3
"""Random play: presses, drags, releases and keys at random moments and places, in every scene,
run through the real program (build it with sanitizers to make the soak worth its time) and
carried from run to run on one data folder. After each run: exit status 0, and a report with
money >= 0, every attempt count >= 0 and a known game state.

    tools/reliability/soak.py build-asan/cupful                  # 60 s of game clock (scripts/test)
    tools/reliability/soak.py build-asan/cupful --minutes 600 --seed 3

The game clock is split into runs of 20 s per scene, scenes taken in turn.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STATES = {None, "Pregame", "Running", "Pause", "Win", "Lose", "Postgame"}
KEYS = ["Escape", "Space", "Return", "P", "R", "Left", "Right", "Up", "Down", "A"]
RUN_SECONDS = 20.0


def random_script(rng, seconds):
    events, t, down = [], 0.0, False
    while True:
        t += rng.expovariate(2.5)
        if t >= seconds:
            break
        kind = rng.random()
        x, y = round(rng.random(), 4), round(rng.random(), 4)
        if kind < 0.08:
            events.append({"t": round(t, 3), "key": rng.choice(KEYS)})
        elif not down:
            events.append({"t": round(t, 3), "pointer": "down", "x": x, "y": y})
            down = True
        elif kind < 0.5:
            events.append({"t": round(t, 3), "pointer": "move", "x": x, "y": y})
        else:
            events.append({"t": round(t, 3), "pointer": "up", "x": x, "y": y})
            down = False
    return {"events": events}


def check_report(report, what):
    problems = []
    if report.get("money", 0) < 0:
        problems.append(f"{what}: money {report['money']}")
    for key, value in report.get("prefs", {}).items():
        if key.startswith("LevelAttempts") and (not isinstance(value, int) or value < 0):
            problems.append(f"{what}: {key} = {value!r}")
        if key == "Money" and (not isinstance(value, int) or value < 0):
            problems.append(f"{what}: Money = {value!r}")
    if report.get("state") not in STATES:
        problems.append(f"{what}: state {report.get('state')!r}")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--minutes", type=float, default=1.0, help="minutes of game clock in all")
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    scenes = sorted(f[:-5] for f in os.listdir(os.path.join(ROOT, "assets", "scenes")) if f.endswith(".json"))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")

    work = tempfile.mkdtemp(prefix="cupful-soak-")
    started, played, runs, problems = time.monotonic(), 0.0, 0, []
    try:
        data = os.path.join(work, "data")
        while played < a.minutes * 60 and len(problems) < 10:
            scene = scenes[runs % len(scenes)]
            seconds = min(RUN_SECONDS, a.minutes * 60 - played)
            script, report = os.path.join(work, "script.json"), os.path.join(work, "report.json")
            with open(script, "w") as f:
                json.dump(random_script(rng, seconds), f)
            args = [os.path.abspath(a.binary), "--headless", "--scene", scene, "--seconds", f"{seconds:g}",
                    "--seed", str(rng.randrange(1 << 31)), "--script", script, "--report", report, "--data-dir", data]
            r = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               errors="replace")
            what = f"run {runs} ({scene}, {seconds:g} s)"
            if r.returncode != 0:
                kept = os.path.join(tempfile.gettempdir(), f"cupful-soak-failed-{seed}-{runs}.json")
                shutil.copy(script, kept)
                problems.append(f"{what}: exit status {r.returncode}; script kept as {kept}\n{r.stderr[-3000:]}")
            else:
                with open(report) as f:
                    problems += check_report(json.load(f), what)
            played += seconds
            runs += 1
        if problems:
            print("\n".join(problems), file=sys.stderr)
            sys.exit(f"soak: {len(problems)} problem(s) in {runs} runs (seed {seed})")
        print(f"soak: {runs} runs, {played:.0f} s of game clock across {len(scenes)} scenes in "
              f"{time.monotonic() - started:.0f} s, no problem (seed {seed})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
