#!/usr/bin/env python3
"""Synthesises the six alert sounds into resources/sounds/.

Every sound is mono PCM; rate, sample width and length are fixed per sound so
the files the program carries stay the same from run to run (the noise is
seeded). Run it again only to change a sound, then commit the WAVE files.

    python3 scripts/make-sounds.py [output-folder]
"""

import math
import os
import random
import sys
import wave

TAU = 2.0 * math.pi


def frames(rate, seconds):
    return int(round(rate * seconds))


def envelope(t, length, attack=0.01, release=0.05):
    """Linear fade in and out so no sound starts or ends with a click."""
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def alert(rate, seconds):
    """Three pairs of bright two-tone beeps."""
    out = []
    beep = 0.14
    for i in range(frames(rate, seconds)):
        t = i / rate
        slot = int(t / beep)
        inside = t - slot * beep
        pair = (slot // 2) % 2  # two beeps, then a pause of two slots
        if pair == 1 or slot >= 12:
            out.append(0.0)
            continue
        freq = 1318.5 if slot % 2 == 0 else 987.8
        level = envelope(inside, beep * 0.85, 0.005, 0.02) if inside < beep * 0.85 else 0.0
        sample = math.sin(TAU * freq * t) + 0.25 * math.sin(TAU * 2 * freq * t)
        out.append(0.6 * level * sample)
    return out


def buzzer(rate, seconds):
    """A rough square-wave buzz with a slight warble."""
    out = []
    length = seconds
    phase = 0.0
    for i in range(frames(rate, seconds)):
        t = i / rate
        freq = 155.0 + 6.0 * math.sin(TAU * 9.0 * t)
        phase += freq / rate
        square = 1.0 if (phase % 1.0) < 0.5 else -1.0
        saw = 2.0 * (phase * 3.0 % 1.0) - 1.0
        out.append(0.55 * envelope(t, length, 0.01, 0.06) * (0.75 * square + 0.25 * saw))
    return out


def crowd(rate, seconds):
    """A murmuring crowd: filtered noise under many short voice-like glides,
    swelling into a cheer in the middle."""
    rng = random.Random(20240611)
    count = frames(rate, seconds)
    out = [0.0] * count

    # Murmur: noise through two one-pole low-pass stages, slowly breathing.
    low1 = low2 = 0.0
    for i in range(count):
        t = i / rate
        low1 += 0.08 * (rng.uniform(-1.0, 1.0) - low1)
        low2 += 0.08 * (low1 - low2)
        swell = 0.6 + 0.4 * math.sin(TAU * t / seconds - math.pi / 2.0) ** 2
        out[i] = 2.2 * low2 * swell

    # Voices: short vowel-like tones with a falling or rising pitch.
    for _ in range(140):
        start = rng.uniform(0.0, seconds - 0.4)
        length = rng.uniform(0.12, 0.45)
        base = rng.uniform(110.0, 320.0)
        glide = rng.uniform(-0.35, 0.35)
        level = rng.uniform(0.04, 0.10)
        formant = rng.choice((2.0, 3.0, 4.0))
        first = int(start * rate)
        phase = 0.0
        for j in range(int(length * rate)):
            if first + j >= count:
                break
            u = j / (length * rate)
            freq = base * (1.0 + glide * u)
            phase += freq / rate
            shape = math.sin(math.pi * u)
            voice = math.sin(TAU * phase) + 0.5 * math.sin(TAU * formant * phase)
            out[first + j] += level * shape * voice

    return [envelope(i / rate, seconds, 0.4, 0.8) * s for i, s in enumerate(out)]


def bell(t, freq, decay):
    partials = ((1.0, 1.0), (2.01, 0.5), (2.99, 0.25), (4.2, 0.12))
    tone = sum(level * math.sin(TAU * freq * ratio * t) for ratio, level in partials)
    return tone * math.exp(-t / decay)


def doorbell(rate, seconds):
    """Ding-dong: a high bell, then a lower one while the first rings out."""
    out = []
    second_strike = 0.42
    for i in range(frames(rate, seconds)):
        t = i / rate
        sample = 0.45 * bell(t, 659.3, 0.35)
        if t >= second_strike:
            sample += 0.45 * bell(t - second_strike, 523.3, 0.30)
        out.append(sample * envelope(t, seconds, 0.002, 0.05))
    return out


def subdive(rate, seconds):
    """Two klaxon blasts that rise in pitch, like a dive alarm."""
    out = []
    blast = 1.1
    gap = 0.35
    phase = 0.0
    for i in range(frames(rate, seconds)):
        t = i / rate
        cycle = t % (blast + gap)
        if cycle >= blast or t >= 2 * (blast + gap):
            out.append(0.0)
            continue
        u = cycle / blast
        freq = 170.0 + 230.0 * min(1.0, u * 1.6)
        phase += freq / rate
        saw = 2.0 * (phase % 1.0) - 1.0
        square = 1.0 if (phase % 1.0) < 0.5 else -1.0
        level = envelope(cycle, blast, 0.03, 0.12)
        out.append(0.5 * level * (0.6 * saw + 0.4 * square))
    # A soft sonar ping at the end.
    ping_start = 2 * (blast + gap)
    for i in range(frames(rate, ping_start), len(out)):
        t = i / rate - ping_start
        out[i] += 0.5 * math.sin(TAU * 1200.0 * t) * math.exp(-t / 0.08)
    return out


def whoopy(rate, seconds):
    """A slide whistle: up, a little down, and up again."""
    out = []
    phase = 0.0
    for i in range(frames(rate, seconds)):
        t = i / rate
        u = t / seconds
        if u < 0.45:
            freq = 400.0 + 1400.0 * (u / 0.45) ** 1.5
        elif u < 0.6:
            freq = 1800.0 - 500.0 * ((u - 0.45) / 0.15)
        else:
            freq = 1300.0 + 900.0 * ((u - 0.6) / 0.4)
        freq *= 1.0 + 0.015 * math.sin(TAU * 6.0 * t)
        phase += freq / rate
        out.append(0.55 * envelope(t, seconds, 0.03, 0.15) * math.sin(TAU * phase))
    return out


# name, synthesiser, samples per second, bytes per sample, seconds
SOUNDS = (
    ("ALERT", alert, 8000, 2, 1.92),
    ("BUZZER", buzzer, 11025, 1, 1.09),
    ("CROWD", crowd, 22050, 1, 7.14),
    ("DOORBELL", doorbell, 8000, 2, 1.08),
    ("SUBDIVE", subdive, 8000, 2, 3.04),
    ("WHOOPY", whoopy, 8000, 2, 1.46),
)


def encode(samples, width):
    """8-bit WAVE samples are unsigned, 16-bit ones signed little-endian."""
    data = bytearray()
    for sample in samples:
        sample = max(-1.0, min(1.0, sample))
        if width == 1:
            data.append(int(round(128 + sample * 127)))
        else:
            data += int(round(sample * 32767)).to_bytes(2, "little", signed=True)
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, synthesise, rate, width, seconds in SOUNDS:
        samples = synthesise(rate, seconds)
        path = os.path.join(folder, name + ".wav")
        with wave.open(path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(width)
            out.setframerate(rate)
            out.writeframes(encode(samples, width))
        print(f"{path}: {len(samples)} frames, {rate} Hz, {8 * width}-bit")


if __name__ == "__main__":
    main()
