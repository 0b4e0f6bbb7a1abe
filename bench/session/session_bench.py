#!/usr/bin/env python3
"""CPU time (user + sys) and peak RSS of whole door sessions (start, menu,
Q) with the caller on a socketpair, beside the session's wall time and the
waits the door must make (1 s after its start-up banner)."""
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

def board(tmp, src):
    shutil.copytree(src, tmp, dirs_exist_ok=True)
    with open(os.path.join(tmp, "DORINFO1.DEF"), "wb") as f:
        f.write(b"BENCH BOARD\r\nMARY\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                b"JOHN\r\nSMITH\r\nTORONTO\r\n1\r\n100\r\n60\r\n")

def vm_hwm(pid):
    """The door image's own peak RSS in KiB. ru_maxrss would count this
    Python's size too: a forked child carries it past exec."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0

def one(pirax, tmp):
    a, b = socket.socketpair()
    env = dict(os.environ, FOSSIL_COM1="fd:%d" % b.fileno(), DOS_CONSOLE="none")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    p = subprocess.Popen([pirax, "-C", "PIRAX01.CFG"], cwd=tmp, env=env, pass_fds=[b.fileno()],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    b.close()
    got = b""
    a.settimeout(10)
    sent_enter = sent_q = False
    peak = 0
    while True:
        peak = max(peak, vm_hwm(p.pid))
        try:
            chunk = a.recv(65536)
        except socket.timeout:
            break
        if not chunk:
            break
        got += chunk
        if not sent_enter and b"Continue :" in got:
            a.sendall(b"\r")
            sent_enter = True
        if sent_enter and not sent_q and b"Make a Choice Now" in got:
            a.sendall(b"Q")
            sent_q = True
    code = p.wait(timeout=20)
    wall = time.monotonic() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return code, cpu, wall, peak

def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pirax = os.path.abspath(os.path.join(build, "pirax"))
    src = os.path.join(os.path.dirname(__file__), "..", "..", "sample")
    runs = int(os.environ.get("RUNS", "5"))
    cpus, walls, rss = [], [], 0
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as tmp:
            board(tmp, src)
            code, cpu, wall, maxrss = one(pirax, tmp)
            if code != 0:
                sys.exit("session ended with %d" % code)
            cpus.append(cpu)
            walls.append(wall)
            rss = max(rss, maxrss)
    cpus.sort()
    walls.sort()
    print("whole session (start, menu, Q), %d runs:" % runs)
    print("  CPU user+sys median %.4f s; wall median %.3f s beside 1.000 s of waits the door must make" %
          (cpus[len(cpus) // 2], walls[len(walls) // 2]))
    print("  peak RSS %.1f MiB" % (rss / 1024.0))

if __name__ == "__main__":
    main()
