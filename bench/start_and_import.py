#!/usr/bin/env python3
"""How light the program starts and how fast it imports, measured from outside, each
figure beside a yardstick in the same run.

Start: the full-screen program on an 80 x 25 pty (TERM=tmux-256color) in a folder holding a
500-entry calendar, beside the bare curses program that shows the very same screens
(bench/bare_curses_main.cpp), rounds interleaved: the time from starting it to the last
byte of its first screen (the directory), the CPU time it used by then (steadier than the
time on a busy machine), its resident size there, the shared libraries
it has mapped, and whether any large library of the exchange modules is among them
(libical, ICU, cairo, X11/xcb, fontconfig, freetype, curl, xml2, ssl: none should be).
`tembrola --version`: its time and peak resident size.

Import: the CPU time (user + system) of `tembrola import` of 500 and of 5,000 events and
of one event repeating every second without end, and of ten rules of seconds, minutes and
hours that never match (30 February), each into an empty calendar, beside
`calcurse -i` of the same file (Debian package calcurse) into an empty calendar.

Targets: start at most 1.3 times the bare curses program, resident size at most 6 MB, no
large library mapped, --version at most 2.5 ms; import at most 2 times calcurse, the single
event and the ten that never match under 50 ms.  It is a benchmark: it reports, it does not fail on its figures.

Usage: bench/start_and_import.py [build folder [program]]
  default build folder: build (it needs the targets tembrola and tembrola_bare_curses, so
  -DTEMBROLA_BENCH=ON); default program: tembrola in the build folder
"""
import os
import pty
import fcntl
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import tempfile
import termios
import threading
import time

from built_programs import built_programs

TERM = "tmux-256color"
COLUMNS, ROWS = 80, 25
QUIET = 0.3             # seconds without output that end the first screen
START_ROUNDS = 7
VERSION_RUNS = 21
NEVER_MATCHING = "10 rules that never match (30 Feb)"
IMPORT_ROUNDS = {"500 events": 7, "5,000 events": 5, "1 event FREQ=SECONDLY, no end": 3, NEVER_MATCHING: 3}
IMPORT_LIMIT = 120      # seconds one import may take before it is stopped
EVENT_YEAR = time.localtime().tm_year + 1  # inside what an import reads (up to the end of next year)
LARGE_LIBRARIES = re.compile(r"lib(ical|icu|cairo|X11|xcb|Xext|Xrender|fontconfig|freetype|png|brotli|pixman|"
                             r"curl|xml2|ssl|crypto)[^/]*\.so")
TIME = "/usr/bin/time"  # GNU time (Debian package time), for peak resident sizes
TARGETS = {"start": 1.3, "rss_mb": 6.0, "version_ms": 2.5, "import": 2.0, "single_ms": 50.0}


def median(values):
    return statistics.median(values) if values else float("nan")


class Pty:
    """One program on a fresh 80 x 25 pty; the time of every byte it writes is kept."""

    def __init__(self, argv, cwd):
        env = dict(os.environ, TERM=TERM, LC_CTYPE="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
        for name in ("TMUX", "TMUX_PANE", "LC_ALL", "LINES", "COLUMNS"):
            env.pop(name, None)
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))

    def first_screen_seconds(self, limit=10.0):
        """From the start to the last byte before the output goes quiet."""
        last, deadline = None, time.monotonic() + limit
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
            last = time.monotonic()
        return None if last is None else last - self.started

    def cpu_ms(self):
        """CPU time used so far (on a busy machine steadier than the time to the screen)."""
        try:
            with open(f"/proc/{self.pid}/schedstat") as schedstat:
                return int(schedstat.read().split()[0]) / 1e6
        except OSError:
            return float("nan")

    def resident_mb(self):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def libraries(self):
        with open(f"/proc/{self.pid}/maps") as maps:
            paths = {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}
        return sorted(p for p in paths if p.startswith("/") and ".so" in os.path.basename(p))

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def measure_start(program, folder):
    screen = Pty([program], folder)
    try:
        seconds = screen.first_screen_seconds()
        return seconds, screen.cpu_ms(), screen.resident_mb(), screen.libraries()
    finally:
        screen.close()


def run_for_usage(argv, cwd=None, env=None, limit=None, output=subprocess.DEVNULL):
    """Runs to the end: wall seconds, CPU seconds (user + system), exit status."""
    started = time.monotonic()
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=output,
                               stderr=subprocess.DEVNULL)
    timer = None
    if limit is not None:
        timer = threading.Timer(limit, process.kill)
        timer.start()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    if timer:
        timer.cancel()
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def spawn_seconds(argv):
    """Start to end of a program, started the cheapest way (posix_spawn)."""
    started = time.monotonic()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    os.waitpid(pid, 0)
    return time.monotonic() - started


def peak_resident_mb(argv):
    """Through GNU time: a child of this script would count the script's own memory."""
    if not os.access(TIME, os.X_OK):
        return "-"
    result = subprocess.run([TIME, "-f", "%M", *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return f"{int(result.stderr.strip().splitlines()[-1]) / 1024:.1f}"


def prepare_calendar(bare, folder, entries):
    subprocess.run([bare, "--prepare", folder, str(entries)], check=True, stdout=subprocess.DEVNULL)


def event(uid, summary, when, rule=None):
    lines = ["BEGIN:VEVENT", f"UID:{uid}@bench.tembrola", "DTSTAMP:20260101T000000Z", when, f"SUMMARY:{summary}"]
    if rule:
        lines.append(rule)
    return lines + ["END:VEVENT"]


def calendar_file(path, events):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Tembrola//start and import bench//EN"]
    for e in events:
        lines += e
    lines.append("END:VCALENDAR")
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


def spread_events(count):
    """Plain events over one year: all-day and timed ones, a few texts with accents."""
    texts = ["Dentist 9:30", "Team lunch at the Riverside Cafe", "Café with Zoë", "Budget review",
             "Őrség trip planning", "Call plumber"]
    events = []
    for n in range(count):
        day_of_year = n * 365 // count
        t = time.gmtime(time.mktime((EVENT_YEAR, 1, 1, 12, 0, 0, 0, 0, 0)) + day_of_year * 86400)
        date = f"{t.tm_year:04d}{t.tm_mon:02d}{t.tm_mday:02d}"
        when = f"DTSTART;VALUE=DATE:{date}" if n % 2 else f"DTSTART:{date}T{8 + n % 10:02d}{n % 60:02d}00Z"
        events.append(event(f"e{n}", f"{texts[n % len(texts)]} {n}", when))
    return events


def import_files(folder):
    files = {}
    for name, count in (("500 events", 500), ("5,000 events", 5000)):
        path = os.path.join(folder, f"{count}.ics")
        calendar_file(path, spread_events(count))
        files[name] = path
    path = os.path.join(folder, "secondly.ics")
    calendar_file(path, [event("s1", "Every second", f"DTSTART:{EVENT_YEAR}0101T000000Z", "RRULE:FREQ=SECONDLY")])
    files["1 event FREQ=SECONDLY, no end"] = path
    # Every second, minute or hour of 30 February: no occurrence but the first, ever.
    path = os.path.join(folder, "never.ics")
    calendar_file(path, [event(f"n{n}", f"Never {n}", f"DTSTART:{EVENT_YEAR}0101T000000Z",
                               f"RRULE:FREQ={('SECONDLY', 'MINUTELY', 'HOURLY')[n % 3]};BYMONTH=2;BYMONTHDAY=30")
                         for n in range(10)])
    files[NEVER_MATCHING] = path
    return files


def tembrola_import(program, empty, ics, work):
    """As run_for_usage, and whether the program said how many events it added."""
    folder = tempfile.mkdtemp(dir=work)
    shutil.copytree(empty, folder, dirs_exist_ok=True)
    said = os.path.join(folder, "said.txt")
    with open(said, "w") as output:
        result = run_for_usage([program, "-d", folder, "import", "1", ics], env=dict(os.environ, TZ="UTC"),
                               limit=IMPORT_LIMIT, output=output)
    with open(said) as output:
        return result, " added, " in output.read()


def calcurse_import(calcurse, ics, work):
    folder = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, HOME=folder, TZ="UTC", XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder, TMPDIR=folder)
    return run_for_usage([calcurse, "-q", "-D", folder, "-C", folder, "-i", ics], cwd=folder, env=env, limit=IMPORT_LIMIT)


def row(label, *cells):
    print(f"  {label:<42}" + "".join(f"{c:>14}" for c in cells))


def main():
    _, program, bare = built_programs()
    calcurse = shutil.which("calcurse")

    with tempfile.TemporaryDirectory(prefix="tembrola-bench-") as work:
        full = os.path.join(work, "full")
        prepare_calendar(bare, full, 500)

        starts = {"tembrola": [], "bare": []}
        cpu = {"tembrola": [], "bare": []}
        resident = {"tembrola": [], "bare": []}
        libraries = {}
        for _ in range(START_ROUNDS):
            for name, argv0 in (("tembrola", program), ("bare", bare)):
                seconds, ms, mb, libs = measure_start(argv0, full)
                if seconds is not None:
                    starts[name].append(seconds * 1000)
                cpu[name].append(ms)
                resident[name].append(mb)
                libraries[name] = libs
        large = [p for p in libraries["tembrola"] if LARGE_LIBRARIES.search(os.path.basename(p))]
        floor = median(starts["bare"])
        ratio = median(starts["tembrola"]) / floor if floor else float("nan")

        print(f"Start on an 80 x 25 pty, directory screen, 500-entry calendar (median of {START_ROUNDS} interleaved rounds)")
        row("", "tembrola", "bare curses", "ratio", "target")
        row("start to first screen (ms)", f"{median(starts['tembrola']):.2f}", f"{floor:.2f}", f"{ratio:.2f}",
            f"<= {TARGETS['start']}x")
        cpu_floor = median(cpu["bare"])
        row("CPU time to first screen (ms)", f"{median(cpu['tembrola']):.2f}", f"{cpu_floor:.2f}",
            f"{median(cpu['tembrola']) / cpu_floor:.2f}" if cpu_floor else "", "")
        row("resident size (MB)", f"{median(resident['tembrola']):.1f}", f"{median(resident['bare']):.1f}", "",
            f"<= {TARGETS['rss_mb']}")
        row("shared libraries mapped", len(libraries["tembrola"]), len(libraries["bare"]), "", "")
        row("large libraries mapped", len(large), "", "", "0")
        for path in large:
            print(f"    {path}")
        extra = sorted(set(map(os.path.basename, libraries["tembrola"])) - set(map(os.path.basename, libraries["bare"])))
        if extra:
            print("    beyond the bare curses program: " + ", ".join(extra))

        ours, floor = [], []
        for _ in range(VERSION_RUNS):
            ours.append(spawn_seconds([program, "--version"]) * 1000)
            floor.append(spawn_seconds(["/bin/true"]) * 1000)
        print(f"\ntembrola --version (median of {VERSION_RUNS} interleaved runs; /bin/true: the cost of starting any program)")
        row("", "tembrola", "/bin/true", "", "target")
        row("time (ms)", f"{median(ours):.2f}", f"{median(floor):.2f}", "", f"<= {TARGETS['version_ms']}")
        row("peak resident size (MB)", peak_resident_mb([program, "--version"]), peak_resident_mb(["/bin/true"]), "", "")

        empty = os.path.join(work, "empty")
        prepare_calendar(bare, empty, 0)
        files = import_files(work)
        print("\nImport into an empty calendar, CPU time user + system in ms (median; rounds interleaved)")
        row("", "tembrola", "calcurse -i", "ratio", "target")
        if not calcurse:
            print("  (calcurse is not installed: apt-get install calcurse for its column)")
        for name, ics in files.items():
            ours, theirs, failed = [], [], False
            for _ in range(IMPORT_ROUNDS[name]):
                (_, cpu, _), imported = tembrola_import(program, empty, ics, work)
                ours.append(cpu * 1000)
                failed = failed or not imported
                if calcurse:
                    theirs.append(calcurse_import(calcurse, ics, work)[1] * 1000)
            mine = median(ours)
            peer = median(theirs) if theirs else float("nan")
            single = name.startswith("1 event") or name == NEVER_MATCHING
            target = f"< {TARGETS['single_ms']:.0f} ms" if single else f"<= {TARGETS['import']}x"
            row(name, f"{mine:.1f}", f"{peer:.1f}" if theirs else "-",
                f"{mine / peer:.2f}" if theirs and peer else "", target)
            if failed:
                print("    (tembrola did not import: it did not say what it added)")
            if single and theirs:
                print("    (calcurse -i skips an event repeating every second: its figure is reading the file)")


if __name__ == "__main__":
    main()
