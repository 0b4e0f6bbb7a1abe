#!/usr/bin/env python3
"""The benchmark table: each PIRAX figure beside a baseline measured in the
same run on the same machine, printed as one markdown table.

  bench/table.py BUILD_DIR

Rows: CPU per idle minute at the menu (beside cat blocked on the same kind
of socket under the same faketime); the same with the watch socket offered
and nobody watching, and with one watcher attached (beside PIRAX_WATCH=off);
the built door's ShowFile from the key to the last byte, without and with a
console and through the link options, and its wake-ups per idle minute
(bench/showfile/binary_bench.py); the door's CPU for a ShowFile at full
speed and to a caller paced at 1 MB/s and 100 KB/s beside cat's to the
same reader, and its private memory at the menu before and after
(bench/showfile/paced_bench.py); ShowFile throughput in-process (beside
cat, from showfile_bench); CPU and peak memory of a whole session (beside
cat sending the same bytes, and beside bench/session/session_floor doing
the session's system work with no door logic); WhoIsOnline over 250 lines (beside a 2-line listing, from
online_bench), and in the built door (beside the same in-process,
bench/online/whois_binary.py); the editor's time from a key to its redrawn screen on a pty
(beside a pty that only echoes the key)."""
import fcntl
import os
import platform
import pty
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "showfile"))
import binary_bench  # noqa: E402  (the built door's ShowFile and wake-up rows)
import paced_bench  # noqa: E402  (the door's CPU at the caller's pace, its private memory)
sys.path.insert(0, os.path.join(HERE, "online"))
import whois_binary  # noqa: E402  (the built door's WhoIsOnline row)
SAMPLE = os.path.join(HERE, "..", "sample")
DROP = (b"BENCH BOARD\r\nMARY\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
        b"JOHN\r\nSMITH\r\nTORONTO\r\n1\r\n100\r\n60\r\n")


def median(v):
    v = sorted(v)
    return v[len(v) // 2]


def board(tmp):
    shutil.copytree(SAMPLE, tmp, dirs_exist_ok=True)
    with open(os.path.join(tmp, "DORINFO1.DEF"), "wb") as f:
        f.write(DROP)


def reap(p):
    """Waits for a child: its exit code and CPU seconds (user + sys, with
    the children it waited for, as a faketime wrapper's)."""
    _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, ru.ru_utime + ru.ru_stime


def peak_kib(pid, known=0):
    """The process image's own high-water RSS (VmHWM). ru_maxrss would not
    do: a child forked from this Python carries Python's size past exec."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return max(known, int(line.split()[1]))
    except OSError:
        pass
    return known


def run_on_socket(argv, cwd, steps, timeout=60, extra_env=None):
    """Runs argv with the caller on a socketpair (fd passed as FOSSIL_COM1),
    answering each (text, keys) step in turn. Gives exit code, CPU seconds,
    the bytes received and peak RSS (KiB)."""
    a, b = socket.socketpair()
    env = dict(os.environ, FOSSIL_COM1="fd:%d" % b.fileno(), DOS_CONSOLE="none")
    for v in ("KX_DEBUG", "RA", "QUICK", "RASEM", "OUTBUFF", "PIRAX_WATCH"):
        env.pop(v, None)
    env.update(extra_env or {})
    p = subprocess.Popen(argv, cwd=cwd, env=env, pass_fds=[b.fileno()],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    b.close()
    got, at, step, rss = b"", 0, 0, 0
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        rss = peak_kib(p.pid, rss)
        if not select.select([a], [], [], 0.05)[0]:
            continue
        chunk = a.recv(65536)
        if not chunk:
            break
        got += chunk
        while step < len(steps):
            i = got.find(steps[step][0], at)
            if i < 0:
                break
            at = i + len(steps[step][0])
            a.sendall(steps[step][1])
            step += 1
    a.close()
    code, cpu = reap(p)
    return code, cpu, got, rss


def cat_to_socket(data):
    """cat of data to a socketpair reader (CPU seconds), and the peak RSS
    (KiB) of a cat that holds its socket open."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        a, b = socket.socketpair()
        p = subprocess.Popen(["cat", f.name], stdout=b.fileno())
        b.close()
        while a.recv(65536):
            pass
        _, cpu = reap(p)
    return cpu, binary_bench.idle_cat(peak_kib)


def watch_socket(path, counts):
    """A watcher of the door's screen: attaches and reads every frame until
    the door ends; counts the frames."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    for _ in range(500):
        try:
            s.connect(path)
            break
        except OSError:
            time.sleep(0.01)
    else:
        return
    s.sendall(b"W\x04\x00PXW\x01")
    buf = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        buf += chunk
        while len(buf) >= 3:
            n = buf[1] | buf[2] << 8
            if len(buf) < 3 + n:
                break
            if buf[0] == ord("F"):
                counts["frames"] += 1
            buf = buf[3 + n:]
    s.close()


def idle_run(pirax, extra_env=None, watched=False):
    """The door at its menu until it drops the idle caller (5 minutes of door
    time under faketime x60): CPU seconds, wall seconds, frames a watcher got."""
    import threading
    counts = {"frames": 0}
    with tempfile.TemporaryDirectory() as tmp:
        board(tmp)
        watcher = None
        if watched:
            watcher = threading.Thread(target=watch_socket, args=(os.path.join(tmp, "pirax-node01.sock"), counts))
            watcher.start()
        t0 = time.monotonic()
        code, cpu, _, _ = run_on_socket(["faketime", "-f", "+0 x60", pirax, "-C", "PIRAX01.CFG"], tmp,
                                        [(b"Continue :", b"\r")], timeout=120, extra_env=extra_env)
        wall = time.monotonic() - t0
        if watcher:
            watcher.join(10)
    if code != 3:
        sys.exit("idle: the door ended with %d, not the inactivity drop" % code)
    return cpu, wall, counts["frames"]


def idle_row(pirax):
    """CPU per idle minute: the door at its menu until it drops the idle
    caller (5 minutes of door time under faketime x60), beside cat blocked
    reading the same kind of socket under the same faketime for as long.
    The door offers its screen on its watch socket; nobody watches."""
    if not shutil.which("faketime"):
        return None
    cpu, wall, _ = idle_run(pirax)
    a, b = socket.socketpair()
    p = subprocess.Popen(["faketime", "-f", "+0 x60", "cat"], stdin=b.fileno(), stdout=subprocess.DEVNULL)
    b.close()
    time.sleep(wall)
    a.close()
    _, base = reap(p)
    minutes = wall  # at x60 a real second is a door minute
    return ("CPU per idle minute at the menu (5 door minutes under faketime x60)",
            "%.2f ms" % (cpu / minutes * 1e3), "cat blocked on a socket, same faketime: %.2f ms" % (base / minutes * 1e3),
            "%.1f x" % (cpu / base) if base > 0 else "-")


def watch_rows(pirax):
    """What the watch socket costs an idle door: with nobody watching, beside
    the same door offering nothing (PIRAX_WATCH=off); with one watcher
    attached (a frame at each 5-second status redraw), beside the same."""
    if not shutil.which("faketime"):
        return []
    # Three rounds, the three kinds taken in turn so that a machine getting
    # busier or quieter weighs on all of them alike; the median of each.
    runs = {"off": [], "on": [], "seen": []}
    for _ in range(3):
        runs["off"].append(idle_run(pirax, extra_env={"PIRAX_WATCH": "off"}))
        runs["on"].append(idle_run(pirax))
        runs["seen"].append(idle_run(pirax, watched=True))
    med = lambda kind: sorted(runs[kind], key=lambda r: r[0] / r[1])[1]
    off, off_wall, _ = med("off")
    on, on_wall, _ = med("on")
    seen, seen_wall, frames = med("seen")
    per = lambda cpu, wall: cpu / wall * 1e3
    return [("Idle minute, watch socket offered and nobody watching", "%.2f ms" % per(on, on_wall),
             "PIRAX_WATCH=off, no socket: %.2f ms" % per(off, off_wall),
             "%.2f x" % (per(on, on_wall) / per(off, off_wall)) if off > 0 else "-"),
            ("Idle minute with one watcher attached (%d frames in 5 door minutes)" % frames,
             "%.2f ms" % per(seen, seen_wall), "PIRAX_WATCH=off: %.2f ms" % per(off, off_wall),
             "%.2f x" % (per(seen, seen_wall) / per(off, off_wall)) if off > 0 else "-")]


def showfile_row(build):
    out = subprocess.run([os.path.join(build, "bench", "showfile", "showfile_bench")],
                         capture_output=True, text=True, check=True).stdout
    cat = float(re.search(r"cat to a socketpair: .* = +([\d.]+) MB/s", out).group(1))
    show = re.search(r"ShowFile to a socketpair: .* = +([\d.]+) MB/s +\(([\d.]+) x cat\)", out)
    dark = re.search(r"mirror off: .* = +([\d.]+) MB/s +\(([\d.]+) x cat\)", out)
    return [("ShowFile in-process, 4 MiB to a caller on a socketpair, sysop's mirror on", "%s MB/s" % show.group(1),
             "cat: %.0f MB/s" % cat, "%s x cat's time" % show.group(2)),
            ("ShowFile in-process, mirror off", "%s MB/s" % dark.group(1), "cat: %.0f MB/s" % cat,
             "%s x cat's time" % dark.group(2))]


SESSION = [(b"Continue :", b"\r"), (b"Make a Choice Now :", b"2"), (b"Alias in Pirax (Y/N) ?", b"N"),
           (b"Re: ", b"Benchmark\r"),
           (b"01:", b"A line of the benchmark message, typed by the caller.\r"), (b"02:", b"\r"),
           (b"SAVE this Message", b"Y"), (b"Make a Choice Now :", b"1"), (b"Continue :", b"\r"),
           (b"Make a Choice Now :", b"Q")]


def session_rows(pirax, runs=7):
    """A whole session: start, post a message, view it, Q; after each, cat
    sending the bytes that session's caller received, and the session's
    system work done by a program with no door logic (floor_script), so a
    machine getting busier or quieter weighs on all alike. The median CPU
    of each side, the peak RSS and the bytes of the last session."""
    floor = os.path.join(os.path.dirname(pirax), "bench", "session", "session_floor")
    cpus, cats, floors, got, rss = [], [], [], b"", 0
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as tmp:
            board(tmp)
            code, cpu, got, peak = run_on_socket([pirax, "-C", "PIRAX01.CFG"], tmp, SESSION)
            if code != 0:
                sys.exit("session ended with %d" % code)
            cpus.append(cpu)
            rss = max(rss, peak)
            written = {n: open(os.path.join(tmp, n), "rb").read()
                       for n in ("Pirax.CLR", "TXTFILES/PIRAX.ANS", "TXTFILES/PIRAX.ASC")}
        cats.append(cat_to_socket(got)[0])
        if os.path.exists(floor):
            with tempfile.TemporaryDirectory() as tmp:
                board(tmp)
                script = os.path.join(tmp, "floor.script")
                with open(script, "wb") as f:
                    f.write(floor_script(got, written))
                code, cpu, floor_got, _ = run_on_socket([floor, script], tmp, SESSION)
                if code != 0 or floor_got != got:
                    sys.exit("the floor program's session went wrong (%d)" % code)
                floors.append(cpu)
    return median(cpus), median(cats), median(floors) if floors else 0.0, rss, got


def floor_script(got, written):
    """The session's system work in the door's order, for session_floor:
    the start-up wait, the colour file written and the configuration and
    drop file read, the node lock and watch socket, each screen sent up to
    the text the caller answers, the bad-word list read and the second wait
    when the message is finished, the two message files written when it is
    saved, the message read to be shown, the goodbye screen read at the
    end."""
    def rec(op, data=b""):
        return op + struct.pack("<I", len(data)) + data

    def ms(n):
        return struct.pack("<I", n)

    chunks, at, prev = [], 0, 0
    for marker, _ in SESSION:
        at = got.index(marker, at) + len(marker)
        chunks.append(got[prev:at])
        prev = at
    chunks.append(got[prev:])
    out = rec(b"D", ms(1000)) + rec(b"F", b"Pirax.CLR\0" + written["Pirax.CLR"])
    out += rec(b"R", b"PIRAX01.CFG") + rec(b"R", b"DORINFO1.DEF") + rec(b"L", b"pirax-node01")
    for i, (_, keys) in enumerate(SESSION):
        out += rec(b"S", chunks[i]) + rec(b"K", ms(len(keys)))
        if keys == b"\r" and SESSION[i][0] == b"02:":  # the message is finished
            out += rec(b"R", b"PIRAX.BAD") + rec(b"D", ms(1000))
        elif keys == b"Y":  # saved
            for name in ("TXTFILES/PIRAX.ANS", "TXTFILES/PIRAX.ASC"):
                out += rec(b"F", name.encode() + b"\0" + written[name])
        elif keys == b"1":  # shown
            out += rec(b"R", b"TXTFILES/PIRAX.ANS")
        elif keys == b"Q":
            out += rec(b"R", b"TXTFILES/GOODBYE.ANS")
    return out + rec(b"S", chunks[-1]) + rec(b"E")


def whois_row(build):
    exe = os.path.join(build, "bench", "online", "online_bench")
    def us(lines):
        out = subprocess.run([exe, str(lines)], capture_output=True, text=True, check=True).stdout
        return float(re.search(r"([\d.]+) us CPU per listing", out).group(1))
    short, full = us(2), us(250)
    return ("WhoIsOnline over 250 lines with Kestrix.Use, CPU per listing", "%.0f us" % full,
            "2-line listing: %.0f us" % short, "%.1f us a line" % ((full - short) / 248))


def pty_round_trips(argv, cwd, ready, warm, keys, marker, rounds):
    """Median time from writing each key to the arrival of marker after it,
    once ready has come and the warm keys have been answered."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TERM"] = "xterm"
        os.environ["DOS_CONSOLE"] = "stdio"
        os.execvp(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def until(mark, limit=10.0):
        buf, end = b"", time.monotonic() + limit
        while mark not in buf:
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("no %r from %s" % (mark, argv[0]))
            buf += os.read(fd, 65536)

    until(ready)
    for k in warm:
        os.write(fd, k)
        until(marker)
    times = []
    for _ in range(rounds):
        for k in keys:
            t0 = time.perf_counter()
            os.write(fd, k)
            until(marker)
            times.append(time.perf_counter() - t0)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return median(times)


def editor_row(piraxcfg):
    """The editor's menu: with a pull-down open, Right and Left move to the
    next menu and back; each frame ends by showing the cursor again."""
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(SAMPLE, "PIRAX01.CFG"), tmp)
        ed = pty_round_trips([piraxcfg], tmp, b"Configuration File Editor", [b" "], [b"\x1b[C", b"\x1b[D"],
                             b"\x1b[?25h", 50)
        echo = pty_round_trips(["sh", "-c", "stty raw -echo; echo ready; exec cat"], tmp, b"ready", [], [b"x"], b"x",
                               100)
    return ("Editor: a key (Right/Left in the menu) to its redrawn screen, on a pty", "%.2f ms" % (ed * 1e3),
            "a pty that only echoes: %.3f ms" % (echo * 1e3), "%.1f x" % (ed / echo))


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores (nproc), %s %s" % (model, os.cpu_count() or 0, platform.system(), platform.release())


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    pirax, piraxcfg = os.path.join(build, "pirax"), os.path.join(build, "piraxcfg")
    rows = []
    idle = idle_row(pirax)
    if idle:
        rows.append(idle)
    rows += watch_rows(pirax)
    rows += binary_bench.showfile_rows(pirax)
    rows += binary_bench.wakeup_rows(pirax)
    rows += paced_bench.rows(pirax)
    rows += showfile_row(build)
    cpu, base_cpu, floor_cpu, rss, got = session_rows(pirax)
    _, base_rss = cat_to_socket(got)
    rows.append(("Whole session (start, post a message, view it, Q): CPU", "%.1f ms" % (cpu * 1e3),
                 "cat sending its %d bytes: %.1f ms" % (len(got), base_cpu * 1e3),
                 "%.1f x" % (cpu / base_cpu) if base_cpu > 0 else "-"))
    if floor_cpu > 0:
        rows.append(("Whole session beside the least its system work costs", "%.1f ms" % (cpu * 1e3),
                     "the same waits, sends, reads, writes, lock and socket with no door logic: %.1f ms (%.1f x cat)"
                     % (floor_cpu * 1e3, floor_cpu / base_cpu if base_cpu > 0 else 0.0),
                     "%.1f x" % (cpu / floor_cpu)))
    rows.append(("Whole session: peak RSS", "%.1f MiB" % (rss / 1024.0), "cat, idle: %.1f MiB" % (base_rss / 1024.0),
                 "%.1f x" % (rss / base_rss)))
    rows.append(whois_row(build))
    rows.append(whois_binary.row(build))
    rows.append(editor_row(piraxcfg))
    print("Measured on: %s" % machine())
    print()
    print("| figure | PIRAX | beside it, same run | ratio |")
    print("|---|---|---|---|")
    for r in rows:
        print("| %s | %s | %s | %s |" % r)


if __name__ == "__main__":
    main()
