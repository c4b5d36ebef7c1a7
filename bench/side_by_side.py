#!/usr/bin/env python3
"""Import, search and start, each beside its peer or floor in one run, as ratios.

Every figure is the CPU time (user + system) of the child process, the median of ROUNDS
rounds; within a round every program of a row runs once, one after the other, so a load
that comes and goes on the machine falls on both sides alike. A ratio is Tembrola's median
over the peer's.

Rows:
- import of 500 and of 5,000 events (plain, all-day and timed, a few texts with accents)
  into an empty calendar, under TZ=UTC and under TZ=Europe/Berlin, beside `calcurse -i` of
  the same file into an empty folder (Debian package calcurse, a peer for comparison); and
  the peak resident size of the import of 5,000 (GNU time's %M);
- search of nine calendars of 500 entries (4,500 texts) for a word 9 entries hold and for
  one all of them hold, beside `grep -i` of the same word over the same 4,500 texts, one a
  line in a file; both write what they find to /dev/null;
- start of the full-screen program on an 80 x 25 pty in a folder holding a 500-entry
  calendar, to its first screen, beside the bare curses program showing the same screen
  (bench/bare_curses_main.cpp): the CPU time it used and the time to its first screen.

Targets: import at most 1.5 times calcurse and at most 12 MB at 5,000; search at most 1.3
times grep -i; start at most 1.05 times the bare curses program. It is a benchmark: it
reports, it does not fail on its figures.

Usage: bench/side_by_side.py [--rounds N] [build folder [program]]
  default build folder: build (it needs the targets tembrola and tembrola_bare_curses, so
  -DTEMBROLA_BENCH=ON); default program: tembrola in the build folder
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from built_programs import built_programs
from start_and_import import (TIME, calendar_file, measure_start, median, prepare_calendar, run_for_usage,
                              spread_events, event)

ROUNDS = 15
IMPORT_SIZES = (500, 5000)
ZONES = ("UTC", "Europe/Berlin")
CALENDARS = 9
SEARCH_ENTRIES = 499           # per calendar: with next year's marker, a full calendar of 500
RARE_WORD = "dentist"          # one entry of each calendar holds it
COMMON_WORD = "room"           # every entry holds it
TARGETS = {"import": 1.5, "import_mb": 12.0, "search": 1.3, "start": 1.05}
LIMIT = 120                    # seconds one run may take before it is stopped


def rounds_argument():
    """--rounds N, taken out of sys.argv so built_programs() sees only the folders."""
    rounds = ROUNDS
    if "--rounds" in sys.argv:
        at = sys.argv.index("--rounds")
        rounds = int(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    return rounds


def cpu_ms(argv, env=None, cwd=None, output=subprocess.DEVNULL):
    """CPU time (user + system) of the child in ms, and its exit status."""
    _, cpu, status = run_for_usage(argv, cwd=cwd, env=env, limit=LIMIT, output=output)
    return cpu * 1000, status


def tembrola_import_ms(argv, env, work):
    """CPU time of an import, and whether it said what it added (a calendar that runs full
    ends with status 1 all the same)."""
    said = os.path.join(tempfile.mkdtemp(dir=work), "said.txt")
    with open(said, "w") as output:
        ms, _ = cpu_ms(argv, env=env, output=output)
    with open(said) as output:
        return ms, " added, " in output.read()


def peak_mb(argv, env):
    if not os.access(TIME, os.X_OK):
        return float("nan")
    result = subprocess.run([TIME, "-f", "%M", *argv], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024


# --- import ---

def tembrola_import_argv(program, empty, ics, work):
    folder = tempfile.mkdtemp(dir=work)
    shutil.copytree(empty, folder, dirs_exist_ok=True)
    return [program, "-d", folder, "import", "1", ics]


def calcurse_import(calcurse, ics, work, zone):
    folder = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, HOME=folder, TZ=zone, XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder, TMPDIR=folder)
    return cpu_ms([calcurse, "-q", "-D", folder, "-C", folder, "-i", ics], env=env, cwd=folder)


def import_rows(program, bare, calcurse, work, rounds):
    empty = os.path.join(work, "empty")
    prepare_calendar(bare, empty, 0)
    files = {}
    for count in IMPORT_SIZES:
        files[count] = os.path.join(work, f"{count}.ics")
        calendar_file(files[count], spread_events(count))
    ours = {(c, z): [] for c in IMPORT_SIZES for z in ZONES}
    theirs = {(c, z): [] for c in IMPORT_SIZES for z in ZONES}
    failed = set()
    for _ in range(rounds):
        for (count, zone) in ours:
            env = dict(os.environ, TZ=zone)
            ms, imported = tembrola_import_ms(tembrola_import_argv(program, empty, files[count], work), env, work)
            ours[count, zone].append(ms)
            if not imported:
                failed.add((count, zone))
            if calcurse:
                theirs[count, zone].append(calcurse_import(calcurse, files[count], work, zone)[0])
    rows = []
    for (count, zone), times in ours.items():
        label = f"import {count:,} events, TZ={zone}"
        if (count, zone) in failed:
            label += " (did not import)"
        rows.append((label, median(times), median(theirs[count, zone]) if calcurse else float("nan"),
                     "calcurse -i", TARGETS["import"]))
    biggest = max(IMPORT_SIZES)
    peaks = {}
    for zone in ZONES:
        env = dict(os.environ, TZ=zone)
        peaks[zone] = peak_mb(tembrola_import_argv(program, empty, files[biggest], work), env)
    return rows, biggest, peaks


# --- search ---

def search_texts():
    """499 texts a calendar: each holds COMMON_WORD, the first RARE_WORD, some accents."""
    texts = ["Room 4 budget review", "Café with Zoë, room 2", "Team lunch, ROOM 7", "Call plumber re room",
             "Őrség trip, room 9", "Crèche meeting room"]
    return [f"{'Dentist' if n == 0 else texts[n % len(texts)]} {n} room" for n in range(SEARCH_ENTRIES)]


def prepare_search_folder(program, bare, work):
    """Nine full calendars (made by create and import) and the same texts in a plain file."""
    folder = os.path.join(work, "search")
    prepare_calendar(bare, folder, 0)
    texts = search_texts()
    ics = os.path.join(work, "search.ics")
    year = time.localtime().tm_year + 1
    events = []
    for n, text in enumerate(texts):
        day = n * 365 // len(texts)
        t = time.gmtime(time.mktime((year, 1, 1, 12, 0, 0, 0, 0, 0)) + day * 86400)
        events.append(event(f"s{n}", text, f"DTSTART;VALUE=DATE:{t.tm_year:04d}{t.tm_mon:02d}{t.tm_mday:02d}"))
    calendar_file(ics, events)
    for number in range(1, CALENDARS + 1):
        if number > 1:
            subprocess.run([program, "-d", folder, "create", f"Bench {number}"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([program, "-d", folder, "import", str(number), ics], check=True, stdout=subprocess.DEVNULL)
    lines = os.path.join(work, "texts.txt")
    with open(lines, "w", encoding="utf-8") as out:
        for _ in range(CALENDARS):
            out.write("".join(text + "\n" for text in texts))
    return folder, lines


def search_rows(program, bare, work, rounds):
    folder, lines = prepare_search_folder(program, bare, work)
    grep = shutil.which("grep")
    words = {RARE_WORD: f"search for {CALENDARS} hits", COMMON_WORD: f"search for {CALENDARS * SEARCH_ENTRIES:,} hits"}
    ours = {w: [] for w in words}
    theirs = {w: [] for w in words}
    for _ in range(rounds):
        for word in words:
            ours[word].append(cpu_ms([program, "-d", folder, "search", word])[0])
            theirs[word].append(cpu_ms([grep, "-i", word, lines])[0])
    return [(label, median(ours[w]), median(theirs[w]), "grep -i", TARGETS["search"]) for w, label in words.items()]


# --- start ---

def start_rows(program, bare, work, rounds):
    full = os.path.join(work, "full")
    prepare_calendar(bare, full, 500)
    cpu = {"tembrola": [], "bare": []}
    wall = {"tembrola": [], "bare": []}
    for _ in range(rounds):
        for name, argv0 in (("tembrola", program), ("bare", bare)):
            seconds, ms, _, _ = measure_start(argv0, full)
            cpu[name].append(ms)
            if seconds is not None:
                wall[name].append(seconds * 1000)
    return [("start, CPU time to first screen", median(cpu["tembrola"]), median(cpu["bare"]), "bare curses",
             TARGETS["start"]),
            ("start, time to first screen", median(wall["tembrola"]), median(wall["bare"]), "bare curses",
             TARGETS["start"])]


def print_table(title, rows):
    print(title)
    print(f"  {'':<42}{'tembrola ms':>12}{'peer ms':>10}  {'peer':<12}{'ratio':>7}{'target':>10}  met")
    for label, mine, peer, name, target in rows:
        ratio = mine / peer if peer and peer == peer else float("nan")
        met = "yes" if ratio <= target else ("-" if ratio != ratio else "NO")
        print(f"  {label:<42}{mine:>12.2f}{peer:>10.2f}  {name:<12}{ratio:>7.2f}{'<= ' + str(target) + 'x':>10}  {met}")


def main():
    rounds = rounds_argument()
    _, program, bare = built_programs()
    calcurse = shutil.which("calcurse")
    with tempfile.TemporaryDirectory(prefix="tembrola-side-") as work:
        rows, biggest, peaks = import_rows(program, bare, calcurse, work, rounds)
        print(f"CPU time (user + system of the child), median of {rounds} interleaved rounds\n")
        print_table("Import into an empty calendar", rows)
        if not calcurse:
            print("  (calcurse is not installed: scripts/install-deps installs it)")
        for zone, mb in peaks.items():
            met = "yes" if mb <= TARGETS["import_mb"] else "NO"
            print(f"  peak resident size, import {biggest:,}, TZ={zone}: {mb:.1f} MB"
                  f" (target <= {TARGETS['import_mb']:.0f} MB)  {met}")
        print()
        print_table(f"Search of {CALENDARS} calendars of {SEARCH_ENTRIES + 1} entries", search_rows(program, bare, work, rounds))
        print()
        print_table("Start on an 80 x 25 pty, directory screen, 500-entry calendar", start_rows(program, bare, work, rounds))


if __name__ == "__main__":
    main()
