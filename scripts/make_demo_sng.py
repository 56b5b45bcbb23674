#!/usr/bin/env python3
"""Writes examples/demo.sng: a short GoatTracker 2 song of our own for `make demo` and the tests.

Three channels play a bass line, a lead with slides, vibrato and portamento, and a filtered pad;
the instruments use wave, pulse and filter programs.
"""
import pathlib
import sys

REST, KEY_OFF, END_ROW = 0xBD, 0xBE, 0xFF


def note(name, octave):
    """The pattern byte of a note: 0x60 is C-0."""
    names = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
    return 0x60 + octave * 12 + names.index(name)


def text(value, size):
    data = value.encode("ascii")
    return data + bytes(size - len(data))


def order_list(entries, restart=0):
    """Length (entries and end mark), entries, end mark, restart position."""
    return bytes([len(entries) + 1, *entries, 0xFF, restart])


def instrument(attack_decay, sustain_release, wave, pulse, filt, name, first_wave=0x09, gate_timer=0x02):
    return bytes([attack_decay, sustain_release, wave, pulse, filt, 0, 0, gate_timer, first_wave]) + text(name, 16)


def table(rows):
    return bytes([len(rows)]) + bytes(left for left, _ in rows) + bytes(right for _, right in rows)


class Programs:
    """The rows of a wave, pulse or filter table, program after program. Table positions count
    from 1 (0 means none), so a program's start is the position of its first row; jump rows
    name their targets relative to the program's start."""

    JUMP = 0xFF

    def __init__(self):
        self.rows = []
        self.starts = {}

    def add(self, name, rows, jump_to=None):
        """Appends a program; jump_to: the row within it (from 0) that its closing jump loops
        to, or None for a closing jump that stops."""
        start = len(self.rows) + 1
        self.starts[name] = start
        self.rows += rows
        self.rows.append((self.JUMP, 0 if jump_to is None else start + jump_to))

    def __getitem__(self, name):
        return self.starts[name]


def pattern(rows):
    """Rows of (note, instrument, command, parameter); the end row is added."""
    data = bytearray([len(rows) + 1])
    for row in rows:
        data += bytes(row)
    data += bytes([END_ROW, 0, 0, 0])
    return bytes(data)


def rest():
    return (REST, 0, 0, 0)


def bass(root):
    rows = []
    for step in range(16):
        if step % 4 == 0:
            rows.append((note(root, 2), 1, 0, 0))
        elif step % 4 == 2:
            rows.append((note(root, 3), 0, 0, 0))
        else:
            rows.append(rest())
    return rows


def lead():
    return [
        (note("E", 4), 2, 0xF, 0x06),   # first tempo: six frames a row
        rest(),
        (REST, 0, 0x4, 0x02),           # vibrato from speed row 2
        rest(),
        (note("G", 4), 0, 0x3, 0x03),   # portamento from speed row 3
        rest(),
        (REST, 0, 0x0, 0x00),
        (note("A", 4), 0, 0x1, 0x01),   # slide up with speed row 1
        rest(),
        (REST, 0, 0x0, 0x00),
        (note("B", 4), 0, 0x2, 0x01),   # slide down with speed row 1
        rest(),
        (KEY_OFF, 0, 0x0, 0x00),
        rest(),
        (note("E", 5), 0, 0x3, 0x00),   # tie without glide
        (KEY_OFF, 0, 0x0, 0x00),
    ]


def pad(wave, filters):
    return [
        (note("C", 3), 3, 0xA, filters["pad"]),  # the filter program
        rest(), rest(), rest(),
        (REST, 0, 0x5, 0x2A),           # attack/decay
        rest(), rest(), rest(),
        (note("A", 2), 0, 0x6, 0xA9),   # sustain/release
        rest(), rest(), rest(),
        (note("F", 2), 0, 0x8, wave["lead"]),   # the lead's wave program
        rest(),
        (KEY_OFF, 0, 0x0, 0x00),
        rest(),
    ]


def song():
    data = bytearray(b"GTS5")
    data += text("QMR demo", 32) + text("QMRConverter", 32) + text("2026", 32)

    data.append(1)  # one subtune
    data += order_list([0x00, 0x00, 0xF5, 0x00, 0xF0, 0x01])   # bass, up five half steps once
    data += order_list([0xD1, 0x02, 0x04])                      # lead twice, then the answer
    data += order_list([0x03, 0x03, 0x03])                      # pad

    wave = Programs()
    wave.add("bass", [(0x81, 0xC0), (0x41, 0x00)])                          # noise click, then pulse
    wave.add("lead", [(0x41, 0x00)])
    wave.add("pad", [(0x11, 0x00), (0x11, 0x0C), (0x11, 0x07)], jump_to=0)  # triangle chord
    pulse = Programs()
    pulse.add("bass", [(0x88, 0x00), (0x20, 0x10), (0x20, 0xF0)], jump_to=1)  # width sweep up and down
    pulse.add("fixed", [(0x84, 0x00)])
    filters = Programs()
    filters.add("pad", [(0x90, 0xF1), (0x00, 0x40), (0x10, 0x01), (0x10, 0xFF)], jump_to=2)  # low pass sweep

    instruments = [
        instrument(0x09, 0x00, wave["bass"], pulse["bass"], 0, "Bass"),
        instrument(0x0A, 0x89, wave["lead"], pulse["fixed"], 0, "Lead", first_wave=0x41),
        instrument(0x88, 0xAA, wave["pad"], pulse["fixed"], filters["pad"], "Pad", gate_timer=0x82),
    ]
    data.append(len(instruments))
    for record in instruments:
        data += record

    data += table(wave.rows)
    data += table(pulse.rows)
    data += table(filters.rows)
    data += table([(0x00, 0x20), (0x02, 0x30), (0x00, 0x40)])

    patterns = [bass("A"), bass("D"), lead(), pad(wave, filters), lead()[::-1]]
    data.append(len(patterns))
    for rows in patterns:
        data += pattern(rows)
    return bytes(data)


def main():
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "examples" / "demo.sng"
    target.write_bytes(song())


if __name__ == "__main__":
    main()
