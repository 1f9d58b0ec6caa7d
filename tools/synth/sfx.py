"""The game's one-shot effects and the plane's engine loop. Each function
returns raw (not yet level-matched) mono samples of an exact length."""

import math

from dsp import (SAMPLE_RATE, TWO_PI, add_into, dc_block, env_adsr, env_perc, fade_edges, make_rng,
                 midi_hz, mul, noise, osc, samples, scale, silence, svf, sweep)


def jump():
    """A wing flap: a puff of air rising then falling in pitch, with a faint
    chirp on top so it reads as a bird rather than wind."""
    n = samples(0.18)
    rng = make_rng(101)
    half = n // 2
    cutoff = sweep(700.0, 2400.0, half) + sweep(2400.0, 900.0, n - half)
    air = svf(noise(n, rng), cutoff, q=1.4, mode="band")
    air = svf(air, 4500.0, q=0.6)  # keeps the hiss soft
    air = mul(air, env_adsr(n, 0.025, 0.05, 0.45, 0.09))
    chirp_n = samples(0.07)
    chirp = osc("sine", sweep(1200.0, 1900.0, chirp_n), chirp_n)
    chirp = mul(chirp, env_perc(chirp_n, 0.004, 0.06))
    out = scale(air, 1.0)
    add_into(out, chirp, samples(0.01), 0.12)
    return fade_edges(out, 0.001, 0.01)


def switch_zigzag():
    """A crisp two-partial blip with a small upward flick."""
    n = samples(0.08)
    freq = sweep(1320.0, 1760.0, samples(0.012)) + [1760.0] * (n - samples(0.012))
    tone = osc("triangle", freq, n)
    body = osc("sine", [f / 2 for f in freq], n)
    mixed = [0.7 * a + 0.5 * b for a, b in zip(tone, body)]
    return mul(mixed, env_perc(n, 0.0015, 0.07, tail=0.01))


def _bell(freq, n):
    """A glassy bell: a sine with quickly fading overtones, one of them
    slightly inharmonic for sparkle."""
    partials = [(1.0, 1.0, 0.50), (2.0, 0.35, 0.25), (3.01, 0.16, 0.12), (4.17, 0.08, 0.06)]
    out = silence(n)
    for ratio, amp, decay in partials:
        f = freq * ratio
        if f > SAMPLE_RATE * 0.45:
            continue
        add_into(out, mul(osc("sine", f, n), env_perc(n, 0.002, decay)), 0, amp)
    return out


def pickup_coin():
    """A rising E-major sparkle: B5, E6, G#6 in quick succession."""
    n = samples(0.60)
    out = silence(n)
    for i, (note, gain) in enumerate([(83, 0.8), (88, 1.0), (92, 0.55)]):
        start = samples(0.055 * i)
        add_into(out, _bell(midi_hz(note), n - start), start, gain)
    return fade_edges(out, 0.001, 0.03)


def explosion():
    """A crash: a sharp crack, noise whose brightness falls away, a rumble
    under it and a pitch-dropping thump. The thump is driven into soft
    clipping so its overtones carry the drop on speakers too small for
    its fundamental, and the rumble sits high enough for them to play."""
    n = samples(1.20)
    rng = make_rng(202)
    crash = svf(noise(n, rng), sweep(6500.0, 450.0, n), q=0.8, mode="low")
    crash = mul(crash, env_perc(n, 0.004, 1.0, tail=0.05))
    crack_n = samples(0.12)
    crack = svf(noise(crack_n, rng), 1500.0, q=0.9, mode="band")
    crack = mul(crack, env_perc(crack_n, 0.001, 0.06))
    rumble = svf(svf(noise(n, rng), 260.0, q=0.9, mode="band"), 200.0, q=0.7, mode="high")
    rumble = mul(rumble, env_perc(n, 0.02, 1.1, tail=0.05))
    thump_n = samples(0.5)
    thump = osc("sine", sweep(160.0, 55.0, thump_n), thump_n)
    thump = [math.tanh(3.0 * v) for v in mul(thump, env_perc(thump_n, 0.003, 0.45))]
    out = scale(crash, 1.0)
    add_into(out, crack, 0, 1.6)
    add_into(out, rumble, 0, 2.4)
    add_into(out, thump, 0, 0.35)
    return fade_edges(dc_block(out), 0.001, 0.05)


def lose_bird():
    """A falling 'wah wah wah-waaah': three steps down, then a long note
    that sags in pitch with a slow wobble."""
    n = samples(0.90)
    out = silence(n)
    notes = [(79, 0.00, 0.13), (76, 0.13, 0.13), (72, 0.26, 0.13)]
    for note, start, length in notes:
        m = samples(length + 0.05)
        f = midi_hz(note)
        voice = [0.6 * a + 0.4 * b for a, b in zip(osc("triangle", f, m), osc("square", f, m, max_freq=3000))]
        add_into(out, mul(voice, env_adsr(m, 0.008, 0.05, 0.6, 0.06)), samples(start))
    start = samples(0.39)
    m = n - start
    base = sweep(midi_hz(67), midi_hz(62), m)
    wobble = [f * (1.0 + 0.012 * math.sin(TWO_PI * 5.5 * i / SAMPLE_RATE)) for i, f in enumerate(base)]
    last = [0.6 * a + 0.4 * b for a, b in zip(osc("triangle", wobble, m), osc("square", wobble, m, max_freq=3000))]
    add_into(out, mul(last, env_adsr(m, 0.01, 0.1, 0.7, 0.25)), start)
    return svf(out, 3200.0, q=0.6)


def click():
    """A short, soft UI tick: a falling sine blip and a pinch of noise."""
    n = samples(0.05)
    rng = make_rng(303)
    tone = mul(osc("sine", sweep(2100.0, 1300.0, n), n), env_perc(n, 0.0006, 0.025, tail=0.01))
    tick = svf(noise(n, rng), 4000.0, q=1.0, mode="band")
    tick = mul(tick, env_perc(n, 0.0003, 0.006, tail=0.01))
    return [a + 0.6 * b for a, b in zip(tone, tick)]


# The engine loop lasts PLANE_LOOP seconds; every component below completes
# a whole number of cycles in it, so the last sample joins the first.
PLANE_LOOP = 2.0


def _engine_partial_gain(f):
    """The engine's spectrum: a saw's 1/k slope shaped by the exhaust. The
    fundamental and its first overtones are kept low, since phone speakers
    barely play below 400 Hz, and two resonances carry the buzz where they
    do (about 800 Hz and 1.9 kHz); above 3 kHz it falls away so it hums
    rather than rasps."""
    low_cut = (f / 260.0) ** 2 / (1.0 + (f / 260.0) ** 2)
    body = 0.5 + low_cut
    formants = 1.0 + 2.2 / (1.0 + ((f - 800.0) / 260.0) ** 2) + 0.9 / (1.0 + ((f - 1900.0) / 420.0) ** 2)
    top = 1.0 / math.sqrt(1.0 + (f / 3000.0) ** 4)
    return body * formants * top


def plane():
    """A propeller engine: a buzz on a low fundamental with its energy in
    the harmonics, a second voice half a hertz above it for slow beating, a
    12 Hz propeller throb and a breath of air noise."""
    n = samples(PLANE_LOOP)
    cycles = [
        (48.0, 1.0),   # 96 cycles per loop
        (48.5, 0.6),   # 97 cycles per loop: beats with the first at 0.5 Hz
    ]
    out = silence(n)
    for f0, gain in cycles:
        assert (f0 * PLANE_LOOP).is_integer()
        k = 1
        while k * f0 < 5000.0:
            amp = gain / k * _engine_partial_gain(k * f0)
            w = TWO_PI * k * f0 / SAMPLE_RATE
            for i in range(n):
                out[i] += amp * math.sin(w * i)
            k += 1
    throb_hz = 12.0  # 24 cycles per loop
    throb = [1.0 - 0.35 * (0.5 + 0.5 * math.cos(TWO_PI * throb_hz * i / SAMPLE_RATE)) for i in range(n)]
    rng = make_rng(404)
    air = svf(noise(n, rng), 1400.0, q=0.8, mode="band", circular=True)
    mixed = [(h + 0.45 * a) * t for h, a, t in zip(out, air, throb)]
    return dc_block(mixed, circular=True)
