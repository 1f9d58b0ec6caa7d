"""Signal building blocks: band-limited oscillators, envelopes, noise,
filters and mixing. Signals are plain lists of floats at SAMPLE_RATE.

Everything that loops (engine hum, music) is processed "circularly": filters
run over the buffer twice so the state at the start equals the state at the
end, and anything running past the end is added back at the start. That is
what keeps the wrap of a looping sound free of clicks.
"""

import math
import random

SAMPLE_RATE = 44100
TWO_PI = 2.0 * math.pi


def samples(seconds):
    return int(round(seconds * SAMPLE_RATE))


def silence(n):
    return [0.0] * n


# --- oscillators -----------------------------------------------------------

_TABLE_SIZE = 2048
_tables = {}


def _wavetable(shape, harmonics):
    """One cycle of `shape` built from its first `harmonics` partials, so a
    note never carries energy above the Nyquist limit (no aliasing hiss)."""
    key = (shape, harmonics)
    table = _tables.get(key)
    if table is not None:
        return table
    table = [0.0] * (_TABLE_SIZE + 1)
    for k in range(1, harmonics + 1):
        if shape == "sine":
            amp = 1.0 if k == 1 else 0.0
        elif shape == "saw":
            amp = 1.0 / k
        elif shape == "square":
            amp = 1.0 / k if k % 2 else 0.0
        elif shape == "triangle":
            amp = (1.0 / (k * k)) * (1 if (k // 2) % 2 == 0 else -1) if k % 2 else 0.0
        else:
            raise ValueError(shape)
        if amp == 0.0:
            continue
        for i in range(_TABLE_SIZE):
            table[i] += amp * math.sin(TWO_PI * k * i / _TABLE_SIZE)
    peak = max(abs(v) for v in table) or 1.0
    table = [v / peak for v in table]
    table[_TABLE_SIZE] = table[0]
    _tables[key] = table
    return table


def osc(shape, freq, n, phase=0.0, max_freq=12000.0):
    """`n` samples of a band-limited waveform. `freq` is a number or a
    per-sample list (for glides and vibrato)."""
    top = freq if isinstance(freq, (int, float)) else max(freq)
    harmonics = max(1, int(min(max_freq, SAMPLE_RATE * 0.45) // max(top, 1.0)))
    table = _wavetable(shape, harmonics if shape != "sine" else 1)
    out = [0.0] * n
    pos = (phase % 1.0) * _TABLE_SIZE
    size = _TABLE_SIZE
    if isinstance(freq, (int, float)):
        step = freq * size / SAMPLE_RATE
        for i in range(n):
            j = int(pos)
            f = pos - j
            out[i] = table[j] + (table[j + 1] - table[j]) * f
            pos += step
            if pos >= size:
                pos -= size
    else:
        scale = size / SAMPLE_RATE
        for i in range(n):
            j = int(pos)
            f = pos - j
            out[i] = table[j] + (table[j + 1] - table[j]) * f
            pos = (pos + freq[i] * scale) % size
    return out


def sweep(f_start, f_end, n, curve="exp"):
    """Per-sample frequency gliding from f_start to f_end."""
    if n <= 1:
        return [f_start] * n
    if curve == "exp":
        ratio = f_end / f_start
        return [f_start * ratio ** (i / (n - 1)) for i in range(n)]
    return [f_start + (f_end - f_start) * i / (n - 1) for i in range(n)]


def noise(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def make_rng(seed):
    return random.Random(seed)


# --- envelopes -------------------------------------------------------------

def env_adsr(n, attack, decay, sustain, release, hold=None):
    """Attack/decay/sustain/release in seconds; the release starts at `hold`
    seconds (default: so that it ends exactly at the last sample). Attacks
    and releases are raised-cosine shaped, which avoids the corner clicks of
    straight ramps."""
    a, d, r = samples(attack), samples(decay), samples(release)
    h = samples(hold) if hold is not None else max(0, n - r)
    out = [0.0] * n
    level_at_release = sustain
    for i in range(n):
        if i < h:
            if i < a:
                v = 0.5 - 0.5 * math.cos(math.pi * i / max(a, 1))
            elif i < a + d:
                t = (i - a) / max(d, 1)
                v = 1.0 + (sustain - 1.0) * (0.5 - 0.5 * math.cos(math.pi * t))
            else:
                v = sustain
            level_at_release = v
        else:
            t = (i - h) / max(r, 1)
            v = level_at_release * (0.5 + 0.5 * math.cos(math.pi * min(t, 1.0)))
        out[i] = v
    return out


def env_perc(n, attack, decay_time, tail=0.02):
    """Smooth attack, exponential decay (decay_time = time to fall by 60 dB),
    and a short raised-cosine fade over the last `tail` seconds so the sound
    always ends at exact zero."""
    a = max(1, samples(attack))
    k = math.log(1000.0) / max(samples(decay_time), 1)
    t_n = max(1, samples(tail))
    out = [0.0] * n
    for i in range(n):
        if i < a:
            v = 0.5 - 0.5 * math.cos(math.pi * i / a)
        else:
            v = math.exp(-k * (i - a))
        left = n - 1 - i
        if left < t_n:
            v *= 0.5 - 0.5 * math.cos(math.pi * left / t_n)
        out[i] = v
    return out


# --- filters ---------------------------------------------------------------

def svf(x, cutoff, q=0.707, mode="low", circular=False):
    """State-variable filter (topology-preserving form: stable even when the
    cutoff moves every sample). `cutoff` is Hz or a per-sample list; `mode`
    is low, band or high."""
    n = len(x)
    varying = not isinstance(cutoff, (int, float))
    k = 1.0 / q
    ic1 = ic2 = 0.0
    out = [0.0] * n

    def coeffs(fc):
        g = math.tan(math.pi * min(fc, SAMPLE_RATE * 0.49) / SAMPLE_RATE)
        a1 = 1.0 / (1.0 + g * (g + k))
        return g, a1, g * a1, g * g * a1

    g, a1, a2, a3 = coeffs(cutoff if not varying else cutoff[0])
    for _ in range(2 if circular else 1):
        for i in range(n):
            if varying:
                g, a1, a2, a3 = coeffs(cutoff[i])
            v0 = x[i]
            v3 = v0 - ic2
            v1 = a1 * ic1 + a2 * v3
            v2 = ic2 + a2 * ic1 + a3 * v3
            ic1 = 2.0 * v1 - ic1
            ic2 = 2.0 * v2 - ic2
            if mode == "low":
                out[i] = v2
            elif mode == "band":
                out[i] = v1
            else:
                out[i] = v0 - k * v1 - v2
    return out


def one_pole_low(x, cutoff, circular=False):
    """Gentle 6 dB/octave smoothing, the cheapest way to take the edge off."""
    c = math.exp(-TWO_PI * cutoff / SAMPLE_RATE)
    y = 0.0
    out = [0.0] * len(x)
    for _ in range(2 if circular else 1):
        for i, v in enumerate(x):
            y = v + c * (y - v)
            out[i] = y
    return out


def dc_block(x, circular=False):
    """Removes any offset (a 20 Hz high-pass) so loops and tails settle at 0."""
    r = 1.0 - TWO_PI * 20.0 / SAMPLE_RATE
    out = [0.0] * len(x)
    px = py = 0.0
    if circular and x:
        px = x[-1]
    for _ in range(2 if circular else 1):
        for i, v in enumerate(x):
            py = v - px + r * py
            px = v
            out[i] = py
    return out


# --- combining -------------------------------------------------------------

def mul(a, b):
    return [p * q for p, q in zip(a, b)]


def scale(a, g):
    return [v * g for v in a]


def add_into(buf, sig, start=0, gain=1.0, wrap=False):
    """Adds `sig` into `buf` at `start`. With wrap, whatever runs past the end
    of a loop continues at its beginning (release tails fold into the start)."""
    n = len(buf)
    if wrap:
        for i, v in enumerate(sig):
            buf[(start + i) % n] += v * gain
    else:
        end = min(n, start + len(sig))
        for i in range(max(0, start), end):
            buf[i] += sig[i - start] * gain
    return buf


def echo(x, delay_s, feedback, wet, circular=False, damp_hz=None):
    """Feedback echo written as its sum of taps; on a loop the taps wrap, so
    the echoes of the last bar sound over the first."""
    n = len(x)
    d = samples(delay_s)
    src = one_pole_low(x, damp_hz, circular) if damp_hz else x
    out = list(x)
    g = wet
    k = 1
    while g > 0.001 and (circular or k * d < n):
        add_into(out, src, k * d, g, wrap=circular)
        g *= feedback
        k += 1
    return out


def fade_edges(x, fade_in=0.002, fade_out=0.01):
    """Raised-cosine fades at both ends so a one-shot starts and ends at 0."""
    n = len(x)
    a, b = samples(fade_in), samples(fade_out)
    out = list(x)
    for i in range(min(a, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(min(b, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    return out


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)
