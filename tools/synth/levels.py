"""Loudness measures and level matching.

Loudness here is the loudest 50 ms window's RMS: for short effects the
plain RMS of the whole file mostly measures its silent tail, while the
loudest window is close to what the ear judges. Long sounds (loops) are
matched on their whole-file RMS instead.
"""

import math

from dsp import SAMPLE_RATE

WINDOW = int(0.05 * SAMPLE_RATE)


def db(v):
    return 20.0 * math.log10(v) if v > 0 else -120.0


def peak(x):
    return max((abs(v) for v in x), default=0.0)


def rms(x):
    return math.sqrt(sum(v * v for v in x) / len(x)) if x else 0.0


def window_rms_max(x, window=WINDOW):
    if len(x) <= window:
        return rms(x)
    acc = sum(v * v for v in x[:window])
    best = acc
    for i in range(window, len(x)):
        acc += x[i] * x[i] - x[i - window] * x[i - window]
        best = max(best, acc)
    return math.sqrt(max(best, 0.0) / window)


def match_level(x, target_db, measure, ceiling_db=-1.0):
    """Scales `x` so `measure(x)` reads `target_db`, but never lets the peak
    pass `ceiling_db`: a quieter sound beats a clipped one."""
    level = measure(x)
    if level <= 0:
        return list(x)
    gain = 10 ** ((target_db - db(level)) / 20.0)
    p = peak(x) * gain
    ceiling = 10 ** (ceiling_db / 20.0)
    if p > ceiling:
        gain *= ceiling / p
    return [v * gain for v in x]


def soft_limit(x, threshold=0.7):
    """Smoothly rounds off only the rare peaks above `threshold` (tanh knee),
    leaving everything below untouched."""
    room = 1.0 - threshold
    out = []
    for v in x:
        a = abs(v)
        if a > threshold:
            a = threshold + room * math.tanh((a - threshold) / room)
            v = a if v > 0 else -a
        out.append(v)
    return out
