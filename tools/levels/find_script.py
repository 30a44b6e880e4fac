#!/usr/bin/env python3
"""Finds a press script that wins a level, by trying random presses and keeping the first win.

    tools/levels/find_script.py Level4 --ranges 0.22:0.26,0.67:0.76 --holds 0.2:0.5,0.3:0.7 \
        --presses 3:6 --tries 200 > tests/levels/Level4.win.json

Each press goes down at height 0.35 of the view (inside the spawners' circles) at an x drawn
from the next range (they take turns), is held for a time drawn from the matching hold range,
and the next comes 2 seconds after the release. `--click NAME` clicks a button first (a guide
panel's Play). Needs a built `build/cupful`. A level run takes a fraction of a second.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def pairs(text):
    return [tuple(map(float, p.split(":"))) for p in text.split(",") if p]


def run(cupful, scene, events, frames, work):
    script = os.path.join(work, "script.json")
    with open(script, "w") as f:
        json.dump({"events": events}, f)
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    report = os.path.join(work, "report.json")
    subprocess.run([cupful, "--headless", "--scene", scene, "--frames", str(frames), "--script", script,
                    "--data-dir", data, "--report", report], capture_output=True)
    with open(report) as f:
        return json.load(f)["state"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("scene")
    ap.add_argument("--ranges", default="0.3:0.7", help="x ranges as fractions of the view, taking turns")
    ap.add_argument("--holds", default="0.3:0.9", help="hold times in seconds, taking turns")
    ap.add_argument("--presses", default="2:4", help="how many presses, min:max")
    ap.add_argument("--tries", type=int, default=100)
    ap.add_argument("--frames", type=int, default=1500)
    ap.add_argument("--click", default=None)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    ranges, holds = pairs(args.ranges), pairs(args.holds)
    pmin, pmax = map(int, args.presses.split(":"))
    rnd = random.Random(args.seed)
    cupful = os.path.join(ROOT, "build", "cupful")
    with tempfile.TemporaryDirectory() as work:
        for _ in range(args.tries):
            events, t = [], 0.5
            if args.click:
                events.append({"t": 0.3, "click": args.click})
                t = 0.8
            for p in range(rnd.randint(pmin, pmax)):
                x = round(rnd.uniform(*ranges[p % len(ranges)]), 3)
                hold = round(rnd.uniform(*holds[p % len(holds)]), 2)
                events += [{"t": round(t, 2), "pointer": "down", "x": x, "y": 0.35},
                           {"t": round(t + hold, 2), "pointer": "up"}]
                t += hold + 2.0
            if run(cupful, args.scene, events, args.frames, work) == "Win":
                print('{"events": [\n' + ",\n".join("  " + json.dumps(e) for e in events) + "\n]}")
                return 0
    print("no winning script found", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
