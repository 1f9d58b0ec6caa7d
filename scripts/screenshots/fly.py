#!/usr/bin/env python3
"""Finds input that keeps the flyers alive, for the screenshot scripts.

The in-flight screenshots need runs that survive for a while. This plays the
real game through the headless harness a few frames at a time, trying a
press or none at each step (climbing first when a flyer is below the
preferred radius, else falling first) and backing up when a flyer crashes,
then appends the events it found to the input script. Re-run it when a
change to the game makes a screenshot run crash before its shot:

    scripts/screenshots/fly.py BINARY SCRIPT FROM TO [options] -- [game options]

SCRIPT holds the events before frame FROM (menu taps and so on); the events
found for frames FROM..TO are appended to it, in place of any found before;
every finger is up again at frame TO. The game options must be
those screenshots.sh runs with; --data DIR is copied afresh for every run.
"""
import argparse
import itertools
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Where each flyer's finger touches: single player anywhere below the pause
# icon; in a match the bottom half steers player 1, the top half player 2.
FINGERS = {1: [(240, 720)], 2: [(240, 720), (240, 80)]}
MARKER = "found by scripts/screenshots/fly.py"
BACKJUMP = 4  # levels dropped when stuck


def step_events(presses, frame, style, held):
    """Input lines for one step from `frame`; `presses` holds one wish per finger."""
    out = []
    for finger, ((x, y), press) in enumerate(zip(FINGERS[len(presses)], presses)):
        if style == "tap":
            if press:
                out += [f"{frame} down {x} {y} {finger}", f"{frame + 2} up {x} {y} {finger}"]
        elif press != held[finger]:
            out.append(f"{frame} {'down' if press else 'up'} {x} {y} {finger}")
            held[finger] = press
    return out


class Game:
    def __init__(self, binary, game_args, data):
        self.binary, self.game_args, self.data = binary, game_args, data
        self.tmp = tempfile.mkdtemp(prefix="gyrelle-fly-")
        self.runs = 0

    def state(self, lines, frame):
        """The state dump of `frame` after playing `lines`."""
        script, dump = os.path.join(self.tmp, "in.txt"), os.path.join(self.tmp, "out.jsonl")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        args = [self.binary, "--headless", "--frames", str(frame), "--input", script, "--dump", dump]
        if self.data:
            data = os.path.join(self.tmp, "data")
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(self.data, data)
            args += ["--data-dir", data]
        subprocess.run(args + self.game_args, check=True, stdout=subprocess.DEVNULL)
        self.runs += 1
        with open(dump) as f:
            return json.loads(f.read().splitlines()[-1])


def flyers(state):
    return sorted((e for e in state["entities"] if e["kind"] == "player"), key=lambda e: e["fields"]["player"])


def alive(state, players):
    return len(flyers(state)) == players and not any(e["kind"] == "player_dead" for e in state["entities"])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary")
    ap.add_argument("script")
    ap.add_argument("start", type=int)
    ap.add_argument("end", type=int)
    ap.add_argument("--style", choices=["hold", "tap"], default="hold", help="plane: hold; bird, zigzag: tap")
    ap.add_argument("--players", type=int, choices=[1, 2], default=1)
    ap.add_argument("--step", type=int, default=6, help="frames between decisions")
    ap.add_argument("--margin", type=int, default=4, help="frames past a step that must be survived")
    ap.add_argument("--target", type=float, default=146, help="preferred radius")
    ap.add_argument("--data", help="data folder to copy for every run")
    ap.add_argument("--max-runs", type=int, default=4000)
    argv = sys.argv[1:]
    cut = argv.index("--") if "--" in argv else len(argv)
    a = ap.parse_args(argv[:cut])

    game = Game(a.binary, argv[cut + 1:], a.data)
    try:
        search(a, game)
    finally:
        shutil.rmtree(game.tmp, ignore_errors=True)


def search(a, game):
    """Finds the flight and writes it into the script."""
    # A flight found before is replaced: everything from its marker on goes
    # (once a new one is found; until then the script stays as it was).
    with open(a.script) as f:
        kept = list(itertools.takewhile(lambda l: MARKER not in l, f.read().splitlines()))
    prefix = [l for l in kept if l.strip() and not l.lstrip().startswith("#")]

    def options(lines, frame):
        """Every press combination, the one that steers toward the target radius first."""
        wish = [f["fields"]["radius"] < a.target for f in flyers(game.state(lines, frame))]
        wish += [False] * (a.players - len(wish))
        combos = list(itertools.product([True, False], repeat=a.players))
        return sorted(combos, key=lambda c: sum(p != w for p, w in zip(c, wish)))

    # Depth first: each level is (frame, lines so far, fingers held, combinations left).
    # When many tries fail without getting further, the crash was settled
    # steps earlier: drop the last few levels instead of trying every
    # combination of them.
    stack = [(a.start, prefix, [False] * a.players, options(prefix, a.start))]
    furthest, stuck = a.start, 0
    while stack[-1][0] < a.end:
        if game.runs > a.max_runs:
            sys.exit(f"fly.py: gave up after {game.runs} runs at frame {furthest}; try another --step or seed")
        frame, lines, held, todo = stack[-1]
        if not todo:
            stack.pop()
            if not stack:
                sys.exit(f"fly.py: no input keeps the flyers alive from frame {a.start}")
            continue
        now_held = list(held)
        tried = lines + step_events(todo.pop(0), frame, a.style, now_held)
        nxt = frame + a.step
        if alive(game.state(tried, min(nxt + a.margin, a.end)), a.players):
            stack.append((nxt, tried, now_held, options(tried, nxt) if nxt < a.end else []))
            if nxt > furthest:
                furthest, stuck = nxt, 0
        else:
            stuck += 1
            if stuck > 3 * 2 ** a.players and len(stack) > 1:
                del stack[-min(BACKJUMP, len(stack) - 1):]
                stuck = 0
    # Let go at the end, so what follows starts from no finger down.
    found = stack[-1][1][len(prefix):] + step_events([False] * a.players, a.end, a.style, stack[-1][2])
    with open(a.script, "w") as f:
        f.write("\n".join(kept + [f"# frames {a.start}-{a.end}: {MARKER}"] + found) + "\n")
    print(f"fly.py: {a.script}: {len(found)} events for frames {a.start}-{a.end} ({game.runs} runs)")


if __name__ == "__main__":
    main()
