#!/usr/bin/env python3
"""Bytes the program sends to its terminal, measured from outside on an 80 x 25 pty
(no tmux in between; TERM=tmux-256color unless --term names another) with a 500-entry calendar, set beside a bare
curses program that shows the very same screens (bench/bare_curses_main.cpp).

Rows: the first screen (the directory), a resize to 100 x 30, opening the calendar, a Down
arrow moving the bar inside the page, a Down arrow that scrolls the list by one row, a page
of the list redrawn (PgDn: every list row new, the size of one changed frame), and 100 Down
arrows arriving at once.  Targets: Down inside the page at most 40 bytes, Down that scrolls
at most 150, the burst at most 3 times the PgDn frame, the first screen at most 10 % above
the bare program.  It is a benchmark: it reports, it does not fail on its figures.

Usage: bench/terminal_bytes.py [--term TERM] [build folder [program]]
  default build folder: build; default program: tembrola in the build folder
"""
import curses
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TERM = "tmux-256color"
COLUMNS, ROWS = 80, 25
QUIET = 0.4          # seconds without output that end a measurement
LIST_ROWS = 15       # rows of the entries list: the 15th Down scrolls
BURST = 100


def key_bytes(capability):
    curses.setupterm(TERM, sys.stdout.fileno() if sys.stdout.isatty() else os.open("/dev/null", os.O_WRONLY))
    return curses.tigetstr(capability)


class Pty:
    """One program on a fresh pty of the given size, reading everything it writes."""

    def __init__(self, argv, cwd):
        env = dict(os.environ, TERM=TERM, LC_CTYPE="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
        for name in ("TMUX", "TMUX_PANE", "LC_ALL", "LINES", "COLUMNS"):
            env.pop(name, None)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        self.resize(COLUMNS, ROWS)

    def resize(self, columns, rows):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def bytes_until_quiet(self, limit=10.0):
        count, deadline = 0, time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], QUIET)
            if not ready:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            count += len(data)
        return count

    def send(self, data):
        os.write(self.fd, data)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def measure(program, data_template):
    down = key_bytes("kcud1")
    page_down = key_bytes("knp")
    folder = tempfile.mkdtemp(prefix="tembrola-bytes-")
    try:
        for name in os.listdir(data_template):
            shutil.copy(os.path.join(data_template, name), folder)
        run = Pty([program], folder)
        rows = {}
        rows["first screen"] = run.bytes_until_quiet()
        run.resize(100, 30)
        rows["resize to 100 x 30"] = run.bytes_until_quiet()
        run.resize(COLUMNS, ROWS)
        run.bytes_until_quiet()
        run.send(b"1")
        rows["open the calendar"] = run.bytes_until_quiet()
        run.send(down)
        rows["Down inside the page"] = run.bytes_until_quiet()
        for _ in range(LIST_ROWS - 2):  # the bar to the last list row
            run.send(down)
            run.bytes_until_quiet(QUIET)
        run.send(down)
        rows["Down that scrolls"] = run.bytes_until_quiet()
        run.send(page_down)
        rows["PgDn (one changed frame)"] = run.bytes_until_quiet()
        run.send(down * BURST)
        rows["100 Down at once"] = run.bytes_until_quiet()
        run.close()
        return rows
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    global TERM
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--term":
        TERM = args[1]
        args = args[2:]
    build = os.path.abspath(args[0] if len(args) > 0 else os.path.join(ROOT, "build"))
    ours = os.path.abspath(args[1]) if len(args) > 1 else os.path.join(build, "tembrola")
    bare = os.path.join(build, "bench", "tembrola_bare_curses")
    for path in (ours, bare):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the targets tembrola and tembrola_bare_curses")
    data = tempfile.mkdtemp(prefix="tembrola-bytes-data-")
    try:
        subprocess.run([bare, "--prepare", data], check=True)
        ours_rows = measure(ours, data)
        bare_rows = measure(bare, data)
    finally:
        shutil.rmtree(data, ignore_errors=True)
    width = max(len(name) for name in ours_rows)
    print(f"TERM={TERM}")
    print(f"{'bytes written':<{width}}  {'tembrola':>9}  {'bare curses':>11}")
    for name, count in ours_rows.items():
        print(f"{name:<{width}}  {count:>9}  {bare_rows[name]:>11}")
    first, bare_first = ours_rows["first screen"], bare_rows["first screen"]
    print()
    print(f"first screen: {100.0 * (first - bare_first) / bare_first:+.1f} % against bare curses (target <= +10 %)")
    print(f"Down inside the page: {ours_rows['Down inside the page']} (target <= 40)")
    print(f"Down that scrolls: {ours_rows['Down that scrolls']} (target <= 150)")
    frame = ours_rows["PgDn (one changed frame)"]
    print(f"100 Down at once: {ours_rows['100 Down at once'] / frame:.2f} x one changed frame (target <= 3)")


if __name__ == "__main__":
    main()
