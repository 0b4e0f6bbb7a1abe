#!/usr/bin/env python3
"""Writes a 220-byte PIRAX node configuration record.

Usage: mkcfg.py OUT [field=value ...]
Fields: node dorinfo output name maxlines alias ascii ansi avatar version
        spare netaddress origin multinode badwords
Texts are written as CP437 bytes (latin-1 here); numbers as little-endian.
"""
import struct
import sys

LAYOUT = [  # name, offset, kind, size
    ("node", 0, "i16", 0), ("dorinfo", 2, "text", 40), ("output", 43, "text", 40),
    ("name", 84, "text", 8), ("maxlines", 93, "i16", 0), ("alias", 95, "u8", 0),
    ("ascii", 96, "u8", 0), ("ansi", 97, "u8", 0), ("avatar", 98, "u8", 0),
    ("version", 99, "text", 10), ("spare", 110, "text", 35), ("netaddress", 146, "text", 15),
    ("origin", 162, "text", 45), ("multinode", 208, "u8", 0), ("badwords", 209, "i16", 0),
]
DEFAULTS = {
    "node": "1", "dorinfo": "C:\\RA\\", "output": "C:\\RA\\TXTFILES", "name": "PIRAX",
    "maxlines": "20", "alias": "0", "ascii": "1", "ansi": "1", "avatar": "0",
    "version": " V4.0 ", "spare": "", "netaddress": "(1:234/567)",
    "origin": "PIRAX on a Linux board near you", "multinode": "0", "badwords": "0",
}


def build(values):
    rec = bytearray(220)
    for name, off, kind, size in LAYOUT:
        v = values[name]
        if kind == "text":
            b = v.encode("latin-1")[:size]
            rec[off] = len(b)
            rec[off + 1:off + 1 + len(b)] = b
        elif kind == "i16":
            rec[off:off + 2] = struct.pack("<h", int(v))
        else:
            rec[off] = int(v) & 0xFF
    return bytes(rec)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    values = dict(DEFAULTS)
    for arg in argv[2:]:
        key, _, val = arg.partition("=")
        if key not in values:
            sys.exit("unknown field: " + key)
        values[key] = val
    with open(argv[1], "wb") as f:
        f.write(build(values))


if __name__ == "__main__":
    main(sys.argv)
