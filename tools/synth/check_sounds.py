#!/usr/bin/env python3
"""Checks rendered sounds: format, clipping, silent edges of one-shots, the
seam of the loops, and how much each loses through a phone speaker.

    python3 tools/synth/check_sounds.py assets/sounds

A loop's seam is judged against the loop itself: the jump from its last
sample to its first must be no larger than the steps just around it (a
seam on a steep stretch of a waveform is still smooth), and the change of
slope there no larger than 99.9 % of those inside the file. Exits non-zero
on a failure.

A phone's speaker plays little below about 400 Hz; a sound whose energy
lies below that all but vanishes there. Each sound is measured again
through a 400 Hz high-pass (two poles, like sox's `highpass 400`), on its
loudest 50 ms for a one-shot and its whole RMS for a loop, and may lose at
most PHONE_LOSS_LIMIT dB.
"""

import os
import sys
import wave
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dsp import svf  # noqa: E402
from levels import db, peak, rms, window_rms_max  # noqa: E402
from wavfile import read_wav  # noqa: E402

LOOPS = {"snd_plane", "snd_music_ingame"}
EDGE_LIMIT = 0.002  # a one-shot must start and end this close to silence
PHONE_HIGH_PASS_HZ = 400.0
PHONE_LOSS_LIMIT = 6.0  # dB; the music, bass and kick included, loses about 5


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


def phone_loss(x, loop):
    """(loudness through a phone speaker in dBFS, dB lost on the way)."""
    measure = rms if loop else window_rms_max
    # Round the loop's end into its start so the filter starts settled.
    through = svf(x, PHONE_HIGH_PASS_HZ, mode="high", circular=loop)
    return db(measure(through)), db(measure(x)) - db(measure(through))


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
    phone, loss = phone_loss(x, path.stem in LOOPS)
    line += f"\n{'':20} through {PHONE_HIGH_PASS_HZ:.0f} Hz high-pass {phone:6.1f} dBFS (loses {loss:.1f} dB)"
    if loss > PHONE_LOSS_LIMIT:
        failures.append(f"loses {loss:.1f} dB on a phone speaker (limit {PHONE_LOSS_LIMIT:.0f})")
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
