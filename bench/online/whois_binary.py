#!/usr/bin/env python3
"""The built door's WhoIsOnline: CPU per listing over a 250-line USERON.BBS
with a Kestrix.Use beside it (the board online_bench writes), the caller
on a socketpair read as fast as it comes, no console. A session that lists
20 times, less one that lists none, over 20; the median of nine pairs.

  bench/online/whois_binary.py BUILD_DIR

The table's row puts it beside the same listing in-process (online_bench,
the runtime alone on the real platform) from the same run."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import table  # noqa: E402  (the caller on a socketpair, as every door row runs it)
SAMPLE = os.path.join(HERE, "..", "..", "sample")
DROP = (b"BENCH BOARD\r\nMARY\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
        b"CALLER\r\nNUMBER 1\r\nTORONTO\r\n1\r\n100\r\n60\r\n")
LISTINGS = 20
RUNS = 9
MENU = b"Make a Choice Now :"


def text(s, size):
    b = s.encode()[:size]
    return bytes([len(b)]) + b + b"\0" * (size - len(b))


def write_board(tmp, lines):
    """A busy board as online_bench's: one line in five free, door
    activities, a message waiting for one line in ten."""
    shutil.copytree(SAMPLE, tmp, dirs_exist_ok=True)
    with open(os.path.join(tmp, "DORINFO1.DEF"), "wb") as f:
        f.write(DROP)
    cfg = bytearray(open(os.path.join(tmp, "PIRAX01.CFG"), "rb").read())
    cfg[208] = 1  # multi-node
    with open(os.path.join(tmp, "PIRAX01.CFG"), "wb") as f:
        f.write(cfg)
    ra = os.path.join(tmp, "RA")
    os.makedirs(ra)
    useron, kestrix = b"", b""
    for line in range(1, lines + 1):
        rec, krec = bytearray(67), bytearray(2124)
        if line % 5:
            rec[0:36] = text("Caller Number %d" % line, 35)
            rec[37] = line * 7 & 0xFF
            rec[38] = (line >> 2) & 0xFF
            rec[39:65] = text("City Of Line %d" % line, 25)
            rec[65] = int(line % 7 == 0)
            rec[66] = line % 4
            if line % 8 == 3:
                krec[37:68] = text("Playing Trade Wars 2002 on line %d" % line, 30)
        useron += bytes(rec)
        kestrix += bytes(krec)
        if line % 10 == 1:
            with open(os.path.join(ra, "node%02d.ra" % line), "wb") as f:
                f.write(b"waiting\r\n")
    with open(os.path.join(ra, "USERON.BBS"), "wb") as f:
        f.write(useron)
    with open(os.path.join(ra, "Kestrix.Use"), "wb") as f:
        f.write(kestrix)
    return ra


def session_cpu(pirax, tmp, ra, listings):
    """CPU seconds (user + sys) of a session: banner, the listings (4, then
    the Enter the listing waits for), Q."""
    steps = [(b"Continue :", b"\r")]
    for _ in range(listings):
        steps += [(MENU, b"4"), (b"Continue :", b"\r")]
    steps += [(MENU, b"Q")]
    code, cpu, got, _ = table.run_on_socket([pirax, "-C", "PIRAX01.CFG"], tmp, steps, timeout=120,
                                            extra_env={"RA": ra})
    if code != 0 or got.count(b"Callers On-Line to") != listings:
        sys.exit("the listing session did not end as scripted")
    return cpu


def per_listing_us(build):
    """CPU per listing in microseconds, and the session with none (ms)."""
    pirax = os.path.abspath(os.path.join(build, "pirax"))
    diffs, bases = [], []
    with tempfile.TemporaryDirectory() as tmp:
        ra = write_board(tmp, 250)
        for _ in range(RUNS):
            full = session_cpu(pirax, tmp, ra, LISTINGS)
            none = session_cpu(pirax, tmp, ra, 0)
            diffs.append((full - none) / LISTINGS)
            bases.append(none)
    diffs.sort()
    bases.sort()
    return diffs[RUNS // 2] * 1e6, bases[RUNS // 2] * 1e3


def row(build):
    """The table's row: the built door beside the runtime in-process."""
    us, _ = per_listing_us(build)
    out = subprocess.run([os.path.join(build, "bench", "online", "online_bench"), "250"],
                         capture_output=True, text=True, check=True).stdout
    inproc = float(re.search(r"([\d.]+) us CPU per listing", out).group(1))
    return ("WhoIsOnline over 250 lines with Kestrix.Use, built door (20 listings less none): CPU per listing",
            "%.0f us" % us, "in-process: %.0f us" % inproc, "%.1f x" % (us / inproc))


if __name__ == "__main__":
    us, base_ms = per_listing_us(sys.argv[1] if len(sys.argv) > 1 else "build")
    print("WhoIsOnline in the built door, 250 lines with Kestrix.Use: %.0f us CPU per listing "
          "(a session of %d listings less one of none, median of %d; the session with none %.1f ms)"
          % (us, LISTINGS, RUNS, base_ms))
