"""16-bit PCM WAV reading and writing with the standard library."""

import array
import sys
import wave

from dsp import SAMPLE_RATE


def to_pcm16(x):
    pcm = array.array("h", (max(-32767, min(32767, int(round(v * 32767.0)))) for v in x))
    if sys.byteorder == "big":
        pcm.byteswap()  # WAV data is little-endian
    return pcm


def write_wav(path, channels_data):
    """`channels_data`: one list of floats in [-1, 1] per channel, all the
    same length. Returns the number of frames written."""
    n = len(channels_data[0])
    if any(len(c) != n for c in channels_data):
        raise ValueError("channels differ in length")
    if len(channels_data) == 1:
        frames = channels_data[0]
    else:
        frames = [v for group in zip(*channels_data) for v in group]
    with wave.open(str(path), "wb") as w:
        w.setnchannels(len(channels_data))
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(to_pcm16(frames).tobytes())
    return n


def read_wav(path):
    """Returns (rate, [channel lists of floats])."""
    with wave.open(str(path), "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError(f"{path}: not 16-bit")
        ch = w.getnchannels()
        rate = w.getframerate()
        pcm = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        pcm.byteswap()
    return rate, [[v / 32767.0 for v in pcm[c::ch]] for c in range(ch)]
