#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Seeds are small, valid-looking inputs (a real drop file, real records, a
shown file with each control code, a scripted session) that start each
target on the paths worth searching. Inputs split by libFuzzer's
FuzzedDataProvider end a random-length string with a backslash and another
byte; field() escapes a backslash inside one.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import mkcfg  # noqa: E402


def field(b):
    """A FuzzedDataProvider random-length string holding exactly b."""
    return b.replace(b"\\", b"\\\\") + b"\\\x00"


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def drop(lines, end=b"\r\n"):
    return end.join(lines) + end


DROP = [b"THE TEST BOARD", b"MARY", b"SYSOP", b"COM1", b"2400 BAUD,N,8,1", b"0", b"JOHN",
        b"SMITH", b"TORONTO", b"1", b"100", b"45"]


def node_record(**kw):
    v = dict(mkcfg.DEFAULTS)
    v.update({"dorinfo": "C:\\", "output": "C:\\TXTFILES"})
    v.update({k: str(x) for k, x in kw.items()})
    return mkcfg.build(v)


def door_colors():
    rec = bytearray(100)
    rec[0] = 5
    rec[1:6] = b"PIRAX"
    rec[41:53] = bytes([15, 9, 3, 11, 14, 10, 0, 11, 7, 13, 0, 15])
    rec[53] = 4
    rec[54:58] = b"V4.0"
    return bytes(rec)


def useron_record(name, new, dnd=0, status=0, city=b"TORONTO"):
    size, baud, cityAt, dndAt, statusAt = (104, 73, 75, 101, 102) if new else (67, 37, 39, 65, 66)
    rec = bytearray(size)
    rec[0] = len(name)
    rec[1:1 + len(name)] = name
    rec[baud:baud + 2] = struct.pack("<H", 2400)
    rec[cityAt] = len(city)
    rec[cityAt + 1:cityAt + 1 + len(city)] = city
    rec[dndAt] = dnd
    rec[statusAt] = status
    return bytes(rec)


def kestrix_record(activity):
    rec = bytearray(2124)
    rec[37] = len(activity)
    rec[38:38 + len(activity)] = activity
    return bytes(rec)


def main():
    write("dropfile", "crlf", drop(DROP))
    write("dropfile", "lf", drop([b"  " + l + b"  " for l in DROP], b"\n"))
    write("dropfile", "local", drop(DROP[:3] + [b"COM0", b"LOCAL"] + DROP[5:10] + [b"99999", b"-5"]))
    write("dropfile", "short", drop(DROP[:6]))
    write("dropfile", "cr-only", b"\r".join(DROP))
    # The newer forms: the target picks the file's name by the input's size.
    write("dropfile", "door32", b"\r\n".join([b"2", b"-1", b"57600", b"Board", b"1", b"Jim Bean", b"jbean",
                                              b"30", b"546", b"1", b"1"]) + b"\r\n")
    doorsys = [b"0"] * 52
    doorsys[0], doorsys[1], doorsys[3], doorsys[9], doorsys[10] = b"COM1:", b"57600", b"2", b"Jane Doe", b"Anywhere"
    doorsys[14], doorsys[18], doorsys[19], doorsys[34], doorsys[35] = b"30", b"256", b"GR", b"sysop", b"jdoe"
    write("dropfile", "doorsys", b"\n".join(doorsys) + b"\n")

    write("records", "defaults", field(node_record()) + field(door_colors()) + field(bytes(range(9))) + b" pp\r")
    write("records", "short", field(node_record()[:219]) + field(door_colors()[:60]) + field(b"\x01\x02"))
    write("records", "long-texts",
          field(bytes([0xFF] * 220)) + field(bytes([0xFF] * 100)) + field(bytes([0xFF] * 9)) + b" pp\r\x00\x44\x1b\x1b")
    write("records", "maxlines", field(node_record(maxlines=30, multinode=1, ansi=0, avatar=1)) + field(b"") + field(b""))

    old = [useron_record(b"JOHN SMITH", False), useron_record(b"", False),
           useron_record(b"ANN LEE", False, dnd=1, status=3), useron_record(b"BOB KING", False, status=9)]
    new = [useron_record(b"JOHN SMITH", True, status=3), useron_record(b"ANN LEE", True, dnd=0)]
    msg = b" \r\n\x07 <<< On-Line Message >>>  \r\n\"hello\"\r\n \r\n\x01\r\n"
    write("useron", "old-layout", field(b"".join(old)) + b"\x01" + field(b"".join(kestrix_record(b"PIRAX") for _ in old))
          + field(msg) + b"3\rhi there\r\r")
    write("useron", "new-layout", field(b"".join(new)) + b"\x00" + field(b"") + field(msg) + b"A\rall of you\r\rS")
    write("useron", "partial", field(b"".join(old)[:150]) + b"\x01" + field(kestrix_record(b"X")[:100]) + field(b"") + b"1\r")

    write("lists", "both", field(b"JOHN SMITH\r\nEVIL\r\n") + field(b"DARN\r\nHECK\r\n\r\n") + b"\x05\x00"
          + field(b"") + field(b"what the heck") + field(b"fine"))
    write("lists", "long-lines", field(b"A" * 300 + b"\n" * 120) + field(b"\x01\x0b[1F\x0c" * 40) + b"\xff\x7f" + field(b"BOB"))

    shown = (b"Plain line\r\n\x0b[1EColour \x0b[zz bad\r\n\x06A \x06B \x06W \x06X \x06Q\r\n"
             b"\x0bI \x0bJ \x0bO \x0bR \x0bW \x0b]497 \x0b]123\x0b]\r\n\x04\x05\x02\x03\r\n"
             b"\x1b[2J\x1b[1;33mAnsi\x1b[0m\r\n\x0c\x17\r\n\r\n" + b"line\r\n" * 30 + b"Press Enter\x01\r\n")
    write("showfile", "codes", bytes([7, 2, 14, 1, 0, 1, 24]) + field(b"\rYn\r") + shown)
    write("showfile", "paged", bytes([0, 1, 14, 0, 1, 1, 10]) + field(b"xxxxxxx") + b"row\n" * 60)
    write("showfile", "cut-codes", bytes([3, 2, 15, 1, 0, 0, 24]) + field(b"N") + b"\x06\r\n\x0b\r\n\x0b[\r\n\x0b[1\r\n\x0b]49\r\n\x1b[2")

    write("stream", "sgr", b"\x00\x10" + b"\x1b[1;33;44mHello\x1b[0m\r\n\x1b[5;7mX\x1b[K\x1b[2J")
    write("stream", "moves", b"\x00\x05" + b"\x1b[10;70HAB\x1b[s\x1b[99B\x1b[99C\x1b[u\x1b[5A\x1b[3Dz\ttab\x08\x07")
    write("stream", "scroll", b"\x01\x00" + b"line\r\n" * 40 + b"\x1b[?25l\x1b(B\x1b7" + b"\x1b[" + b"1;" * 40 + b"m")

    write("keys", "xterm", b"\x01" + b"\x00" + field(b"\x1b[A\x1b[1;5B\x1bOP\x1b[15~\x1b[3~") + b"\x30" + field(b"\x1b") + b"\x00" + field(b"x\r\n\x7f"))
    write("keys", "linux", b"\x02" + b"\x00" + field(b"\x1b[[A\x1b[[E\x1b[1~\x1b[4~") + b"\x00" + field("é€☺".encode()))
    write("keys", "partial", b"\x00" + b"\x64" + field(b"\x1b[") + b"\x05" + field(b"1") + b"\x00" + field(b"~\x1b\x1bx\xc3"))

    write("prompt", "typing", b"\x00\x28\x00\x01\x4a\x08\x07\x01" + b"Subject line\r" + b"word " * 20 + b"\r\x09tabbed\x08\x7f\r" + b"nY!")
    write("prompt", "no-space", b"\x00\x05\x01\x00\x0a\x28\x14\x00" + b"abcdefgh\r" + b"x" * 30 + b"\r\x0fback\rN ")
    write("prompt", "controls", b"\x01\x00\x02\x01\x00\x00\xff\x01" + bytes(range(32)) + b"\r" + bytes(range(128, 256)) + b"\ry")

    write("session", "post", b"\r2Subject\rHello there.\rA second line.\r\rY\r3")
    write("session", "bad-word", b"\r2Subj\rwhat the heck\r\rY\r\rQ")
    write("session", "menus", b"\r1\r\rB\r\r4\r\r5\r\r6\r\rQ")
    write("session", "long-message", b"\r2" + b"S" * 80 + b"\r" + b"word " * 400 + b"\rN\rQ")


if __name__ == "__main__":
    main()
