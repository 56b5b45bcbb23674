#!/usr/bin/env python3
"""Composes examples/demo.mod: a short four-channel module with synthesised samples.

Channel 1 plays a lead with vibrato, slides and a portamento, channel 2 arpeggio chords,
channel 3 a bass with volume changes, channel 4 a noise hi-hat. Row 0 sets speed 5, the last
pattern ends early with a pattern break, and one volume slide shows a dropped effect.
"""
import random
import struct
import sys

# Finetune-0 periods of note indices 25 to 60 (three octaves, C upwards).
PERIODS = [1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907,
           856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226]
NAMES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def period(note):
    """Period of a note name such as "C-2" or "F#3" (octaves 1 to 3)."""
    name, octave = note[:2].rstrip("-"), int(note[2])
    return PERIODS[(octave - 1) * 12 + NAMES[name]]


def square(length):
    return bytes(0x40 if i < length // 2 else 0xC0 for i in range(length))


def saw(length):
    return bytes(((i * 256 // length) - 128) & 0xFF for i in range(length))


def noise(length):
    rng = random.Random(64)
    return bytes(int(rng.randint(-100, 100) * (length - i) / length) & 0xFF for i in range(length))


# name, data, loop start, loop length (bytes); a loop length of 2 means no loop.
SAMPLES = [
    ("square lead", square(32), 0, 32),
    ("saw bass", saw(64), 0, 64),
    ("noise hat", noise(1200), 0, 2),
    ("square pad", square(64), 0, 64),
]


class Pattern:
    def __init__(self):
        self.cells = [[(0, 0, 0, 0)] * 4 for _ in range(64)]

    def put(self, row, channel, note=None, sample=0, effect=0, parameter=0):
        self.cells[row][channel] = (period(note) if note else 0, sample, effect, parameter)

    def encode(self):
        out = bytearray()
        for row in self.cells:
            for p, s, e, x in row:
                out += bytes([(s & 0xF0) | (p >> 8), p & 0xFF, ((s & 0x0F) << 4) | e, x])
        return bytes(out)


def hold(pattern, channel, rows, effect, parameter):
    """An effect kept going on the rows after a note, as trackers write it."""
    for row in rows:
        pattern.put(row, channel, effect=effect, parameter=parameter)


def groove(pattern, bass, chord):
    """Bass on channel 3 every eight rows (root, then fifth), hi-hat on channel 4 every four,
    chords on channel 2."""
    for row in range(0, 64, 8):
        pattern.put(row, 2, bass[(row // 8) % 2], 2, 0xC, 0x30 if row % 16 else 0x40)
        pattern.put(row + 6, 2, effect=0xC, parameter=0x00)
    for row in range(0, 64, 4):
        pattern.put(row, 3, "C-3", 3)
    pattern.put(0, 1, chord, 4, 0x0, 0x37)
    hold(pattern, 1, range(1, 16), 0x0, 0x37)
    pattern.put(32, 1, chord, 4, 0x0, 0x47)
    hold(pattern, 1, range(33, 48), 0x0, 0x47)


def compose():
    intro, theme, ending = Pattern(), Pattern(), Pattern()

    groove(intro, ("C-1", "G-1"), "C-2")
    intro.put(0, 0, "C-2", 1, 0xF, 0x05)
    intro.put(8, 0, "E-2", 1, 0x4, 0x44)
    hold(intro, 0, range(9, 16), 0x4, 0x00)
    intro.put(16, 0, "G-2", 1)
    hold(intro, 0, range(20, 24), 0x1, 0x02)
    intro.put(32, 0, "A-2", 1, 0x4, 0x82)
    hold(intro, 0, range(33, 40), 0x4, 0x82)
    intro.put(40, 0, "G-2", 1, 0x3, 0x08)
    hold(intro, 0, range(41, 48), 0x3, 0x00)
    intro.put(48, 0, "E-2", 1, 0xA, 0x04)
    hold(intro, 0, range(49, 52), 0xA, 0x04)

    groove(theme, ("A-1", "E-1"), "A-2")
    theme.put(0, 0, "E-2", 1)
    theme.put(8, 0, "D-2", 1, 0x2, 0x03)
    hold(theme, 0, range(9, 12), 0x2, 0x03)
    theme.put(12, 0, effect=0x2, parameter=0x00)
    theme.put(16, 0, "C-2", 1, 0x3, 0x10)
    hold(theme, 0, range(17, 20), 0x3, 0x00)
    theme.put(24, 0, "A-1", 1, 0x4, 0x63)
    hold(theme, 0, range(25, 32), 0x4, 0x00)
    theme.put(32, 0, "C-2", 1, 0xC, 0x20)
    theme.put(40, 0, effect=0xC, parameter=0x00)
    theme.put(48, 0, "E-2", 1, 0x4, 0x00)
    hold(theme, 0, range(49, 56), 0x4, 0x00)

    groove(ending, ("F-1", "C-1"), "F-2")
    ending.put(0, 0, "F-2", 1, 0x0, 0x47)
    hold(ending, 0, range(1, 8), 0x0, 0x47)
    ending.put(16, 0, "C-2", 1)
    ending.put(31, 3, "C-3", 3, 0xD, 0x00)
    return [intro, theme, ending], [0, 1, 0, 2]


def build():
    patterns, order = compose()
    header = bytearray(b"qmr demo".ljust(20, b"\0"))
    for index in range(31):
        if index < len(SAMPLES):
            name, data, start, loop = SAMPLES[index]
            header += name.encode().ljust(22, b"\0")
            header += struct.pack(">HBBHH", len(data) // 2, 0, 64, start // 2, loop // 2)
        else:
            header += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    header += bytes([len(order), 0]) + bytes(order).ljust(128, b"\0") + b"M.K."
    body = b"".join(p.encode() for p in patterns)
    samples = b"".join(data for _, data, _, _ in SAMPLES)
    return bytes(header) + body + samples


if __name__ == "__main__":
    path = sys.argv[1] if len(sys.argv) > 1 else "examples/demo.mod"
    with open(path, "wb") as out:
        out.write(build())
