#!/usr/bin/env python3
"""CPU seconds a door uses while it waits at its menu with nothing typed,
for 5 minutes of (faketime, 60 times faster) time, until it drops the idle
caller; beside the 300 s a door that polls without sleeping would burn."""
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pirax = os.path.abspath(os.path.join(build, "pirax"))
    src = os.path.join(os.path.dirname(__file__), "..", "..", "sample")
    if not shutil.which("faketime"):
        print("faketime not installed; skipped")
        return
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(src, tmp, dirs_exist_ok=True)
        with open(os.path.join(tmp, "DORINFO1.DEF"), "wb") as f:
            f.write(b"BENCH BOARD\r\nMARY\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
                    b"JOHN\r\nSMITH\r\nTORONTO\r\n1\r\n100\r\n60\r\n")
        a, b = socket.socketpair()
        env = dict(os.environ, FOSSIL_COM1="fd:%d" % b.fileno(), DOS_CONSOLE="none")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.monotonic()
        p = subprocess.Popen(["faketime", "-f", "+0 x60", pirax, "-C", "PIRAX01.CFG"], cwd=tmp, env=env,
                             pass_fds=[b.fileno()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        b.close()
        got = b""
        a.settimeout(60)
        entered = False
        while True:
            try:
                chunk = a.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            got += chunk
            if not entered and b"Continue :" in got:
                a.sendall(b"\r")
                entered = True
        code = p.wait(timeout=60)
        wall = time.monotonic() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print("idle at the menu until the inactivity drop (exit %d): ~5 min of door time in %.1f s real" % (code, wall))
    print("  CPU user+sys %.4f s (goal < 0.05 s; a busy-polling door: ~300 s)" % cpu)

if __name__ == "__main__":
    main()
