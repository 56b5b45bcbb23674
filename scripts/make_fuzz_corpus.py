#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, one folder per target.

Sources: the bundled examples, GoatTracker 2's example songs, a few modules made here that use
every effect with edge parameters, pattern loops, delays, jumps and speed changes (and one whose
looped samples all play at the highest note, the extended conversion's costliest), the driver
file, the song files that the converter makes of all of these, and the auxiliary data streams
cut out of those song files.

Usage: make_fuzz_corpus.py CONVERTER OUTPUT_FOLDER
(run from the repository's top folder, where the converter finds its driver)
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

GOATTRACKER_EXAMPLES = "/usr/share/doc/goattracker/examples"
DRIVER = "drivers/qmrdriver11_00.prg"


SQUARE = bytes((0x40 if i < 16 else 0xC0) for i in range(32))


def module(patterns, song, tag=b"M.K.", samples=(SQUARE,) * 31):
    """A four-channel module; patterns are lists of 64 rows of 4 cells (period, sample, effect, parameter).
    Each of the 31 samples is played in a loop at full volume (32 bytes of square wave by default)."""
    header = b"fuzz seed".ljust(20, b"\0")
    for data in samples:
        words = len(data) // 2
        name = b"square" if data == SQUARE else b"looped"
        header += name.ljust(22, b"\0") + struct.pack(">HBBHH", words, 0, 64, 0, words)
    header += bytes([len(song), 127]) + bytes(song).ljust(128, b"\0") + tag
    body = b""
    for pattern in patterns:
        for row in pattern:
            for period, sample, effect, parameter in row:
                body += bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, parameter])
    return header + body + b"".join(samples)


def empty_pattern():
    return [[(0, 0, 0, 0)] * 4 for _ in range(64)]


def made_modules():
    """Every effect with edge parameters; loops, delays, jumps, breaks and speed changes."""
    parameters = [0x00, 0x01, 0x0F, 0x10, 0x1F, 0x20, 0x7F, 0x80, 0xF0, 0xFF]
    periods = [0, 113, 214, 428, 856, 907, 1712]
    sweep = []
    for p in range(2):
        pattern = empty_pattern()
        for row in range(64):
            for channel in range(4):
                step = p * 64 + row + channel
                pattern[row][channel] = (periods[step % len(periods)], 1 + step % 31, step % 16, parameters[(step // 3) % len(parameters)])
        sweep.append(pattern)

    flow = [empty_pattern() for _ in range(3)]
    flow[0][0][0] = (428, 1, 0xF, 0x03)      # speed 3
    flow[0][1][1] = (856, 2, 0xE, 0x60)      # loop start
    flow[0][3][1] = (428, 2, 0xE, 0x62)      # loop twice
    flow[0][5][2] = (214, 3, 0xE, 0xE3)      # row delay
    flow[0][8][3] = (0, 0, 0xF, 0x7D)        # tempo
    flow[0][16][0] = (0, 0, 0xD, 0x10)       # break to row 16
    flow[1][10][1] = (570, 4, 0xB, 0x02)     # jump to position 2
    flow[2][20][2] = (640, 5, 0xF, 0x00)     # stop
    # The costliest instrument designs: every sample a short loop, each with its own period or
    # pseudo-random bytes, all played at the highest note of the period table (period 28).
    highest = empty_pattern()
    for row in range(64):
        for channel in range(4):
            highest[row][channel] = (28, 1 + (row * 4 + channel) % 31, 0, 0)
    state = 1
    loops = []
    for sample in range(31):
        if sample % 2:
            data = bytearray()
            for _ in range(64):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                data.append(state >> 23)
            loops.append(bytes(data))
        else:
            loops.append(bytes((0x40 if (i // (4 + sample)) % 2 else 0xC0) for i in range(64)))

    return {
        "highest-loops.mod": module([highest], [0], samples=loops),
        "effects.mod": module(sweep, [0, 1, 0, 1]),
        "flow.mod": module(flow, [0, 1, 2, 1]),
        "flow-flt4.mod": module(flow, [0, 2], tag=b"FLT4"),
    }


def descriptor_blocks(image):
    """The descriptor blocks of a driver image (bytes from the top address on) by ID."""
    blocks, cursor = {}, 2
    while cursor + 1 < len(image) and image[cursor] != 0xFF:
        size = image[cursor + 1]
        blocks[image[cursor]] = image[cursor + 2:cursor + 2 + size]
        cursor += 2 + size
    return blocks


def auxilary_stream(song_file):
    """The auxiliary data of a song file: from the address at init - 5 to the end of the file."""
    top = song_file[0] | song_file[1] << 8
    image = song_file[2:]
    common = descriptor_blocks(image).get(2)
    if common is None:
        return None
    init = common[0] | common[1] << 8
    pointer = init - 5 - top
    address = image[pointer] | image[pointer + 1] << 8
    return image[address - top:] if 0 < address - top < len(image) else None


def convert(converter, source, options=()):
    """The song file the converter makes of a source, or None when it refuses it."""
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "song.qmr")
        result = subprocess.run([converter, *options, source, output], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if result.returncode != 0 or not os.path.exists(output):
            return None
        with open(output, "rb") as file:
            return file.read()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    converter, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    corpora = {}

    def add(target, name, data):
        corpora.setdefault(target, {})[name] = data

    modules = {os.path.basename(path): open(path, "rb").read() for path in sorted(glob.glob("examples/*.mod"))}
    modules.update(made_modules())
    songs = {os.path.basename(path): open(path, "rb").read() for path in sorted(glob.glob("examples/*.sng"))}
    songs.update({"gt2-" + os.path.basename(path): open(path, "rb").read() for path in sorted(glob.glob(GOATTRACKER_EXAMPLES + "/*.sng"))})

    for name, data in modules.items():
        add("mod_conversion", name, data)
        add("mod_conversion_x", name, data)
    for name, data in songs.items():
        add("sng_conversion", name, data)
        add("sng_conversion_x", name, data)

    driver = open(DRIVER, "rb").read()
    add("driver_load", "driver.prg", driver)
    with tempfile.TemporaryDirectory() as folder:
        for name, data in {**modules, **songs}.items():
            source = os.path.join(folder, name)
            with open(source, "wb") as file:
                file.write(data)
            for options, suffix in (((), ""), (("/x",), "-x")):
                song_file = convert(converter, source, options)
                if song_file is None:
                    continue
                for target in ("song_load", "qmrtool_song_load", "qmrtool_playback"):
                    add(target, name + suffix + ".qmr", song_file)
                add("driver_load", name + suffix + ".qmr", song_file)
                stream = auxilary_stream(song_file)
                if stream:
                    add("auxilary_data", name + suffix + ".aux", stream)

    option_lines = [b"", b"/x", b"/l:1 /t:12", b"-x -l:2 -t:128", b"/t:+7 /l:3", b"--help", b"/l:5"]
    for name in ["demo.mod", "flow.mod", "demo.sng", "gt2-tempo2test.sng"]:
        data = modules.get(name) or songs.get(name)
        for index, line in enumerate(option_lines):
            add("command_line", "%s-%d" % (name, index), line + b"\n" + data)

    for target, files in sorted(corpora.items()):
        folder = os.path.join(output, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
        print("%-18s %3d seeds" % (target, len(files)))


if __name__ == "__main__":
    main()
