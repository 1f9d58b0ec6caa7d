"""The in-game music: 32 bars at 128 BPM in C major (exactly 60 s), lead,
arpeggio, chords, bass and drums, rendered as one seamless loop.

The loop is rendered onto a circular buffer: every note is placed at its
exact sample, notes and echoes that ring past the last bar continue at the
first, and the filters run circularly, so playing the file on repeat sounds
like one endless track.
"""

import math

import instruments as ins
from dsp import SAMPLE_RATE, TWO_PI, add_into, dc_block, echo, one_pole_low, silence

BPM = 128
BARS = 32
STEPS_PER_BAR = 16
STEP = 60.0 / BPM / 4  # one sixteenth, in seconds
LOOP_SECONDS = BARS * STEPS_PER_BAR * STEP

CHORDS = {  # close voicings around middle C, so changes move by step
    "C": [60, 64, 67],
    "G": [59, 62, 67],
    "Am": [57, 60, 64],
    "F": [57, 60, 65],
}
BASS_ROOT = {"C": 36, "G": 31, "Am": 33, "F": 29}

VERSE = ["C", "G", "Am", "F"] * 2
BRIDGE = ["Am", "F", "C", "G"] * 2

# Melodies, one bar per string: NOTE:eighths, "-" for a rest.
THEME = [
    "E5:1 G5:1 C6:2 B5:1 C6:1 G5:2",
    "D5:1 G5:1 B5:2 A5:1 B5:1 D6:2",
    "C6:1 B5:1 A5:2 E5:2 A5:2",
    "F5:2 A5:2 G5:1 F5:1 E5:2",
    "E5:1 G5:1 C6:2 D6:1 E6:1 D6:2",
    "B5:2 G5:2 D6:3 -:1",
    "C6:1 B5:1 A5:1 G5:1 E5:2 A5:2",
    "A5:2 G5:1 F5:1 E5:1 D5:1 C5:2",
]
THEME_LIFT = THEME[:7] + ["A5:2 C6:1 A5:1 G5:2 -:2"]  # ends open, into the bridge
BRIDGE_TUNE = [
    "A5:3 C6:1 E6:2 D6:2",
    "C6:3 A5:1 F5:2 A5:2",
    "G5:3 C6:1 E6:2 G6:2",
    "F6:2 E6:1 D6:1 B5:4",
    "A5:1 C6:1 E6:1 A6:1 G6:2 E6:2",
    "F6:2 E6:1 C6:1 A5:2 C6:2",
    "G5:2 E6:2 D6:1 C6:1 D6:2",
    "B5:2 D6:2 G5:4",
]

# Four sections of eight bars: (chords, tune, arrangement flags).
SECTIONS = [
    (VERSE, THEME, {"arp": False, "pad": False, "busy_hats": False, "open_hats": False}),
    (VERSE, THEME_LIFT, {"arp": True, "pad": True, "busy_hats": True, "open_hats": False}),
    (BRIDGE, BRIDGE_TUNE, {"arp": False, "pad": True, "busy_hats": False, "open_hats": True}),
    (VERSE, THEME, {"arp": True, "pad": True, "busy_hats": True, "open_hats": False}),
]

_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_number(name):
    """'C#5' -> 73 (C4 is middle C, 60)."""
    pitch = _NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        pitch, rest = pitch + 1, rest[1:]
    elif rest.startswith("b"):
        pitch, rest = pitch - 1, rest[1:]
    return 12 * (int(rest) + 1) + pitch


def parse_bar(text):
    """Returns [(start_step, length_steps, note)] for one bar of melody."""
    notes, pos = [], 0
    for token in text.split():
        name, eighths = token.split(":")
        steps = 2 * int(eighths)
        if name != "-":
            notes.append((pos, steps, note_number(name)))
        pos += steps
    if pos != STEPS_PER_BAR:
        raise ValueError(f"bar '{text}' lasts {pos} steps")
    return notes


class Track:
    """One instrument's circular buffer. `voice(key, seconds)` renders a
    note; identical notes are rendered once and reused."""

    def __init__(self, n, voice):
        self.buf = silence(n)
        self.voice = voice
        self.cache = {}

    def play(self, step, key, length_steps, gain=1.0):
        sig = self.cache.get((key, length_steps))
        if sig is None:
            sig = self.cache[(key, length_steps)] = self.voice(key, length_steps * STEP)
        add_into(self.buf, sig, round(step * STEP * SAMPLE_RATE), gain, wrap=True)


def _drum(hit):
    return lambda _key, _seconds: hit()


def compose(n):
    """Places every note of the 32 bars; returns the tracks by name."""
    tracks = {
        "kick": Track(n, _drum(ins.kick)),
        "snare": Track(n, _drum(ins.snare)),
        "hats": Track(n, _drum(ins.hat)),
        "open_hats": Track(n, _drum(lambda: ins.hat(open_=True))),
        "bass": Track(n, ins.bass),
        "stab": Track(n, lambda key, seconds: ins.stab(list(key), seconds)),
        "pad": Track(n, lambda key, seconds: ins.pad(list(key), seconds)),
        "lead": Track(n, ins.lead),
        "arp": Track(n, ins.arp),
    }
    hats, open_hats = tracks["hats"], tracks["open_hats"]
    bar = 0
    for chords, tune, flags in SECTIONS:
        for index, (chord, melody) in enumerate(zip(chords, tune)):
            s0 = bar * STEPS_PER_BAR
            for beat in range(4):
                tracks["kick"].play(s0 + 4 * beat, "k", 0)
            # The last bar of each section rolls into the next with a fill.
            fill = index == len(chords) - 1
            for step in ((4, 12) if not fill else (4, 10, 12, 13, 14, 15)):
                tracks["snare"].play(s0 + step, "s", 0, 1.0 if step in (4, 12) else 0.35 + 0.05 * (step - 10))
            for step in range(0, 16, 1 if flags["busy_hats"] else 2):
                if step % 4 == 2:
                    if flags["open_hats"]:
                        open_hats.play(s0 + step, "o", 0, 0.8)
                    else:
                        hats.play(s0 + step, "h", 0, 1.0)
                else:
                    hats.play(s0 + step, "h", 0, 0.45 if step % 2 == 0 else 0.3)
            root = BASS_ROOT[chord]
            for eighth in range(8):
                tracks["bass"].play(s0 + 2 * eighth, root + (12 if eighth % 2 else 0), 2, 1.0 if eighth % 2 == 0 else 0.8)
            voicing = tuple(CHORDS[chord])
            for beat in range(4):
                tracks["stab"].play(s0 + 4 * beat + 2, voicing, 1)
            if flags["pad"]:
                tracks["pad"].play(s0, voicing, STEPS_PER_BAR)
            if flags["arp"]:
                tones = [v + 12 for v in CHORDS[chord]] + [CHORDS[chord][0] + 24]
                order = [0, 1, 2, 3, 2, 1, 2, 3]
                for step in range(16):
                    tracks["arp"].play(s0 + step, tones[order[step % 8]], 1, 1.0 if step % 4 == 0 else 0.7)
            for start, length, note in parse_bar(melody):
                tracks["lead"].play(s0 + start, note, length)
            bar += 1
    return tracks


def _kick_duck(n, depth=0.3, recover=0.12):
    """Dips the melodic bus right after every beat so the kick punches
    through: the classic pumping feel. Periodic in the beat, so it loops."""
    beat = 60.0 / BPM
    out = [0.0] * n
    for i in range(n):
        t = (i / SAMPLE_RATE) % beat
        out[i] = 1.0 - depth * math.exp(-t / recover) * (0.5 - 0.5 * math.cos(TWO_PI * min(t / 0.004, 0.5)))
    return out


MIX = {  # track: gain, and whether the kick ducks it
    "kick": (0.95, False),
    "snare": (1.2, False),
    "hats": (0.32, False),
    "open_hats": (0.22, False),
    "bass": (0.30, True),
    "stab": (0.55, True),
    "pad": (0.20, True),
    "lead": (0.30, False),
    "arp": (0.15, True),
}


def render():
    n = round(LOOP_SECONDS * SAMPLE_RATE)
    tracks = compose(n)
    tracks["lead"].buf = echo(tracks["lead"].buf, 3 * STEP, 0.32, 0.28, circular=True, damp_hz=2500.0)
    tracks["arp"].buf = echo(tracks["arp"].buf, 3 * STEP, 0.3, 0.3, circular=True, damp_hz=3000.0)
    duck = _kick_duck(n)
    mix = silence(n)
    for name, (gain, ducked) in MIX.items():
        buf = tracks[name].buf
        if ducked:
            buf = [v * d for v, d in zip(buf, duck)]
        add_into(mix, buf, 0, gain)
    mix = one_pole_low(mix, 12000.0, circular=True)
    return dc_block(mix, circular=True)
