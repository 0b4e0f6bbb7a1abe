#!/usr/bin/env python3
"""A whole door session (start, post a message, view it, Q) with the caller
on a socketpair, CPU time (user + sys) beside cat sending the bytes that
session's caller received and beside session_floor doing the session's
system work with no door logic, and the door's peak RSS: the table's session rows
(bench/table.py) by themselves, with the number of runs given.

  bench/session/session_bench.py [BUILD_DIR]    (RUNS=7 by default)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import table  # noqa: E402  (the session's steps, its runner and cat's baseline)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(os.environ.get("RUNS", "7"))
    cpu, base, floor, rss, got = table.session_rows(os.path.join(build, "pirax"), runs)
    print("whole session (start, post a message, view it, Q), median of %d runs:" % runs)
    print("  door CPU user+sys %.2f ms; cat sending its %d bytes %.2f ms; %.2f x" %
          (cpu * 1e3, len(got), base * 1e3, cpu / base if base > 0 else 0.0))
    if floor > 0:
        print("  the session's system work with no door logic %.2f ms (%.2f x cat); the door %.2f x that" %
              (floor * 1e3, floor / base if base > 0 else 0.0, cpu / floor))
    print("  peak RSS %.1f MiB" % (rss / 1024.0))


if __name__ == "__main__":
    main()
