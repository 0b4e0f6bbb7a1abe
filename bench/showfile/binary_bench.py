#!/usr/bin/env python3
"""The built door end to end: ShowFile of a 4 MiB file (choice 1, the
previous message) to a caller on a socketpair who reads as fast as it can,
timed from the key to the file's last byte at the caller, beside cat of the
same file to the same reader in the same run; and the door's wake-ups per
idle minute at its menu.

  bench/showfile/binary_bench.py BUILD_DIR

Each ShowFile figure is the median of five runs interleaved with five runs
of cat. Variants: no console (DOS_CONSOLE=none); a console on a pty that a
cat drains (the sysop's mirror drawn); the caller's link through the
telnet and utf8 options (fd:N,telnet,utf8)."""
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "sample")
DROP = (b"BENCH BOARD\r\nMARY\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
        b"JOHN\r\nSMITH\r\nTORONTO\r\n1\r\n100\r\n60\r\n")
SIZE = 4 << 20
MARK = b"END OF THE BENCH FILE"
RUNS = 5


def median(v):
    v = sorted(v)
    return v[len(v) // 2]


def bench_text():
    """4 MiB of 78-character lines of ordinary text, the last one marked."""
    lines, size, i = [], 0, 0
    while size < SIZE - 80:
        line = ("Line %d: the quick brown fox jumps over the lazy dog, again" % i).ljust(78, ".")
        lines.append(line.encode() + b"\r\n")
        size += 80
        i += 1
    text = b"".join(lines)
    return text + MARK.ljust(SIZE - len(text) - 2, b"!") + b"\r\n"


def board(tmp, text):
    shutil.copytree(SAMPLE, tmp, dirs_exist_ok=True)
    with open(os.path.join(tmp, "DORINFO1.DEF"), "wb") as f:
        f.write(DROP)
    with open(os.path.join(tmp, "TXTFILES", "PIRAX.ASC"), "wb") as f:
        f.write(text)


class Reader:
    """The caller's side of a socketpair: everything received, kept in one
    buffer, searched only where new bytes arrived."""

    def __init__(self, sock):
        self.sock, self.got, self.buf = sock, bytearray(), bytearray(1 << 20)
        self.at = 0  # just past the last mark found

    def until(self, mark, timeout=30.0):
        start = self.at
        end = time.monotonic() + timeout
        view = memoryview(self.buf)
        while True:
            i = self.got.find(mark, start)
            if i >= 0:
                self.at = i + len(mark)
                return time.perf_counter()
            start = max(self.at, len(self.got) - len(mark))
            if time.monotonic() > end or not select.select([self.sock], [], [], timeout)[0]:
                raise RuntimeError("no %r from the door" % mark)
            n = self.sock.recv_into(view)
            if n == 0:
                raise RuntimeError("the door hung up before %r" % mark)
            self.got += view[:n]


def cat_once(path):
    a, b = socket.socketpair()
    r = Reader(a)
    t0 = time.perf_counter()
    p = subprocess.Popen(["cat", path], stdout=b.fileno())
    b.close()
    t1 = r.until(MARK)
    p.wait()
    a.close()
    return t1 - t0


def door_env(fd, link_options, console):
    env = dict(os.environ, FOSSIL_COM1="fd:%d%s" % (fd, link_options), DOS_CONSOLE=console, TERM="xterm",
               LANG="C.UTF-8")
    for v in ("KX_DEBUG", "RA", "QUICK", "RASEM", "OUTBUFF", "LC_ALL", "LC_CTYPE"):
        env.pop(v, None)
    return env


class Pty:
    """A terminal the sysop watches from, drained as fast as it draws."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.drain = subprocess.Popen(["cat"], stdin=self.master, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)

    def close(self):
        os.close(self.slave)
        os.close(self.master)
        self.drain.kill()
        self.drain.wait()


def launch(argv, tmp, link_options, with_console):
    """The door (argv, then its -C) with the caller on a socketpair and, with
    a console, a drained pty as DOS_CONSOLE. Gives the process, the caller's
    end and the pty (or None)."""
    a, b = socket.socketpair()
    tty = Pty() if with_console else None
    env = door_env(b.fileno(), link_options, tty.path if tty else "none")
    p = subprocess.Popen(argv + ["-C", "PIRAX01.CFG"], cwd=tmp, env=env, pass_fds=[b.fileno()],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    b.close()
    return p, a, tty


def show_once(pirax, tmp, link_options="", with_console=False):
    p, a, tty = launch([pirax], tmp, link_options, with_console)
    r = Reader(a)
    try:
        r.until(b"Continue :")
        a.sendall(b"\r")
        r.until(b"Make a Choice Now :")
        t0 = time.perf_counter()
        a.sendall(b"1")
        t1 = r.until(MARK)
        r.until(b"Make a Choice Now :")
    finally:
        end_door(p, a, tty)
    return t1 - t0


def idle_cat(measure):
    """What measure(pid) reads of a cat holding a socket open, idle: the
    baseline beside the door's memory rows."""
    a, b = socket.socketpair()
    p = subprocess.Popen(["cat"], stdin=b.fileno(), stdout=subprocess.DEVNULL)
    b.close()
    time.sleep(0.2)
    value = measure(p.pid)
    a.close()
    p.wait()
    return value


def end_door(p, a, tty=None):
    """Q to the door at its menu; a door that does not end of it is killed.
    The caller's end (and the console's pty) closed either way."""
    try:
        a.sendall(b"Q")
        p.wait(timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        pass
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        a.close()
        if tty:
            tty.close()


def showfile_rows(pirax):
    text = bench_text()
    with tempfile.TemporaryDirectory() as tmp:
        board(tmp, text)
        path = os.path.join(tmp, "TXTFILES", "PIRAX.ASC")
        variants = [("ShowFile 4 MiB, built binary, caller on a socketpair, no console, key to last byte", "", False),
                    ("the same, a console on a pty drawing (a reader drains it)", "", True),
                    ("the same over fd:N,telnet,utf8, no console", ",telnet,utf8", False)]
        cat, shows = [], [[] for _ in variants]
        for _ in range(RUNS):
            cat.append(cat_once(path))
            for i, (_, opts, console) in enumerate(variants):
                shows[i].append(show_once(pirax, tmp, opts, console))
    c = median(cat)
    rows = []
    for (name, _, _), times in zip(variants, shows):
        s = median(times)
        rows.append((name, "%.1f ms" % (s * 1e3), "cat of the file: %.1f ms" % (c * 1e3), "%.2f x" % (s / c)))
    return rows


def ctxt_switches(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def door_pid(pid):
    """The door under a faketime wrapper, which forks it and waits."""
    for _ in range(100):
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                kids = f.read().split()
            if kids:
                return int(kids[0])
        except OSError:
            pass
        time.sleep(0.01)
    return pid


def idle_wakeups(pirax, with_console, minutes=3):
    """Sleeps the door ends (voluntary context switches) per idle minute at
    its menu, over three door minutes under faketime x60."""
    with tempfile.TemporaryDirectory() as tmp:
        board(tmp, b"x\r\n")
        p, a, tty = launch(["faketime", "-f", "+0 x60", pirax], tmp, "", with_console)
        r = Reader(a)
        try:
            r.until(b"Continue :")
            a.sendall(b"\r")
            r.until(b"Make a Choice Now :")
            time.sleep(0.3)
            door = door_pid(p.pid)
            before = ctxt_switches(door)
            time.sleep(minutes)  # at x60 a real second is a door minute
            after = ctxt_switches(door)
        finally:
            a.sendall(b"Q")
            p.wait()
            a.close()
            if tty:
                tty.close()
    return (after - before) / minutes


def wakeup_rows(pirax):
    if not shutil.which("faketime"):
        return []
    none, console = idle_wakeups(pirax, False), idle_wakeups(pirax, True)
    return [("Wake-ups per idle minute at the menu, no console, nobody watching", "%.1f" % none,
             "goal: 1 (the minute boundary)", "%.1f x" % none),
            ("Wake-ups per idle minute at the menu, a console attached", "%.1f" % console,
             "goal: 12 (the 5-second status redraw)", "%.2f x" % (console / 12))]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    pirax = os.path.join(build, "pirax")
    for row in showfile_rows(pirax) + wakeup_rows(pirax):
        print("| %s | %s | %s | %s |" % row)


if __name__ == "__main__":
    main()
