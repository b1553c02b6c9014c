#!/usr/bin/env python3
"""Makes the game's sounds: assets/sounds/*.ogg.

    python3 scripts/make_sounds.py [OUT_DIR]

Every sound is synthesised here from code (oscillators, filtered noise,
envelopes) with fixed random seeds, written as a 16-bit WAV, levelled (and
the music resampled) with sox, and encoded with oggenc at its lowest quality
setting, which short game sounds on a phone bear well and which keeps the
page small, under a fixed stream serial number: a run always writes
byte-identical files. Each file's comments name its peak
(REPLAYGAIN_TRACK_PEAK, from decoding it with oggdec). Needs python3, sox,
oggenc and oggdec (vorbis-tools); OUT_DIR defaults to assets/sounds.
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
# oggenc picks a random stream serial number unless given one.
SERIAL = 20261224


# ---------------------------------------------------------------------------
# Building blocks: a sound is a list of floats in -1..1 at RATE.

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(dst, src, at=0.0, gain=1.0, wrap=False):
    """Adds src into dst from `at` seconds; with wrap, the tail past the end
    comes round to the start (a seamless loop)."""
    start = int(at * RATE)
    n = len(dst)
    for i, s in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += s * gain
    return dst


def env_ad(n, attack, decay_rate):
    """Linear attack (seconds), then exponential decay (per second)."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / RATE * decay_rate))
    return out


def tone(freq, seconds, shape="sine", attack=0.005, decay=6.0, sweep_to=None, vibrato=0.0):
    """One note; `freq` glides exponentially to `sweep_to` over its length."""
    n = int(seconds * RATE)
    env = env_ad(n, attack, decay)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / n
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** t
        if vibrato:
            f *= 1 + vibrato * math.sin(2 * math.pi * 5.5 * i / RATE)
        phase += f / RATE
        p = phase % 1.0
        if shape == "sine":
            v = math.sin(2 * math.pi * p)
        elif shape == "triangle":
            v = 4 * abs(p - 0.5) - 1
        elif shape == "square":
            # Soft square: the first three odd harmonics.
            w = 2 * math.pi * p
            v = (math.sin(w) + math.sin(3 * w) / 3 + math.sin(5 * w) / 5) * 0.8
        elif shape == "bell":
            w = 2 * math.pi * p
            v = math.sin(w) + 0.4 * math.sin(2.76 * w) * math.exp(-i / RATE * 12) + 0.2 * math.sin(5.4 * w) * math.exp(
                -i / RATE * 20)
        else:
            raise ValueError(shape)
        out.append(v * env[i])
    # A few milliseconds of release so no note ends in a click.
    tail = min(n, int(0.004 * RATE))
    for k in range(tail):
        out[n - 1 - k] *= k / tail
    return out


def noise(seconds, rng):
    return [rng.random() * 2 - 1 for _ in range(int(seconds * RATE))]


def lowpass(src, cutoff):
    """One-pole low-pass; cutoff in Hz (a number or a function of the 0..1 position)."""
    out = []
    y = 0.0
    n = len(src)
    for i, x in enumerate(src):
        c = cutoff(i / n) if callable(cutoff) else cutoff
        a = 1 - math.exp(-2 * math.pi * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def bandpass(src, centre, q=4.0):
    """State-variable band-pass; centre in Hz (a number or a function of the 0..1 position)."""
    low = band = 0.0
    out = []
    n = len(src)
    damp = 1.0 / q
    for i, x in enumerate(src):
        c = centre(i / n) if callable(centre) else centre
        f = 2 * math.sin(math.pi * min(c, RATE / 6) / RATE)
        low += f * band
        high = x - low - damp * band
        band += f * high
        out.append(band)
    return out


def shape_env(src, env):
    return [s * e for s, e in zip(src, env)]


def scale(src, gain):
    return [s * gain for s in src]


def note(name):
    """'A4' -> Hz."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + (octave - 4) * 12) / 12)


# ---------------------------------------------------------------------------
# The sounds

def sit_down():
    rng = random.Random(11)
    n = noise(0.28, rng)
    whoosh = bandpass(n, lambda t: 1400 * (1 - t) + 300, q=1.5)
    whoosh = shape_env(whoosh, env_ad(len(whoosh), 0.12, 14))
    out = silence(0.32)
    mix_into(out, whoosh, 0, 0.9)
    # The cushion: a soft low bump as she lands.
    mix_into(out, tone(140, 0.12, "sine", 0.004, 30, sweep_to=70), 0.16, 0.7)
    return out


def stand_up():
    rng = random.Random(12)
    n = noise(0.24, rng)
    whoosh = bandpass(n, lambda t: 300 + 1300 * t, q=1.5)
    whoosh = shape_env(whoosh, env_ad(len(whoosh), 0.05, 12))
    out = silence(0.26)
    mix_into(out, whoosh, 0, 0.9)
    mix_into(out, tone(260, 0.08, "sine", 0.004, 40, sweep_to=420), 0.0, 0.3)
    return out


def crush_good():
    rng = random.Random(21)
    out = silence(0.36)
    # The pop: a bright blip that drops fast.
    mix_into(out, tone(950, 0.07, "sine", 0.001, 45, sweep_to=220), 0, 0.9)
    # The squish: wet noise through a wobbling resonant filter, in two gulps.
    for at, length, top in ((0.015, 0.2, 1600), (0.11, 0.22, 1100)):
        n = noise(length, rng)
        wob = bandpass(n, lambda t, top=top: top * (1 - 0.6 * t) * (1 + 0.35 * math.sin(2 * math.pi * 18 * t)), q=6)
        wob = shape_env(wob, env_ad(len(wob), 0.01, 16))
        mix_into(out, wob, at, 1.6)
    # A drip after it.
    mix_into(out, tone(1300, 0.05, "sine", 0.001, 60, sweep_to=1900), 0.25, 0.35)
    return out


def crush_bomb():
    rng = random.Random(31)
    out = silence(0.7)
    # The thud: a low drum with a burst of dull noise.
    mix_into(out, tone(95, 0.45, "sine", 0.002, 9, sweep_to=38), 0, 1.0)
    mix_into(out, shape_env(lowpass(noise(0.25, rng), 600), env_ad(int(0.25 * RATE), 0.002, 22)), 0, 0.9)
    # The hurt cue: a short "ow", high then falling.
    mix_into(out, tone(note("E5"), 0.12, "square", 0.005, 8, vibrato=0.01), 0.16, 0.25)
    mix_into(out, tone(note("B4"), 0.28, "square", 0.005, 7, sweep_to=note("G4"), vibrato=0.015), 0.27, 0.25)
    return out


def life_lost():
    out = silence(0.62)
    for i, name in enumerate(("A4", "F4", "D4")):
        mix_into(out, tone(note(name), 0.22, "triangle", 0.005, 7), i * 0.16, 0.55)
    return out


def spikes():
    rng = random.Random(41)
    out = silence(0.75)
    # Metal: inharmonic partials ringing off, struck with a scrape of noise.
    for ratio, gain, decay in ((1.0, 0.5, 6), (2.41, 0.35, 8), (3.93, 0.25, 11), (5.6, 0.18, 15)):
        mix_into(out, tone(620 * ratio, 0.7, "sine", 0.001, decay), 0, gain)
    scrape = bandpass(noise(0.3, rng), lambda t: 3800 - 2000 * t, q=3)
    mix_into(out, shape_env(scrape, env_ad(len(scrape), 0.002, 12)), 0, 0.8)
    mix_into(out, tone(110, 0.3, "sine", 0.002, 14, sweep_to=60), 0, 0.6)
    return out


def level_won():
    out = silence(1.3)
    for i, name in enumerate(("C5", "E5", "G5")):
        mix_into(out, tone(note(name), 0.3, "bell", 0.003, 6), i * 0.11, 0.45)
    # The landing chord.
    for name in ("C5", "E5", "G5", "C6"):
        mix_into(out, tone(note(name), 0.95, "bell", 0.004, 3.5), 0.34, 0.28)
    return out


def level_lost():
    out = silence(1.5)
    names = ("G4", "F#4", "F4")
    for i, name in enumerate(names):
        mix_into(out, tone(note(name), 0.3, "square", 0.01, 3, vibrato=0.01), i * 0.3, 0.3)
    mix_into(out, tone(note("E4"), 0.6, "square", 0.01, 2.5, sweep_to=note("D4"), vibrato=0.02), 0.9, 0.32)
    return out


def tap():
    out = silence(0.06)
    mix_into(out, tone(1500, 0.04, "sine", 0.001, 90, sweep_to=900), 0, 0.7)
    return out


def music():
    """Four bars at 112 beats a minute in C major pentatonic: bass, soft chords
    and a marimba tune; the tails wrap so the loop has no seam."""
    beat = 60 / 112
    bars = 4
    length = bars * 4 * beat
    out = silence(length)
    chords = (("C3", "E4", "G4"), ("A2", "C4", "E4"), ("F2", "A3", "C4"), ("G2", "B3", "D4"))
    for bar, (bass, *pad) in enumerate(chords):
        t0 = bar * 4 * beat
        for b in range(4):
            mix_into(out, tone(note(bass), beat * 0.9, "triangle", 0.004, 5), t0 + b * beat, 0.32, wrap=True)
        for name in pad:
            mix_into(out, tone(note(name), beat * 4, "sine", 0.25, 0.9), t0, 0.09, wrap=True)
    tune = ("E5", "G5", "A5", "G5", "E5", "D5", "C5", "D5",
            "E5", "C5", "A4", "C5", "D5", "E5", "D5", None,
            "C5", "D5", "E5", "G5", "A5", "G5", "E5", "C5",
            "D5", "B4", "D5", "G5", "E5", "D5", "C5", None)
    for i, name in enumerate(tune):
        if name:
            mix_into(out, tone(note(name), beat * 0.8, "bell", 0.002, 7), i * beat / 2, 0.22, wrap=True)
    return out


SOUNDS = {
    "sit_down": sit_down,
    "stand_up": stand_up,
    "crush_good": crush_good,
    "crush_bomb": crush_bomb,
    "life_lost": life_lost,
    "spikes": spikes,
    "level_won": level_won,
    "level_lost": level_lost,
    "tap": tap,
    "music": music,
}

# Peak level after sox's normalising, in dB below full scale. Every sound
# leaves headroom (the encoder's ringing overshoots its input's peak, and
# sounds overlap in play); the music, whose peaks stand higher over its body
# than an effect's do, peaks as high as the effects so that it plays about as
# loud as they do. The tap is a quiet click.
PEAK_DB = -6
LEVELS = {"tap": -10}
# The music is soft and low: it keeps fewer samples, so the page stays small.
RATES = {"music": 16000}


# ---------------------------------------------------------------------------
# Files

def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s / peak * 32000))) for s in samples))


def decoded_peak(ogg, tmp):
    """The largest sample magnitude of an OGG file decoded to 16 bits, as a
    fraction of full scale (exact: a multiple of 1/32768)."""
    raw = os.path.join(tmp, "decoded.raw")
    subprocess.run(["oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw, ogg], check=True)
    with open(raw, "rb") as f:
        data = f.read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    return max(abs(s) for s in samples) / 32768


def main(argv):
    out_dir = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.abspath(ROOT)
    for tool in ("sox", "oggenc", "oggdec"):
        if not shutil.which(tool):
            sys.exit(f"make_sounds.py: {tool} is missing (scripts/deps.sh installs it)")
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in SOUNDS.items():
            raw = os.path.join(tmp, name + ".raw.wav")
            levelled = os.path.join(tmp, name + ".wav")
            write_wav(raw, make())
            # -R: repeatable; -D: no dither (its noise is random).
            effects = ["gain", "-n", str(LEVELS.get(name, PEAK_DB))]
            if name in RATES:
                effects += ["rate", str(RATES[name])]
            subprocess.run(["sox", "-R", "-D", raw, levelled] + effects, check=True)
            ogg = os.path.join(out_dir, name + ".ogg")
            encode = ["oggenc", "-Q", "-q", "-1", "-s", str(SERIAL), "-o", ogg]
            subprocess.run(encode + [levelled], check=True)
            # Encoded again with the peak of what the first encoding decodes
            # to (the comment leaves the sound's pages as they were): the game
            # reads it instead of decoding a sound nobody hears.
            subprocess.run(encode + ["-c", "REPLAYGAIN_TRACK_PEAK=" + repr(decoded_peak(ogg, tmp)), levelled],
                           check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
