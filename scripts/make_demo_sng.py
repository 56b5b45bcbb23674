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


def pad():
    return [
        (note("C", 3), 3, 0xA, 0x01),   # filter program from row 1
        rest(), rest(), rest(),
        (REST, 0, 0x5, 0x2A),           # attack/decay
        rest(), rest(), rest(),
        (note("A", 2), 0, 0x6, 0xA9),   # sustain/release
        rest(), rest(), rest(),
        (note("F", 2), 0, 0x8, 0x03),   # wave program from row 3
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

    instruments = [
        instrument(0x09, 0x00, 1, 1, 0, "Bass"),
        instrument(0x0A, 0x89, 3, 4, 0, "Lead", first_wave=0x41),
        instrument(0x88, 0xAA, 5, 6, 1, "Pad", gate_timer=0x82),
    ]
    data.append(len(instruments))
    for record in instruments:
        data += record

    data += table([
        (0x81, 0xC0), (0x41, 0x00), (0xFF, 0x00),              # bass: noise click, then pulse
        (0x41, 0x00), (0xFF, 0x00),                            # lead
        (0x11, 0x00), (0x11, 0x0C), (0x11, 0x07), (0xFF, 0x06),  # pad: triangle chord
    ])
    data += table([
        (0x88, 0x00), (0x20, 0x10), (0x20, 0xF0), (0xFF, 0x02),  # bass: width sweep up and down
        (0x84, 0x00), (0xFF, 0x00),                              # lead: fixed width
    ])
    data += table([
        (0x90, 0xF1), (0x00, 0x40), (0x10, 0x01), (0x10, 0xFF), (0xFF, 0x03),  # pad: low pass sweep
    ])
    data += table([(0x00, 0x20), (0x02, 0x30), (0x00, 0x40)])

    patterns = [bass("A"), bass("D"), lead(), pad(), lead()[::-1]]
    data.append(len(patterns))
    for rows in patterns:
        data += pattern(rows)
    return bytes(data)


def main():
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "examples" / "demo.sng"
    target.write_bytes(song())


if __name__ == "__main__":
    main()
