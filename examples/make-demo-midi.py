#!/usr/bin/env python3
"""Writes ode-to-joy.mid, the demo piece: the theme of the last movement of Beethoven's Ninth
Symphony (public domain), melody in one track and chords in another, 8 bars of 4/4.

Run it from this folder; it needs nothing beyond Python's standard library. The file it writes is
committed, so this only needs running again after a change here."""

import struct

TICKS = 480
Q = TICKS


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def meta(delta, kind, data):
    return vlq(delta) + bytes([0xFF, kind]) + vlq(len(data)) + data


def track(events):
    body = b"".join(events) + meta(0, 0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(body)) + body


def notes(sequence, channel, release_with_note_off):
    """sequence: list of (list of notes, duration in ticks); notes sound together."""
    events = []
    for pitches, length in sequence:
        for i, p in enumerate(pitches):
            events.append(vlq(0) + bytes([0x90 | channel, p, 80]))
        for i, p in enumerate(pitches):
            delta = length if i == 0 else 0
            if release_with_note_off:
                events.append(vlq(delta) + bytes([0x80 | channel, p, 0]))
            else:
                events.append(vlq(delta) + bytes([0x90 | channel, p, 0]))
    return events


C, D, E, F, G = 60, 62, 64, 65, 67
melody = [
    (E, Q), (E, Q), (F, Q), (G, Q), (G, Q), (F, Q), (E, Q), (D, Q),
    (C, Q), (C, Q), (D, Q), (E, Q), (E, Q * 3 // 2), (D, Q // 2), (D, 2 * Q),
    (E, Q), (E, Q), (F, Q), (G, Q), (G, Q), (F, Q), (E, Q), (D, Q),
    (C, Q), (C, Q), (D, Q), (E, Q), (D, Q * 3 // 2), (C, Q // 2), (C, 2 * Q),
]
TONIC = [48, 52, 55]
DOMINANT = [43, 47, 50]
chords = [TONIC, TONIC, DOMINANT, DOMINANT, TONIC, TONIC, DOMINANT, DOMINANT,
          TONIC, TONIC, DOMINANT, DOMINANT, TONIC, TONIC, DOMINANT, TONIC]

conductor = track([
    meta(0, 0x03, b"Ode to Joy"),
    meta(0, 0x02, b"Ludwig van Beethoven, 1824. Public domain."),
    meta(0, 0x51, bytes([0x07, 0xA1, 0x20])),
    meta(0, 0x58, bytes([4, 2, 24, 8])),
])
right = track([meta(0, 0x04, b"Piano"), vlq(0) + bytes([0xC0, 0])]
              + notes([([p], d) for p, d in melody], 0, release_with_note_off=False))
left = track([meta(0, 0x04, b"Piano"), vlq(0) + bytes([0xC1, 0])]
             + notes([(c, 2 * Q) for c in chords], 1, release_with_note_off=True))

header = b"MThd" + struct.pack(">IHHH", 6, 1, 3, TICKS)
with open("ode-to-joy.mid", "wb") as f:
    f.write(header + conductor + right + left)
