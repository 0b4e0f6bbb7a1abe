#!/usr/bin/env python3
"""The house's layer rules, checked on the includes.

Dependencies point one way: the door's application -> its runtime ->
platform; the editor -> kit -> screen; both -> common -> dos. Nothing under
platform/ knows the door or the editor. A program takes the platform's
seams it uses: the host (platform/host.h) and the terminal
(platform/terminal.h) for both, the caller's link (platform/fossil/) and
the door's platform that joins the three (platform/platform.h) for the
door only. Each row below names a folder (or a file's path without its
ending) and what nothing in it may reach, directly or through the headers
it includes.

The same rules hold on the programs' link lines (from BUILD_DIR's
build.ninja): the door links no editor or kit, the editor no door and no
link code; and on the built programs themselves (nm): no symbol of a layer
a program may not carry, whichever library would bring it.

Usage: check_layers.py SOURCE_DIR [BUILD_DIR]
"""
import os
import re
import shutil
import subprocess
import sys

SOURCE_FOLDERS = ("platform", "common", "door", "editor")

# (folder, what its files may never reach)
RULES = [
    ("platform/", ("door/", "editor/", "common/", "tests/", "fuzz/", "bench/")),
    ("platform/dos/", ("platform/fossil/", "platform/screen/", "platform/kit/", "platform/platform.h",
                       "platform/host.h", "platform/terminal.h", "platform/watch/")),
    ("platform/charset/", ("platform/dos/", "platform/fossil/", "platform/screen/", "platform/kit/",
                           "platform/watch/")),
    ("platform/fossil/", ("platform/screen/", "platform/kit/", "platform/platform.h", "platform/watch/")),
    ("platform/screen/", ("platform/fossil/", "platform/kit/", "platform/platform.h", "platform/watch/")),
    ("platform/host", ("platform/fossil/", "platform/screen/", "platform/kit/", "platform/platform.h",
                       "platform/terminal.h", "platform/watch/")),
    # The watch lies between the screen and host below and the terminal above.
    ("platform/watch/", ("platform/fossil/", "platform/kit/", "platform/platform.h", "platform/terminal.h")),
    ("platform/terminal", ("platform/fossil/", "platform/kit/", "platform/platform.h")),
    ("platform/kit/", ("platform/fossil/", "platform/platform.h")),
    ("common/", ("door/", "editor/", "platform/fossil/", "platform/screen/", "platform/kit/",
                 "platform/platform.h")),
    ("door/runtime/", ("door/app/", "editor/", "platform/kit/")),
    ("door/", ("editor/", "platform/kit/")),
    ("editor/", ("door/", "platform/fossil/", "platform/platform.h")),
]

# The runtime's parts, bottom to top: session output, the status display, the
# session watch, key input, line input, file display, the multi-node
# functions. Each may reach the parts below it, never one above it, the
# runtime that builds and joins them, or the whole joined platform (a part
# takes the seams it uses).
RUNTIME_PARTS = [
    ("door/runtime/session_io",),
    ("door/runtime/status_display",),
    ("door/runtime/session_watch",),
    ("door/runtime/key_input",),
    ("door/runtime/line_input",),
    ("door/runtime/showfile",),
    ("door/runtime/multinode", "door/runtime/online", "door/runtime/roster"),
]
for _i, _part in enumerate(RUNTIME_PARTS):
    _above = tuple(f for later in RUNTIME_PARTS[_i + 1:] for f in later)
    for _files in _part:
        RULES.append((_files, _above + ("door/runtime/runtime.h", "platform/platform.h")))

# Holes the house knows of, each with the one header that opens it.
# A hole that closes must leave this list; a new one fails.
KNOWN = {}

# (program, libraries its link line may never name)
LINK_RULES = [
    ("pirax", ("libeditor.a", "libkit.a")),
    ("piraxcfg", ("libdoor_app.a", "libdoor_runtime.a", "libfossil.a", "libplatform.a")),
]
KNOWN_LINKS = set()

# (program, namespaces and classes none of its symbols may name)
SYMBOL_RULES = [
    ("pirax", ("editor::", "kit::")),
    ("piraxcfg", ("door::", "fossil::", "Platform::")),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(root):
    for top in SOURCE_FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def direct_includes(root, path, cache):
    if path not in cache:
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                cache[path] = [p for p in INCLUDE.findall(f.read()) if os.path.exists(os.path.join(root, p))]
        except OSError:
            cache[path] = []
    return cache[path]


def reach(root, start, cache):
    """Every project header start reaches, each with the file that includes it."""
    seen = {}
    todo = [(p, start) for p in direct_includes(root, start, cache)]
    while todo:
        path, includer = todo.pop()
        if path in seen:
            continue
        seen[path] = includer
        todo.extend((p, path) for p in direct_includes(root, path, cache))
    return seen


def link_lines(build):
    """Each program's LINK_LIBRARIES from build.ninja."""
    lines, program = {}, None
    with open(os.path.join(build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"build (\S+): CXX_EXECUTABLE_LINKER", line)
            if m:
                program = os.path.basename(m.group(1))
            elif program and line.strip().startswith("LINK_LIBRARIES ="):
                lines[program] = line.split("=", 1)[1].split()
                program = None
    return lines


def check_links(build, broken):
    lines = link_lines(build)
    used = set()
    for program, forbidden in LINK_RULES:
        if program not in lines:
            broken.append(f"no link line for {program} in {build}/build.ninja")
            continue
        for lib in lines[program]:
            for f in forbidden:
                if os.path.basename(lib) != f:
                    continue
                if (program, f) in KNOWN_LINKS:
                    used.add((program, f))
                else:
                    broken.append(f"{program} links {lib}")
    for key in KNOWN_LINKS:
        if key not in used:
            broken.append(f"known link {key[0]} -> {key[1]} is gone: take it off the list")


def check_symbols(build, broken):
    nm = shutil.which("nm")
    if nm is None:
        broken.append("nm not found: the built programs' symbols cannot be checked")
        return
    for program, forbidden in SYMBOL_RULES:
        path = os.path.join(build, program)
        try:
            out = subprocess.run([nm, "-C", path], capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError) as e:
            broken.append(f"cannot read the symbols of {path}: {e}")
            continue
        for name in forbidden:
            # A whole name: "Platform::" is not "TestPlatform::".
            hits = [line for line in out.splitlines()
                    if re.search(r"(?<![A-Za-z0-9_])" + re.escape(name), line)]
            if hits:
                broken.append(f"{program} carries {len(hits)} {name} symbols, e.g. {hits[0].split(' ', 2)[-1]}")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    build = sys.argv[2] if len(sys.argv) > 2 else None
    cache = {}
    broken, used = [], set()
    for src in sorted(sources(root)):
        reached = reach(root, src, cache)
        for folder, forbidden in RULES:
            if not src.startswith(folder):
                continue
            for target, via in sorted(reached.items()):
                for f in forbidden:
                    if not target.startswith(f):
                        continue
                    known = KNOWN.get((folder, f))
                    if known is not None and via == known:
                        used.add((folder, f))
                        continue
                    broken.append(f"{src} reaches {target} (through {via}): {folder} may not reach {f}")
    for key in KNOWN:
        if key not in used:
            broken.append(f"known hole {key[0]} -> {key[1]} is closed: take it off the list")
    if build:
        check_links(build, broken)
        check_symbols(build, broken)
    for line in broken:
        print("FAIL:", line)
    if broken:
        return 1
    links = f", {len(LINK_RULES)} link rules, {len(SYMBOL_RULES)} symbol rules" if build else ""
    print(f"layers: {len(RULES)} include rules{links} hold ({len(KNOWN) + len(KNOWN_LINKS)} known holes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
