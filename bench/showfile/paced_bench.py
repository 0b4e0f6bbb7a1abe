#!/usr/bin/env python3
"""The built door at the caller's pace: CPU the door spends from the key to
the last byte of a ShowFile, beside the CPU cat spends sending the same file
to the same reader, and the door's private memory at the menu.

  bench/showfile/paced_bench.py BUILD_DIR

Rows:
- a caller taking 1 MB/s and 100 KB/s: the reader receives up to 16 KiB at a
  time and sleeps until its pace allows the next, with a 64 KiB socket
  receive buffer; door and cat are read by the same reader;
- the same file at full speed (no pacing), the door's CPU from the key to
  the last byte beside cat's whole-process CPU;
- private memory (Private_Clean + Private_Dirty of smaps_rollup) of a door
  idle at its menu that has never shown a file, and of one back at the menu
  after showing the 4 MiB file; beside cat holding a socket open. A second
  door idles at its menu on a board of its own meanwhile, as on any board
  with more than one node, so the program's pages both have touched count
  as shared, not as either door's own.
The door's CPU is read from /proc/PID/task/*/schedstat (nanoseconds run)
just before the key and once the last byte has arrived, so its start-up is
not counted; cat's is its whole process (wait4), start-up included. Each
figure is the median of RUNS runs (FULL_SPEED_RUNS at full speed), door
and cat taken in turn."""
import os
import select
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import binary_bench  # noqa: E402  (the bench file, the board and the door's launch)

RUNS = 3
# The full-speed row costs a second a run (the door's start-up wait) and
# moves most from run to run: the median of more runs.
FULL_SPEED_RUNS = 9
PIECE = 16 << 10
RCVBUF = 64 << 10


def median(v):
    v = sorted(v)
    return v[len(v) // 2]


def run_ns(pid):
    """Nanoseconds the process has run on a CPU, over all its threads."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            total += int(f.read().split()[0])
    return total


def private_kib(pid):
    """Private_Clean + Private_Dirty of the whole process, in KiB."""
    total = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total


class PacedReader:
    """The caller's end: receives at most PIECE bytes at a time and never
    faster than rate bytes a second (None: as fast as it comes)."""

    def __init__(self, sock, rate):
        self.sock, self.rate = sock, rate
        self.got = bytearray()
        self.at = 0
        self.t0 = None
        self.paced = 0  # bytes received since the pace began

    def start_pace(self):
        self.t0, self.paced = time.monotonic(), 0

    def until(self, mark, timeout=120.0):
        start = self.at
        end = time.monotonic() + timeout
        while True:
            i = self.got.find(mark, start)
            if i >= 0:
                self.at = i + len(mark)
                return
            start = max(self.at, len(self.got) - len(mark))
            if self.rate and self.t0 is not None:
                due = self.t0 + self.paced / self.rate
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                raise RuntimeError("no %r from the sender" % mark)
            chunk = self.sock.recv(PIECE)
            if not chunk:
                raise RuntimeError("the sender hung up before %r" % mark)
            self.got += chunk
            self.paced += len(chunk)


def reader_pair():
    a, b = socket.socketpair()
    a.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RCVBUF)
    return a, b


def cat_cpu(path, rate):
    """cat of the file to the paced reader: cat's whole-process CPU seconds."""
    a, b = reader_pair()
    p = subprocess.Popen(["cat", path], stdout=b.fileno())
    b.close()
    r = PacedReader(a, rate)
    r.start_pace()
    r.until(binary_bench.MARK)
    _, status, ru = os.wait4(p.pid, 0)
    a.close()
    return ru.ru_utime + ru.ru_stime


def door_at_menu(argv, tmp, rate=None):
    """The door (argv, or the pirax it names) started on the board with the
    caller at its menu."""
    if isinstance(argv, str):
        argv = [argv, "-C", "PIRAX01.CFG"]
    a, b = reader_pair()
    env = binary_bench.door_env(b.fileno(), "", "none")
    env.pop("PIRAX_WATCH", None)
    p = subprocess.Popen(argv, cwd=tmp, env=env, pass_fds=[b.fileno()],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    b.close()
    r = PacedReader(a, rate)
    r.until(b"Continue :")
    a.sendall(b"\r")
    r.until(b"Make a Choice Now :")
    return p, a, r


def settle(pid, quiet=0.05, limit=2.0):
    """Waits until the process has run no more for a little while."""
    end = time.monotonic() + limit
    last = run_ns(pid)
    while time.monotonic() < end:
        time.sleep(quiet)
        now = run_ns(pid)
        if now == last:
            return
        last = now


def door_cpu(door, tmp, rate):
    """The door's CPU seconds from the key (choice 1) to the last byte of the
    file at the paced reader, and its private KiB back at the menu."""
    p, a, r = door_at_menu(door, tmp, rate)
    try:
        settle(p.pid)
        before = run_ns(p.pid)
        r.start_pace()
        a.sendall(b"1")
        r.until(binary_bench.MARK)
        after = run_ns(p.pid)
        r.until(b"Make a Choice Now :")
        settle(p.pid)
        mem = private_kib(p.pid)
    finally:
        binary_bench.end_door(p, a)
    return (after - before) / 1e9, mem


def idle_private(pirax, tmp):
    """Private KiB of a door idle at its menu that has shown no file."""
    p, a, _ = door_at_menu(pirax, tmp)
    try:
        settle(p.pid)
        return private_kib(p.pid)
    finally:
        binary_bench.end_door(p, a)


def compare(pirax, tmp, path, rate, runs=RUNS, with_peer=True):
    """Medians of the door's CPU, cat's, the door's private KiB after, and
    the plain block sender's CPU (0 where it was not built)."""
    peer = os.path.join(os.path.dirname(pirax), "bench", "showfile", "block_door")
    doors, cats, mems, peers = [], [], [], []
    for _ in range(runs):
        cats.append(cat_cpu(path, rate))
        cpu, mem = door_cpu(pirax, tmp, rate)
        doors.append(cpu)
        mems.append(mem)
        if with_peer and os.path.exists(peer):
            peers.append(door_cpu([peer, path], tmp, rate)[0])
    return median(doors), median(cats), median(mems), median(peers) if peers else 0.0


def peer_row(what, peer, cat):
    return ("%s: the least a door can cost (bench/showfile/block_door, 64 KiB write()s, no key look)" % what,
            "%.1f ms" % (peer * 1e3), "cat: %.1f ms" % (cat * 1e3), "%.2f x" % (peer / cat))


class Neighbour:
    """A second door at its menu on a board of its own, for as long as the
    block runs. It has shown a short file once, as the nodes of a board do,
    so the program's pages for showing one are not either door's own."""

    def __init__(self, pirax):
        self.pirax = pirax

    def __enter__(self):
        self.tmp = tempfile.TemporaryDirectory()
        binary_bench.board(self.tmp.name, b"x\r\n" + binary_bench.MARK + b"\r\n")
        self.p, self.a, r = door_at_menu(self.pirax, self.tmp.name)
        self.a.sendall(b"1")
        r.until(binary_bench.MARK)
        r.until(b"Make a Choice Now :")
        return self

    def __exit__(self, *exc):
        binary_bench.end_door(self.p, self.a)
        self.tmp.cleanup()


def rows(pirax):
    with Neighbour(pirax):
        return measured_rows(pirax)


def measured_rows(pirax):
    text = binary_bench.bench_text()
    # At 100 KB/s a quarter of the file says the same per byte in a quarter
    # of the time.
    quarter = text[: len(text) // 4 - len(binary_bench.MARK) - 2].rsplit(b"\r\n", 1)[0] + b"\r\n" + \
        binary_bench.MARK + b"\r\n"
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        binary_bench.board(tmp, text)
        path = os.path.join(tmp, "TXTFILES", "PIRAX.ASC")
        never = median([idle_private(pirax, tmp) for _ in range(RUNS)])
        door, cat, shown, peer = compare(pirax, tmp, path, None, runs=FULL_SPEED_RUNS)
        out.append(("ShowFile 4 MiB at full speed, no console: door CPU from the key to the last byte",
                    "%.1f ms" % (door * 1e3), "cat's whole-process CPU: %.1f ms" % (cat * 1e3),
                    "%.2f x" % (door / cat)))
        peers = [peer_row("The same file at full speed", peer, cat)] if peer else []
        door, cat, _, peer = compare(pirax, tmp, path, 1e6)
        out.append(("ShowFile 4 MiB to a caller paced at 1 MB/s: door CPU", "%.1f ms" % (door * 1e3),
                    "cat to the same paced reader: %.1f ms" % (cat * 1e3), "%.2f x" % (door / cat)))
        if peer:
            peers.append(peer_row("The same at 1 MB/s", peer, cat))
        with open(path, "wb") as f:
            f.write(quarter)
        door, cat, _, _ = compare(pirax, tmp, path, 1e5, with_peer=False)
        out.append(("ShowFile 1 MiB to a caller paced at 100 KB/s: door CPU", "%.1f ms" % (door * 1e3),
                    "cat to the same paced reader: %.1f ms" % (cat * 1e3), "%.2f x" % (door / cat)))
        out += peers
    base = binary_bench.idle_cat(private_kib)
    out.append(("Private memory at the menu, never having shown a file", "%d KiB" % never,
                "cat holding a socket: %d KiB" % base, "%.1f x" % (never / base)))
    out.append(("Private memory back at the menu after showing the 4 MiB file", "%d KiB" % shown,
                "cat holding a socket: %d KiB" % base, "%.1f x" % (shown / base)))
    return out


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    for row in rows(os.path.join(build, "pirax")):
        print("| %s | %s | %s | %s |" % row)


if __name__ == "__main__":
    main()
