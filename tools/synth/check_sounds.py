#!/usr/bin/env python3
"""Checks rendered sounds: format, clipping, silent edges of one-shots, and
the seam of the loops.

    python3 tools/synth/check_sounds.py assets/sounds

A loop's seam is judged against the loop itself: the jump from its last
sample to its first must be no larger than the steps just around it (a
seam on a steep stretch of a waveform is still smooth), and the change of
slope there no larger than 99.9 % of those inside the file. Exits non-zero
on a failure.
"""

import os
import sys
import wave
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from levels import db, peak, rms, window_rms_max  # noqa: E402
from wavfile import read_wav  # noqa: E402

LOOPS = {"snd_plane", "snd_music_ingame"}
EDGE_LIMIT = 0.002  # a one-shot must start and end this close to silence


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * len(ordered)))]


NEIGHBOURHOOD = 16  # samples either side of the seam


def seam_report(x):
    """(seam step, largest step next to it, seam bend, 99.9 % of bends)."""
    around = x[-NEIGHBOURHOOD:] + x[:NEIGHBOURHOOD]
    seam = NEIGHBOURHOOD
    near_steps = [abs(around[i] - around[i - 1]) for i in range(1, len(around)) if i != seam]
    bends = [abs(x[i + 1] - 2 * x[i] + x[i - 1]) for i in range(1, len(x) - 1)]
    seam_step = abs(x[0] - x[-1])
    seam_bend = max(abs(x[0] - 2 * x[-1] + x[-2]), abs(x[1] - 2 * x[0] + x[-1]))
    return seam_step, max(near_steps), seam_bend, percentile(bends, 0.999)


def check(path):
    failures = []
    with wave.open(str(path), "rb") as w:
        fmt = (w.getframerate(), w.getsampwidth() * 8, w.getnchannels())
    if fmt[0] != 44100 or fmt[1] != 16:
        failures.append(f"format {fmt}")
    _, channels = read_wav(path)
    x = channels[0]
    line = (f"{path.stem:20} {len(x) / 44100:7.3f}s peak {db(peak(x)):6.1f} RMS {db(rms(x)):6.1f} "
            f"loudest50ms {db(window_rms_max(x)):6.1f} dBFS")
    clipped = sum(1 for c in channels for v in c if abs(v) >= 0.9999)
    if clipped:
        failures.append(f"{clipped} clipped samples")
    if path.stem in LOOPS:
        for c in channels:
            step, near, bend, bend_999 = seam_report(c)
            line += (f"\n{'':20} seam step {step:.5f} (neighbours up to {near:.5f}), "
                     f"bend {bend:.5f} (99.9% of bends <= {bend_999:.5f})")
            if step > near or bend > bend_999:
                failures.append("audible seam")
    else:
        for c in channels:
            if abs(c[0]) > EDGE_LIMIT or abs(c[-1]) > EDGE_LIMIT:
                failures.append(f"edges not silent ({c[0]:.4f}, {c[-1]:.4f})")
    print(line + ("" if not failures else "\n  FAIL: " + "; ".join(failures)))
    return not failures


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "assets/sounds")
    results = [check(p) for p in sorted(folder.glob("*.wav"))]
    sys.exit(0 if results and all(results) else 1)


if __name__ == "__main__":
    main()
