#!/usr/bin/env python3
"""Measures every level with the program's solver and model players, and writes the figures.

    tools/levels/measure_levels.py [--levels 8-30] [--solve 8,12-14 | all] [--jobs 8] [--attempts 100]

For each level: the looking player plays it `--attempts` times (seed 0), and again 5 times for
the check the tests re-run: its share of wins is the level's difficulty figure. The fixed set of
blind tricks (src/app/tricks.h) is played on it and the best trick measured `--attempts` times. When --solve
names the level (or when it has no win script yet) the solver runs a few searches on seed 0 and
the win the blind replay does best with becomes tests/levels/LevelN.win.json; the blind replay
plays that script `--attempts` times and 5 for its check (the second figure); and the solver
proves the level on seed 3 as the tests do (its plays, frames and seconds). The figures go to
tests/levels/difficulty.json, which tests/level_curve_test.cpp checks: the curve has no level
far harder than its neighbours unless SPIKES below names why. Each level's par (the fewest presses
of its proven wins: the win script, the proof on seed 3 and the looking player's median win) goes
into the table and into its document as "par" (run `build/cupful author levels` after), with the
looking player's wins at or under it (three stars); `--stars` measures only those.
`--endless 1-50` measures endless stages instead (40 looking-player attempts on seed 0 each, as
tests/endless_stages_test.cpp does, and the solver's proof on seed 3) and prints the table for
docs/levels.md. Needs a built build/cupful.
"""
import argparse
import multiprocessing
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CUPFUL = os.path.join(ROOT, "build", "cupful")
LEVELS = os.path.join(ROOT, "tests", "levels")
TABLE = os.path.join(LEVELS, "difficulty.json")
CHECK_ATTEMPTS = 5
SEARCHES = 4         # searches tried for a level's win script
PICK_ATTEMPTS = 40   # model-player attempts that choose among them

# Levels meant to be harder than those around them, and why; the next level is a breather.
SPIKES = {
    7: "a bar turns between the spawner and the cup and knocks shapes aside: each drop is timed against it",
    9: "three pegs over the cup, shapes kept small: the middle one splits the way in, so each drop is aimed at a gap",
    21: "the wandering cup over lava, to be filled to three quarters",
    23: "a bar slides between the spawner and the cup: each drop is timed against it",
}


def run(args, timeout=900):
    p = subprocess.run([CUPFUL] + args, capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stdout + p.stderr


def wins(out):
    m = re.search(r"won (\d+) of (\d+) attempts", out)
    if not m:
        raise RuntimeError(out[-2000:])
    return int(m.group(1))


def best_trick(scene, attempts):
    """The blind trick that wins the level most often, and its wins over `attempts` (seed 0)."""
    code, out = run(["solve", "--scene", scene, "--seed", "0", "--difficulty", str(attempts), "--player", "tricks"],
                    timeout=3600)
    m = re.search(r"the best blind trick, (.*), won (\d+) of (\d+) attempts", out)
    if not m:
        raise RuntimeError(out[-2000:])
    name = m.group(1)
    code, out = run(["solve", "--scene", scene, "--seed", "0", "--difficulty", str(CHECK_ATTEMPTS), "--player", "tricks",
                     "--trick", name])
    return {"name": name, "wins": int(m.group(2)), "check": wins(out)}


def looking_run(scene, attempts):
    """The looking player's wins over `attempts` (seed 0), and the presses each win took."""
    code, out = run(["solve", "--scene", scene, "--seed", "0", "--difficulty", str(attempts), "--player", "looking"])
    m = re.search(r"presses of each win:([\d ]*)", out)
    if not m:
        raise RuntimeError(out[-2000:])
    return wins(out), [int(p) for p in m.group(1).split()]


def looking(scene, attempts):
    """The looking player's wins over `attempts` (seed 0)."""
    return looking_run(scene, attempts)[0]


def rate_stars(row, attempts, presses=None):
    """The level's par and the looking player's three-star wins at it, into `row`; `presses`, the
    presses of each win over `attempts` when they are known already (else they are played)."""
    if presses is None:
        presses = looking_run(f"Level{row['level']}", attempts)[1]
    presses = sorted(presses)
    row.pop("lookingPresses", None)
    if presses:
        row["lookingPresses"] = presses[len(presses) // 2]  # the median win's
    row["par"] = par_of(row)
    row["threeStars"] = sum(1 for p in presses if p <= row["par"])


def plays_to_a_win(scene, script):
    """The script wins the level in the program from a fresh data folder (seed 0)."""
    with open(script) as f:
        last = max(e.get("t", 0) for e in json.load(f)["events"])
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.json")
        code, _ = run(["--headless", "--scene", scene, "--seed", "0", "--frames", str(int((last + 10) * 60)), "--script",
                       script, "--data-dir", os.path.join(work, "data"), "--report", report])
        if code != 0 or not os.path.exists(report):
            return False
        with open(report) as f:
            return json.load(f).get("state") == "Win"


def measure(n, solve, attempts, budget):
    scene = f"Level{n}"
    script = os.path.join(LEVELS, f"{scene}.win.json")
    row = {"level": n}
    if solve or not os.path.exists(script):
        # Several searches; the win script is the win the model player does best with over a
        # first few attempts (the figure below is of that script: a player who knows a good way).
        best = None
        work = tempfile.mkdtemp(prefix=f"measure-{scene}-")
        if os.path.exists(script):  # the script there now competes too
            shutil.copy(script, os.path.join(work, "search-1.json"))
        for k in [-1] + list(range(SEARCHES)):
            candidate = os.path.join(work, f"search{k}.json")
            code, out = (0, "") if k < 0 else run(["solve", "--scene", scene, "--seed", "0", "--search", str(k),
                                                   "--budget", str(budget), "--out", candidate])
            if code != 0 or not os.path.exists(candidate) or not plays_to_a_win(scene, candidate):
                continue
            code, out = run(["solve", "--scene", scene, "--seed", "0", "--difficulty", str(PICK_ATTEMPTS),
                             "--plan", candidate])
            score = wins(out)
            if best is None or score > best[0]:
                best = (score, k)
        if best is not None:
            shutil.copy(os.path.join(work, f"search{best[1]}.json"), script)
        shutil.rmtree(work)
        if best is None:
            return {"level": n, "error": "no search found a win"}
        row["search"] = best[1]
    row["attempts"] = attempts
    row["looking"], presses = looking_run(scene, attempts)
    row["lookingCheck"] = looking(scene, CHECK_ATTEMPTS)
    row["trick"] = best_trick(scene, attempts)
    code, out = run(["solve", "--scene", scene, "--seed", "0", "--difficulty", str(attempts), "--plan", script])
    row["blind"] = wins(out)
    code, out = run(["solve", "--scene", scene, "--seed", "0", "--difficulty", str(CHECK_ATTEMPTS), "--plan", script])
    row["blindCheck"] = wins(out)
    code, out = run(["solve", "--scene", scene, "--seed", "3", "--budget", str(budget)])
    m = re.search(r"won with (\d+) presses .*?: (\d+) plays, (\d+) frames in ([\d.]+) s", out)
    if m:
        row["proof"] = {"seed": 3, "presses": int(m.group(1)), "plays": int(m.group(2)), "frames": int(m.group(3)),
                        "seconds": float(m.group(4))}
    else:
        row["proof"] = {"seed": 3, "error": out[-300:]}
    rate_stars(row, attempts, presses)
    return row


def script_presses(script):
    with open(script) as f:
        return sum(1 for e in json.load(f)["events"] if e.get("pointer") == "down")


def par_of(row):
    """The fewest presses of the level's proven wins: its win script's, its proof's on seed 3, and
    the looking player's median win's (so a careful player meets par about every other win)."""
    found = [script_presses(os.path.join(LEVELS, f"Level{row['level']}.win.json"))]
    if "presses" in row.get("proof", {}):
        found.append(row["proof"]["presses"])
    if "lookingPresses" in row:
        found.append(row["lookingPresses"])
    return min(found)


def record_par(n, par):
    """Writes "par" into assets/levels/LevelN.json, after its reward, leaving the rest as it is."""
    path = os.path.join(ROOT, "assets", "levels", f"Level{n}.json")
    with open(path) as f:
        text = f.read()
    if re.search(r'"par":\s*\d+', text):
        text = re.sub(r'"par":\s*\d+', f'"par": {par}', text, count=1)
    else:
        text, count = re.subn(r'("reward":\s*\d+,)', lambda m: f'{m.group(1)}\n  "par": {par},', text, count=1)
        if not count:
            raise RuntimeError(f"{path}: no \"reward\" to put the par after")
    with open(path, "w") as f:
        f.write(text)


def measure_one(args):
    try:
        return measure(*args)
    except Exception as e:  # a failed run is reported, and the other levels go on
        return {"level": args[0], "error": str(e)}


ENDLESS_ATTEMPTS = 40


def measure_stage(n):
    """Endless stage n: the looking player's wins, and the proof's presses, plays and seconds."""
    stage = ["--scene", "InfinityModeActual", "--stage", str(n)]
    code, out = run(["solve"] + stage + ["--seed", "0", "--difficulty", str(ENDLESS_ATTEMPTS), "--player", "looking"])
    won = wins(out)
    code, out = run(["solve"] + stage + ["--seed", "3", "--budget", "600"])
    m = re.search(r"won with (\d+) presses .*?: (\d+) plays, (\d+) frames in ([\d.]+) s", out)
    if code != 0 or not m:
        raise RuntimeError(out[-2000:])
    return {"stage": n, "looking": won, "presses": int(m.group(1)), "plays": int(m.group(2)), "seconds": float(m.group(4))}


def parse_levels(text, count):
    if not text:
        return list(range(1, count + 1))
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += list(range(int(a), int(b or a) + 1))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--levels", default="")
    ap.add_argument("--solve", default="", help="levels (as --levels; 'all') to find new win scripts for")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--attempts", type=int, default=100)
    ap.add_argument("--budget", type=int, default=240, help="seconds each search may take")
    ap.add_argument("--screenshots", action="store_true",
                    help="write docs/screenshots/LevelN.png: each win script played to 1.5 s after its last press")
    ap.add_argument("--markdown", action="store_true", help="print the table's figures for docs/levels.md and stop")
    ap.add_argument("--stars", action="store_true",
                    help="measure only the looking player's presses per win: each level's par and three-star wins "
                         "into the table and its document, and stop")
    ap.add_argument("--endless", default="", help="endless stages (as --levels) to measure and print as a table, and stop")
    a = ap.parse_args()
    if a.endless:
        print(f"| stage | looking player wins (of {ENDLESS_ATTEMPTS}) | proof on seed 3: presses, plays, seconds |")
        print("|---|---|---|")
        with multiprocessing.Pool(a.jobs) as pool:
            for r in pool.imap(measure_stage, parse_levels(a.endless, 50)):
                print(f"| {r['stage']} | {round(100 * r['looking'] / ENDLESS_ATTEMPTS)} % | "
                      f"{r['presses']}, {r['plays']}, {r['seconds']} s |", flush=True)
        return
    if a.stars:
        with open(TABLE) as f:
            table = json.load(f)
        rows = {r["level"]: r for r in table["levels"]}
        for n in parse_levels(a.levels, len(rows)):
            rate_stars(rows[n], table["attempts"])
            record_par(n, rows[n]["par"])
            print(f"Level{n}: par {rows[n]['par']}, three stars in {rows[n]['threeStars']} of {table['attempts']}")
        write_table(table, rows, len(rows))
        return
    if a.screenshots:
        with open(os.path.join(ROOT, "assets", "data", "LevelsData.json")) as f:
            count = json.load(f)["levelsNumber"]
        for n in parse_levels(a.levels, count):
            script = os.path.join(LEVELS, f"Level{n}.win.json")
            with open(script) as f:
                last = max(e.get("t", 0) for e in json.load(f)["events"])
            with tempfile.TemporaryDirectory() as work:
                code, out = run(["--headless", "--scene", f"Level{n}", "--seed", "0", "--frames", str(int((last + 1.5) * 60)),
                                 "--script", script, "--data-dir", os.path.join(work, "data"), "--screenshot",
                                 os.path.join(ROOT, "docs", "screenshots", f"Level{n}.png")])
            print(f"Level{n}: {'ok' if code == 0 else out[-500:]}")
        return
    if a.markdown:
        with open(TABLE) as f:
            t = json.load(f)
        print("| level | looking player wins | blind replay wins | best blind trick, wins | proof on seed 3: presses, plays, frames, seconds | par | 3 stars | note |")
        print("|---|---|---|---|---|---|---|---|")
        for row in t["levels"]:
            p = row["proof"]
            trick = f"{row['trick']['name']}, {round(100 * row['trick']['wins'] / row['attempts'])} %" if "trick" in row else ""
            print(f"| {row['level']} | {round(100 * row['looking'] / row['attempts'])} % | {round(100 * row['blind'] / row['attempts'])} % | "
                  f"{trick} | "
                  f"{p['presses']}, {p['plays']:,}, {p['frames']:,}, "
                  f"{p['seconds']} s | {row.get('par', '')} | {round(100 * row['threeStars'] / row['attempts']) if 'threeStars' in row else ''} % | "
                  f"{row.get('spike', '')} |".replace(",", "\u202f").replace("\u202f ", ", "))
        return
    with open(os.path.join(ROOT, "assets", "data", "LevelsData.json")) as f:
        count = json.load(f)["levelsNumber"]
    table = {"attempts": a.attempts, "checkAttempts": CHECK_ATTEMPTS, "levels": []}
    if os.path.exists(TABLE):
        with open(TABLE) as f:
            table = json.load(f)
    rows = {r["level"]: r for r in table["levels"]}
    levels = parse_levels(a.levels, count)
    solve = levels if a.solve == "all" else parse_levels(a.solve, count) if a.solve else []
    with multiprocessing.Pool(a.jobs) as pool:
        for row in pool.imap_unordered(measure_one, [(n, n in solve, a.attempts, a.budget) for n in levels]):
            print(json.dumps(row), flush=True)
            if "error" in row:
                print(f"Level{row['level']}: {row['error']}", file=sys.stderr)
                continue
            # A level measured without a new search keeps which search its script came from.
            kept = {k: v for k, v in rows.get(row["level"], {}).items() if k == "search"}
            rows[row["level"]] = {"level": row["level"], **kept, **row}
            record_par(row["level"], row["par"])
    table["attempts"] = a.attempts
    for k, row in rows.items():
        row.pop("spike", None)
        if k in SPIKES:
            row["spike"] = SPIKES[k]
    write_table(table, rows, count)


def write_table(table, rows, count):
    table["levels"] = [rows[k] for k in sorted(rows) if k <= count]
    with open(TABLE, "w") as f:
        f.write('{"attempts": %d, "checkAttempts": %d, "levels": [\n' % (table["attempts"], CHECK_ATTEMPTS))
        f.write(",\n".join("  " + json.dumps(r) for r in table["levels"]))
        f.write("\n]}\n")


if __name__ == "__main__":
    main()
