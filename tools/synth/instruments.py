"""The voices of the in-game music. Each returns one note or hit as a list
of samples that starts and ends at silence; `length` is the held part in
seconds, and the release rings on after it."""

import math

from dsp import (SAMPLE_RATE, TWO_PI, add_into, env_adsr, env_perc, make_rng, midi_hz, mul, noise, osc, samples, scale,
                 svf, sweep)


def kick():
    n = samples(0.36)
    body = osc("sine", sweep(150.0, 46.0, samples(0.12)) + [46.0] * (n - samples(0.12)), n)
    body = mul(body, env_perc(n, 0.0015, 0.34))
    click = svf(noise(samples(0.01), make_rng(11)), 2500.0, q=0.7)
    click = mul(click, env_perc(len(click), 0.0005, 0.008, tail=0.003))
    return add_into(body, click, 0, 0.35)


def snare():
    n = samples(0.26)
    rattle = svf(noise(n, make_rng(12)), 2000.0, q=0.6, mode="band")
    rattle = mul(rattle, env_perc(n, 0.002, 0.2, tail=0.03))
    tone = mul(osc("sine", sweep(220.0, 180.0, n), n), env_perc(n, 0.001, 0.09))
    return [1.6 * r + 0.5 * t for r, t in zip(rattle, tone)]


def hat(open_=False):
    n = samples(0.30 if open_ else 0.06)
    hiss = svf(noise(n, make_rng(13 if open_ else 14)), 7500.0, q=0.7, mode="high")
    return mul(hiss, env_perc(n, 0.001, 0.26 if open_ else 0.04, tail=0.02))


def bass(note, length):
    """A round, slightly buzzy bass: a sine sub under a filtered saw, so it
    still reads on small speakers that cannot reproduce the fundamental."""
    release = 0.05
    n = samples(length + release)
    f = midi_hz(note)
    sub = osc("sine", f, n)
    saw = svf(osc("saw", f, n, max_freq=4000), sweep(1400.0, 500.0, n), q=0.9)
    voice = [0.8 * a + 0.5 * b for a, b in zip(sub, saw)]
    return mul(voice, env_adsr(n, 0.004, 0.12, 0.7, release, hold=length))


def lead(note, length):
    """A soft pluck-lead: square plus saw through a low-pass whose cutoff
    falls after the attack, with a gentle vibrato that fades in."""
    release = 0.12
    n = samples(length + release)
    f = midi_hz(note)
    delay = samples(0.15)
    w = TWO_PI * 5.5 / SAMPLE_RATE
    freq = [f * (1.0 + 0.004 * min(1.0, max(0, i - delay) / delay) * math.sin(w * i)) for i in range(n)]
    sq = osc("square", freq, n, max_freq=9000)
    sw = osc("saw", freq, n, max_freq=9000)
    voice = [0.55 * a + 0.45 * b for a, b in zip(sq, sw)]
    cutoff = [1800.0 + 3200.0 * e for e in env_perc(n, 0.003, 0.35)]
    voice = svf(voice, cutoff, q=0.8)
    return mul(voice, env_adsr(n, 0.006, 0.15, 0.65, release, hold=length))


def stab(notes, length):
    """An off-beat chord chop: triangle-and-saw, mellow and short."""
    release = 0.08
    n = samples(length + release)
    out = [0.0] * n
    for note in notes:
        f = midi_hz(note)
        tri = osc("triangle", f, n)
        saw = osc("saw", f, n, max_freq=5000)
        add_into(out, [0.7 * a + 0.3 * b for a, b in zip(tri, saw)], 0, 1.0 / len(notes))
    out = svf(out, 2200.0, q=0.7)
    return mul(out, env_adsr(n, 0.004, 0.08, 0.5, release, hold=length))


def pad(notes, length):
    """A warm bed: two slightly detuned saws per note, well low-passed, with
    slow swells so bar changes blend."""
    release = 0.35
    n = samples(length + release)
    out = [0.0] * n
    for note in notes:
        f = midi_hz(note)
        for detune, phase in ((0.997, 0.0), (1.003, 0.37)):
            add_into(out, osc("saw", f * detune, n, phase=phase, max_freq=3000), 0, 0.5 / len(notes))
    out = svf(out, 1300.0, q=0.6)
    return mul(out, env_adsr(n, 0.12, 0.3, 0.8, release, hold=length))


def arp(note, length):
    """A small glassy pluck for the sixteenth-note arpeggios."""
    release = 0.1
    n = samples(length + release)
    f = midi_hz(note)
    tone = [0.8 * a + 0.2 * b for a, b in zip(osc("triangle", f, n), osc("sine", 2 * f, n))]
    return scale(mul(tone, env_perc(n, 0.002, 0.3, tail=0.03)), 1.0)
