#!/usr/bin/env python3
"""Writes a four-channel MOD module for timing conversions: a given number of patterns full of
notes and effects, and sample data filling the file up to a given size.

    make_bench_mod.py OUT.mod [--patterns N] [--size BYTES]

Each pattern is put together from channel tracks drawn from a pool of distinct ones (notes,
samples and effect parameters come from a seeded generator), so the converter builds many
sequences and table rows, as a long real module makes it do, yet stays within the driver's
127 sequences.
"""
import argparse
import random
import struct

# Finetune-0 periods of three octaves, C-1 upwards.
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
# Effects the converter turns into commands or table rows, each with a parameter maker.
EFFECTS = [
    (0x0, lambda rng: rng.choice([0x37, 0x47, 0x38, 0x59])),
    (0x1, lambda rng: rng.randint(1, 8)),
    (0x2, lambda rng: rng.randint(1, 8)),
    (0x3, lambda rng: rng.choice([0x08, 0x10, 0x20])),
    (0x4, lambda rng: rng.choice([0x44, 0x63, 0x82])),
    (0xC, lambda rng: rng.randint(0, 64)),
]
SAMPLE_COUNT = 31
HEADER_SIZE = 1084
PATTERN_SIZE = 1024
# Distinct channel tracks the patterns are made of.
TRACK_POOL_SIZE = 40


def track(rng):
    """The 64 cells of one channel of a pattern, 4 bytes each."""
    cells = []
    for _row in range(64):
        sample, period, effect, parameter = 0, 0, 0, 0
        if rng.random() < 0.4:
            sample = rng.randint(1, 8)
            period = rng.choice(PERIODS)
        if rng.random() < 0.3:
            effect, make = rng.choice(EFFECTS)
            parameter = make(rng)
        cells.append(bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, parameter]))
    return cells


def pattern(rng, pool):
    tracks = [rng.choice(pool) for _channel in range(4)]
    return b"".join(tracks[channel][row] for row in range(64) for channel in range(4))


def build(pattern_count, size):
    rng = random.Random(560)
    sample_bytes = max(0, size - HEADER_SIZE - pattern_count * PATTERN_SIZE)
    # Sample lengths are counted in words of two bytes.
    words = sample_bytes // 2 // SAMPLE_COUNT
    header = bytearray(b"benchmark".ljust(20, b"\0"))
    for index in range(SAMPLE_COUNT):
        header += ("sample %d" % (index + 1)).encode().ljust(22, b"\0")
        header += struct.pack(">HBBHH", words, 0, 64, 0, words if index % 2 else 1)
    header += bytes([pattern_count, 127])
    header += bytes(range(pattern_count)).ljust(128, b"\0")
    header += b"M.K."
    pool = [track(rng) for _ in range(TRACK_POOL_SIZE)]
    patterns = b"".join(pattern(rng, pool) for _ in range(pattern_count))
    samples = bytes(rng.getrandbits(8) for _ in range(words * 2 * SAMPLE_COUNT))
    return bytes(header) + patterns + samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--patterns", type=int, default=64)
    parser.add_argument("--size", type=int, default=560 * 1024)
    arguments = parser.parse_args()
    if not 1 <= arguments.patterns <= 128:
        parser.error("--patterns must lie between 1 and 128")
    with open(arguments.output, "wb") as out:
        out.write(build(arguments.patterns, arguments.size))


if __name__ == "__main__":
    main()
