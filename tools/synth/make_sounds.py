#!/usr/bin/env python3
"""Renders every game sound into a folder and writes the sound manifest next
to it. Deterministic: the same script always writes the same bytes.

    python3 tools/synth/make_sounds.py assets/sounds

writes assets/sounds/snd_*.wav and assets/sounds.json, then prints each
file's length, peak and loudness.
"""

import argparse
import json
import os
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import music  # noqa: E402
import sfx  # noqa: E402
from dsp import SAMPLE_RATE  # noqa: E402
from levels import db, match_level, peak, rms, soft_limit, window_rms_max  # noqa: E402
from wavfile import write_wav  # noqa: E402

# One-shots are matched on their loudest 50 ms, loops on their whole RMS.
# The engine and the music sit a little under the effects: they play for
# long stretches, and the effects must cut through them.
ONE_SHOT_DB = -15.0
SOUNDS = {
    "snd_jump": (sfx.jump, ONE_SHOT_DB, window_rms_max),
    "snd_switch_zigzag": (sfx.switch_zigzag, ONE_SHOT_DB, window_rms_max),
    "snd_pickup_coin": (sfx.pickup_coin, ONE_SHOT_DB, window_rms_max),
    "snd_explosion": (sfx.explosion, ONE_SHOT_DB, window_rms_max),
    "snd_lose_bird": (sfx.lose_bird, ONE_SHOT_DB, window_rms_max),
    "snd_click": (sfx.click, ONE_SHOT_DB - 2.0, window_rms_max),
    "snd_plane": (sfx.plane, -18.0, rms),
    "snd_music_ingame": (music.render, -18.0, rms),
}


def render(name):
    make, target_db, measure = SOUNDS[name]
    raw = make()
    if name == "snd_music_ingame":
        # Music is dense enough that a few drum peaks would set its level;
        # round just those off instead of turning the whole track down.
        level = match_level(raw, target_db, measure, ceiling_db=6.0)
        return soft_limit(level, threshold=0.75)
    return match_level(raw, target_db, measure)


def seconds_text(frames):
    """Exact length; every sound lasts a whole number of 10 ms, so three
    decimals are exact."""
    if (frames * 1000) % SAMPLE_RATE:
        return repr(frames / SAMPLE_RATE)
    return f"{frames / SAMPLE_RATE:.3f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir", type=Path, help="folder for the WAV files (e.g. assets/sounds)")
    parser.add_argument("--manifest", type=Path, help="manifest path (default: <out_dir>/../sounds.json)")
    parser.add_argument("--only", nargs="*", help="render just these sounds (the manifest is not rewritten)")
    args = parser.parse_args()

    args.out_dir.mkdir(parents=True, exist_ok=True)
    manifest_path = args.manifest or args.out_dir.parent / "sounds.json"
    names = args.only or list(SOUNDS)
    entries = {}
    print(f"{'sound':20} {'seconds':>8} {'peak dBFS':>10} {'RMS dBFS':>9} {'loudest 50ms':>13}")
    for name in names:
        x = render(name)
        frames = write_wav(args.out_dir / f"{name}.wav", [x])
        entries[name] = (f"{args.out_dir.name}/{name}.wav", seconds_text(frames))
        print(f"{name:20} {entries[name][1]:>8} {db(peak(x)):10.1f} {db(rms(x)):9.1f} {db(window_rms_max(x)):13.1f}")

    if args.only:
        return
    lines = [f'  {json.dumps(name)}: {{ "file": {json.dumps(f)}, "seconds": {s} }}' for name, (f, s) in entries.items()]
    manifest_path.write_text("{\n" + ",\n".join(lines) + "\n}\n")
    print(f"wrote {manifest_path}")


if __name__ == "__main__":
    main()
