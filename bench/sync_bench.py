#!/usr/bin/env python3
"""CalDAV sync timed from outside: `tembrola sync` against Radicale over loopback, beside
vdirsyncer (Debian package) syncing the same events between the same server and a folder
(its filesystem storage) in the same run.

Rows (wall time of the client process from start to exit, median and min of ROUNDS runs; the
requests the server received during that run, counted from Radicale's own log at level info,
one "<METHOD> request for" line per request, the same way for both clients; and the time
Radicale itself says it spent on them, summed from its "response status ... in N seconds"
lines):
1. first sync of a 500-entry calendar into an empty server calendar (each round a fresh
   calendar on both sides): 499 events and the year marker of next year, which takes one of
   the calendar's 500 slots and is never sent; beside it vdirsyncer uploading the same 499
   events from a folder into an empty server calendar;
2. first sync of a 500-event server calendar into an empty calendar (499 fit beside the year
   marker; the last stays on the server), beside vdirsyncer's first `sync` of it into an
   empty folder (its `discover` runs before, untimed; it makes no request with
   `collections = null`); every round reads the same server calendar, fresh on the other side;
3. a sync with no change on either side (targets: under 100 ms, one request), beside
   vdirsyncer's;
4. one entry's text changed here (target: at most 3 requests), beside vdirsyncer after one
   event file changed in its folder; one event changed on the server by another client (a
   PUT of this script, not counted), then each client's sync.
Between the change rows both clients are brought level again by syncs that are not timed.

Growth (after rows 1 to 4, or alone with --growth): first sync and no-change sync of server
calendars of 500, 2,000 and 10,000 events into an empty calendar (which keeps 500: the rest
stays on the server), beside vdirsyncer's first and no-change sync of the same calendar into
an empty folder. Each server calendar is made by MKCALENDAR and its event files written
straight into Radicale's storage folder (a bulk load, not counted). Figures: CPU seconds of
the client process and its children (user + system, from the kernel's accounting of waited
children), and the requests the server logged; median of GROWTH_ROUNDS runs, each into a fresh
calendar and folder. Targets: tembrola's first sync at 10,000 costs less CPU than
vdirsyncer's, and grows linearly: at most 2.5x per doubling from 2,000 on (10,000 is 2.32
doublings above 2,000).

The 500 events: distinct texts on dates from today over the next year, every third timed
("HH:MM text" here; UTC throughout, TZ=UTC). The calendar of row 1 is made by
`tembrola_bare_curses --prepare FOLDER 0` (an empty calendar) and `tembrola import` of them.
Radicale (/usr/bin/radicale, run by /usr/bin/python3) listens on 127.0.0.1 at a free port,
stores into a temporary folder, and wants user ana with a password made for the run: Tembrola
gets it through TEMBROLA_PASSWORD, vdirsyncer through `password.fetch` (`printenv`), so it is
in no file. Everything is removed and the server stopped at the end, on Ctrl-C too.
It is a benchmark: it reports, it does not fail on its figures.

Usage: bench/sync_bench.py [--growth] [build folder [program]]
  --growth: the growth table only
  default build folder: build (it needs the targets tembrola and tembrola_bare_curses, so
  -DTEMBROLA_BENCH=ON); default program: tembrola in the build folder
"""
import base64
import calendar
import http.client
import os
import math
import re
import resource
import secrets
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from built_programs import built_programs

SYSTEM_PYTHON = "/usr/bin/python3"  # Radicale is a Debian package: Debian's python runs it
RADICALE = "/usr/bin/radicale"
VDIRSYNCER = "/usr/bin/vdirsyncer"
ROUNDS = 5
EVENTS = 500
SPREAD_DAYS = 365           # the events lie on dates from today over this many days
TIMED_EVERY = 3             # every third event is timed
USER = "ana"
START_LIMIT = 20            # seconds for the server to answer
CLIENT_LIMIT = 300          # seconds one sync may take before it counts as failed
LOG_SETTLE = 2.0            # seconds to wait for the server's last response line
TARGETS = {"no_change_ms": 100, "no_change_requests": 1, "one_change_requests": 3}
WORDS = ["dentist", "team lunch", "budget", "call plumber", "yoga", "school run", "review"]
REQUEST_LINE = re.compile(r"\] ([A-Z]+) request for '")
RESPONSE_LINE = re.compile(r"\] [A-Z]+ response status for '.*' in ([0-9.]+) seconds")
PASSWORD_VARIABLE = "TEMBROLA_PASSWORD"
GROWTH_SIZES = (500, 2_000, 10_000)
GROWTH_ROUNDS = 3
GROWTH_LIMIT = 2.5          # CPU at most this many times per doubling of the server calendar
GROWTH_FROM = 2_000         # ... measured from this size on
WARM_LIMIT = 3600           # seconds Radicale may take to read a bulk-loaded calendar the first time


class Stop(Exception):
    """SIGTERM, turned into an exception so every cleanup runs."""


def on_terminate(signum, frame):
    raise Stop()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Radicale:
    """The server in its own process group, logging every request to a file."""

    def __init__(self, folder, password):
        self.folder, self.port = folder, free_port()
        self.log = os.path.join(folder, "server.log")
        users = os.path.join(folder, "users")
        with open(os.open(users, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write(f"{USER}:{password}\n")
        config = os.path.join(folder, "config")
        with open(config, "w") as out:
            out.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n"
                      f"[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\nhtpasswd_encryption = plain\n"
                      f"[storage]\nfilesystem_folder = {os.path.join(folder, 'collections')}\n"
                      "[web]\ntype = none\n[logging]\nlevel = info\n")
        self.config, self.process = config, None

    def start(self):
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([SYSTEM_PYTHON, RADICALE, "-C", self.config], stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, start_new_session=True)
        deadline = time.monotonic() + START_LIMIT
        while not self.answers():
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                with open(self.log) as log:
                    sys.exit("Radicale did not start:\n" + log.read())
            time.sleep(0.05)

    def answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                return True
        except OSError:
            return False

    def url(self, collection):
        return f"http://127.0.0.1:{self.port}/{USER}/{collection}/"

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()

    def log_size(self):
        return os.path.getsize(self.log)

    def requests_since(self, offset):
        """(request count, by method, server seconds) of the log from offset on, once every
        request there has its response line."""
        deadline = time.monotonic() + LOG_SETTLE
        while True:
            with open(self.log, errors="replace") as log:
                log.seek(offset)
                text = log.read()
            methods = REQUEST_LINE.findall(text)
            seconds = [float(s) for s in RESPONSE_LINE.findall(text)]
            if len(seconds) >= len(methods) or time.monotonic() > deadline:
                break
            time.sleep(0.02)
        by_method = {}
        for method in methods:
            by_method[method] = by_method.get(method, 0) + 1
        return len(methods), by_method, sum(seconds)


class Phone:
    """Another device: a few plain requests of this script's own."""

    def __init__(self, port, password):
        self.port = port
        self.auth = "Basic " + base64.b64encode(f"{USER}:{password}".encode()).decode()
        self.connection = None

    def request(self, method, path, body=b"", headers=None):
        if self.connection is None:
            self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        all_headers = {"Authorization": self.auth}
        all_headers.update(headers or {})
        try:
            self.connection.request(method, path, body=body, headers=all_headers)
            answer = self.connection.getresponse()
            data = answer.read()
        except (http.client.HTTPException, OSError):
            self.close()
            raise
        if answer.getheader("Connection", "").lower() == "close":
            self.close()
        return answer.status, answer.getheader("ETag") or "", data

    def close(self):
        if self.connection is not None:
            self.connection.close()
            self.connection = None

    def warm(self, path):
        """Radicale reads a bulk-loaded calendar (every ETag, the sync token) once, untimed,
        however long that takes."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WARM_LIMIT)
        try:
            for depth, prop in (("1", "<d:getetag/>"), ("0", "<d:sync-token/>")):
                body = f'<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop>{prop}</d:prop></d:propfind>'
                connection.request("PROPFIND", path, body=body.encode(),
                                   headers={"Authorization": self.auth, "Depth": depth,
                                            "Content-Type": "application/xml"})
                answer = connection.getresponse()
                data = answer.read()
                self.expect((answer.status, "", data), 207)
        finally:
            connection.close()

    def mkcalendar(self, path, name):
        body = ('<?xml version="1.0" encoding="utf-8"?>'
                '<c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:set><d:prop>'
                f'<d:displayname>{name}</d:displayname>'
                '<c:supported-calendar-component-set><c:comp name="VEVENT"/></c:supported-calendar-component-set>'
                '</d:prop></d:set></c:mkcalendar>').encode()
        self.expect(self.request("MKCALENDAR", path, body, {"Content-Type": "application/xml"}), 201)

    def put(self, path, ics, etag=None):
        headers = {"Content-Type": "text/calendar; charset=utf-8"}
        if etag:
            headers["If-Match"] = etag
        self.expect(self.request("PUT", path, ics.encode(), headers), 200, 201, 204)

    def get(self, path):
        status, etag, data = self.request("GET", path)
        self.expect((status, etag, data), 200)
        return etag, data.decode()

    @staticmethod
    def expect(answer, *wanted):
        if answer[0] not in wanted:
            raise RuntimeError(f"the server answered {answer[0]}: {answer[2][:300].decode(errors='replace')}")


def event_day(n, total=EVENTS):
    return time.gmtime(time.time() + (n * SPREAD_DAYS // total) * 86400)


def summary(n):
    return f"Event {n:03d} {WORDS[n % len(WORDS)]}"


def timed(n):
    return n % TIMED_EVERY == 0


def clock(n):
    return 8 + n % 10, 15 * (n % 4)


def entry_text(n):
    """The text the entry of event n has here (TZ=UTC)."""
    if timed(n):
        hour, minute = clock(n)
        return f"{hour:02d}:{minute:02d} {summary(n)}"
    return summary(n)


def event_lines(n, title=None, total=EVENTS):
    day = event_day(n, total)
    date = f"{day.tm_year:04d}{day.tm_mon:02d}{day.tm_mday:02d}"
    if timed(n):
        hour, minute = clock(n)
        when = [f"DTSTART:{date}T{hour:02d}{minute:02d}00Z", f"DTEND:{date}T{hour + 1:02d}{minute:02d}00Z"]
    else:
        after = time.gmtime(calendar.timegm(day) + 86400)
        when = [f"DTSTART;VALUE=DATE:{date}", f"DTEND;VALUE=DATE:{after.tm_year:04d}{after.tm_mon:02d}{after.tm_mday:02d}"]
    return ["BEGIN:VEVENT", f"UID:bench-{n:03d}@sync.bench.tembrola", "DTSTAMP:20260101T000000Z", *when,
            f"SUMMARY:{title or summary(n)}", "END:VEVENT"]


def ics_text(events):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Tembrola//sync bench//EN"]
    for lines_of_event in events:
        lines += lines_of_event
    lines.append("END:VCALENDAR")
    return "\r\n".join(lines) + "\r\n"


def event_file(n):
    return f"bench-{n:03d}.ics"


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


LAST_CPU = [0.0]  # CPU seconds of the last run_timed client and its children


def run_timed(argv, env, limit=CLIENT_LIMIT):
    """Wall seconds from start to exit; stops the run on a failed status. The CPU the client
    (and what it started) used is left in LAST_CPU."""
    cpu_before = children_cpu()
    started = time.monotonic()
    result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=limit)
    seconds = time.monotonic() - started
    LAST_CPU[0] = children_cpu() - cpu_before
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} ended with status {result.returncode}:\n{result.stdout}{result.stderr}")
    return seconds, result.stdout


class Tembrola:
    """A data folder with one calendar (number 1), linked to a server calendar."""

    def __init__(self, program, bare, folder, env):
        self.program, self.folder, self.env = program, folder, env
        subprocess.run([bare, "--prepare", folder, "0"], check=True, stdout=subprocess.DEVNULL)
        self.file = os.path.join(folder, "TEMBROL1.DTE")

    def command(self, *arguments):
        return run_timed([self.program, "-d", self.folder, *arguments], self.env)

    def link(self, url):
        self.command("link", "1", url, "--user", USER)

    def sync(self):
        return self.command("sync")

    def change_text(self, old, new):
        """One entry's text changed, as an edit on the screen leaves the file: the 32 bytes of
        the text field rewritten, the file replaced whole."""
        width = 32
        with open(self.file, "rb") as calendar_file:
            data = bytearray(calendar_file.read())
        field = old.encode("ascii").ljust(width)
        at = data.find(field)
        if at < 0 or data.find(field, at + 1) >= 0:
            raise RuntimeError(f"the entry {old!r} is not in the calendar file once")
        data[at:at + width] = new.encode("ascii").ljust(width)[:width]
        fresh = self.file + ".bench"
        with open(fresh, "wb") as out:
            out.write(data)
        os.replace(fresh, self.file)


class Vdirsyncer:
    """A pair of a folder (filesystem storage) and the server calendar, with its own status."""

    def __init__(self, folder, url, env):
        self.events = os.path.join(folder, "events")
        os.makedirs(self.events)
        os.makedirs(os.path.join(folder, "status"))
        config = os.path.join(folder, "config")
        with open(config, "w") as out:
            out.write(f'[general]\nstatus_path = "{os.path.join(folder, "status")}/"\n\n'
                      '[pair bench]\na = "bench_folder"\nb = "bench_server"\ncollections = null\n'
                      'conflict_resolution = "b wins"\n\n'
                      f'[storage bench_folder]\ntype = "filesystem"\npath = "{self.events}/"\nfileext = ".ics"\n\n'
                      f'[storage bench_server]\ntype = "caldav"\nurl = "{url}"\nusername = "{USER}"\n'
                      f'password.fetch = ["command", "printenv", "{PASSWORD_VARIABLE}"]\n')
        self.env = dict(env, VDIRSYNCER_CONFIG=config)

    def discover(self):
        run_timed([VDIRSYNCER, "discover"], self.env)

    def sync(self):
        return run_timed([VDIRSYNCER, "sync"], self.env)

    def change_summary(self, n, title):
        """One event's file in the folder edited, as a text editor leaves it."""
        for name in os.listdir(self.events):
            path = os.path.join(self.events, name)
            with open(path, newline="") as item:
                text = item.read()
            if f"UID:bench-{n:03d}@" in text:
                with open(path, "w", newline="") as item:
                    item.write(re.sub(r"SUMMARY:[^\r\n]*", f"SUMMARY:{title}", text))
                return
        raise RuntimeError(f"event {n} is not in vdirsyncer's folder")


class Figures:
    """Times and request counts of one row and client over the rounds."""

    def __init__(self):
        self.ms, self.requests, self.server_ms, self.methods = [], [], [], {}

    def add(self, seconds, counted):
        count, by_method, server_seconds = counted
        self.ms.append(seconds * 1000)
        self.requests.append(count)
        self.server_ms.append(server_seconds * 1000)
        for method, n in by_method.items():
            self.methods.setdefault(method, []).append(n)

    def request_text(self):
        low, high = min(self.requests), max(self.requests)
        return str(low) if low == high else f"{low}-{high}"

    def method_text(self):
        parts = []
        for method, counts in sorted(self.methods.items()):
            low, high = min(counts), max(counts)
            parts.append(f"{method} {low if low == high else f'{low}-{high}'}")
        return ", ".join(parts)


def measured(server, figures, client_sync):
    """Runs one sync and books its time and the requests the server saw meanwhile."""
    offset = server.log_size()
    seconds, said = client_sync()
    figures.add(seconds, server.requests_since(offset))
    return said


def expect_said(said, wanted):
    if not re.search(rf"(?<![0-9]){re.escape(wanted)}", said):
        raise RuntimeError(f"the sync did not say {wanted!r}: {said}")


def row(label, client, *cells):
    print(f"  {label:<34}{client:<12}" + "".join(f"{c:>10}" for c in cells))


def print_row(label, client, figures, target=""):
    row(label, client, f"{statistics.median(figures.ms):.1f}", f"{min(figures.ms):.1f}", figures.request_text(),
        f"{statistics.median(figures.server_ms):.1f}", target)


def main():
    growth_only = "--growth" in sys.argv[1:]
    if growth_only:
        sys.argv.remove("--growth")
    _, program, bare = built_programs()
    for needed, package in ((RADICALE, "radicale"), (VDIRSYNCER, "vdirsyncer"), (SYSTEM_PYTHON, "python3")):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: apt-get install {package}")
    signal.signal(signal.SIGTERM, on_terminate)

    password = secrets.token_urlsafe(16)
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
    env[PASSWORD_VARIABLE] = password
    for name in ("VDIRSYNCER_CONFIG", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(name, None)
    env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1"

    with tempfile.TemporaryDirectory(prefix="tembrola-sync-bench-") as work:
        server_folder = os.path.join(work, "server")
        os.makedirs(server_folder)
        server = Radicale(server_folder, password)
        phone = Phone(server.port, password)
        try:
            server.start()
            if not growth_only:
                run_all(server, phone, work, program, bare, env)
            run_growth(server, phone, work, program, bare, env)
        finally:
            phone.close()
            server.stop()


def run_all(server, phone, work, program, bare, env):
    counter = iter(range(1_000_000))

    def fresh_folder(kind):
        return os.path.join(work, f"{kind}{next(counter)}")

    # A calendar holds 500 entries, and the year marker of next year takes one of them.
    ics = os.path.join(work, "events.ics")
    with open(ics, "w", newline="") as out:
        out.write(ics_text([event_lines(n) for n in range(EVENTS - 1)]))

    # The server calendar of rows 2 to 4, filled by the phone (not counted); a first sync
    # downwards leaves it as it is.
    phone.mkcalendar(f"/{USER}/shared/", "Shared")
    for n in range(EVENTS):
        phone.put(f"/{USER}/shared/{event_file(n)}", ics_text([event_lines(n)]))

    starts = {"tembrola": [], "vdirsyncer": []}
    for _ in range(ROUNDS):
        for name, argv0 in (("tembrola", program), ("vdirsyncer", VDIRSYNCER)):
            starts[name].append(run_timed([argv0, "--version"], env)[0] * 1000)

    up = {"tembrola": Figures(), "vdirsyncer": Figures()}
    down = {"tembrola": Figures(), "vdirsyncer": Figures()}
    for r in range(ROUNDS):
        # 1: up into empty server calendars, fresh on both sides each round.
        here = Tembrola(program, bare, fresh_folder("tembrola"), env)
        here.command("import", "1", ics)
        collection = f"up{r}"
        phone.mkcalendar(f"/{USER}/{collection}/", f"Up {r}")
        here.link(server.url(collection))
        said = measured(server, up["tembrola"], here.sync)
        expect_said(said, f"{EVENTS - 1} sent")

        collection = f"upv{r}"
        phone.mkcalendar(f"/{USER}/{collection}/", f"Up vdirsyncer {r}")
        folder = Vdirsyncer(fresh_folder("vdirsyncer"), server.url(collection), env)
        for n in range(EVENTS - 1):
            with open(os.path.join(folder.events, event_file(n)), "w", newline="") as out:
                out.write(ics_text([event_lines(n)]))
        folder.discover()
        measured(server, up["vdirsyncer"], folder.sync)

        # 2: down from the shared calendar into empty ones, order alternating.
        here = Tembrola(program, bare, fresh_folder("tembrola"), env)
        here.link(server.url("shared"))
        folder = Vdirsyncer(fresh_folder("vdirsyncer"), server.url("shared"), env)
        folder.discover()
        turns = [("tembrola", here.sync), ("vdirsyncer", folder.sync)]
        for name, sync in turns if r % 2 == 0 else reversed(turns):
            said = measured(server, down[name], sync)
            if name == "tembrola":
                received = said.strip()
        if len(os.listdir(folder.events)) != EVENTS:
            raise RuntimeError(f"vdirsyncer's folder holds {len(os.listdir(folder.events))} events, not {EVENTS}")

    # 3 and 4 on the last pair of row 2, both already synced with the shared calendar.
    still = {"tembrola": Figures(), "vdirsyncer": Figures()}
    changed_here = {"tembrola": Figures(), "vdirsyncer": Figures()}
    changed_there = {"tembrola": Figures(), "vdirsyncer": Figures()}
    rewritten = 0
    for r in range(ROUNDS):
        before = os.stat(here.file)
        measured(server, still["tembrola"], here.sync)
        after = os.stat(here.file)
        rewritten += (before.st_ino, before.st_mtime_ns) != (after.st_ino, after.st_mtime_ns)
        measured(server, still["vdirsyncer"], folder.sync)

        mine, theirs, phones = 100 + 3 * r, 101 + 3 * r, 102 + 3 * r
        here.change_text(entry_text(mine), entry_text(mine).replace(WORDS[mine % len(WORDS)], f"here {r}"))
        said = measured(server, changed_here["tembrola"], here.sync)
        expect_said(said, "1 sent")
        folder.change_summary(theirs, f"Event {theirs:03d} folder {r}")
        measured(server, changed_here["vdirsyncer"], folder.sync)
        here.sync()    # level again: each takes in the other's change
        folder.sync()

        path = f"/{USER}/shared/{event_file(phones)}"
        etag, text = phone.get(path)
        phone.put(path, re.sub(r"SUMMARY:[^\r\n]*", f"SUMMARY:Event {phones:03d} phone {r}", text), etag)
        said = measured(server, changed_there["tembrola"], here.sync)
        expect_said(said, "1 received")
        measured(server, changed_there["vdirsyncer"], folder.sync)

    print(f"CalDAV sync with Radicale on 127.0.0.1, {EVENTS} events (wall time of the client process, "
          f"median and min of {ROUNDS} rounds;")
    print("requests the server received meanwhile, from its log; server ms: the time Radicale logged for them)")
    row("", "client", "median ms", "min ms", "requests", "server ms", "target")
    print_row("1 first sync, 500 up into empty", "tembrola", up["tembrola"])
    print_row("  (vdirsyncer: folder -> server)", "vdirsyncer", up["vdirsyncer"])
    print_row("2 first sync, 500 down into empty", "tembrola", down["tembrola"])
    print_row("", "vdirsyncer", down["vdirsyncer"])
    print_row("3 no change", "tembrola", still["tembrola"],
              f"<{TARGETS['no_change_ms']}ms,{TARGETS['no_change_requests']}")
    print_row("", "vdirsyncer", still["vdirsyncer"])
    print_row("4 one entry changed here", "tembrola", changed_here["tembrola"],
              f"<= {TARGETS['one_change_requests']}")
    print_row("  (vdirsyncer: one file changed)", "vdirsyncer", changed_here["vdirsyncer"])
    print_row("4 one event changed on server", "tembrola", changed_there["tembrola"])
    print_row("", "vdirsyncer", changed_there["vdirsyncer"])
    print("\nRequests by method (per run)")
    for label, figures in (("1 up", up), ("2 down", down), ("3 no change", still), ("4 changed here", changed_here),
                           ("4 changed on server", changed_there)):
        for name in ("tembrola", "vdirsyncer"):
            print(f"  {label:<22}{name:<12}{figures[name].method_text()}")
    print(f"\n1: {EVENTS - 1} events and the year marker of next year make the 500 entries; vdirsyncer uploads "
          f"the same {EVENTS - 1} events")
    print(f"2: tembrola said: {received}")
    print(f"no-change syncs that rewrote the calendar file: {rewritten} of {ROUNDS}")
    print(f"--version, the cost of starting the client (median ms): tembrola {statistics.median(starts['tembrola']):.1f}, "
          f"vdirsyncer {statistics.median(starts['vdirsyncer']):.1f}")


def bulk_load(server, phone, collection, size):
    """A server calendar of `size` events: made by MKCALENDAR, its files written straight into
    Radicale's storage folder."""
    phone.mkcalendar(f"/{USER}/{collection}/", f"Growth {size}")
    folder = os.path.join(server.folder, "collections", "collection-root", USER, collection)
    if not os.path.isfile(os.path.join(folder, ".Radicale.props")):
        raise RuntimeError(f"Radicale keeps its calendars elsewhere than {folder}")
    for n in range(size):
        with open(os.path.join(folder, f"bench-{n:05d}.ics"), "w", newline="") as out:
            out.write(ics_text([event_lines(n, total=size)]))


def run_growth(server, phone, work, program, bare, env):
    counter = iter(range(1_000_000))

    def fresh_folder(kind):
        return os.path.join(work, f"growth-{kind}{next(counter)}")

    cpu = {}       # (size, client, "first" | "still") -> [CPU seconds]
    requests = {}  # the same -> [requests]
    said = {}

    def cell(key):
        counts = requests[key]
        low, high = min(counts), max(counts)
        return f"{statistics.median(cpu[key]):.2f}", str(low) if low == high else f"{low}-{high}"

    for size in GROWTH_SIZES:
        collection = f"growth{size}"
        bulk_load(server, phone, collection, size)
        # Radicale reads the new files once (its own caches), untimed: the clients then meet
        # a server as it is after any other change.
        phone.warm(f"/{USER}/{collection}/")
        for r in range(GROWTH_ROUNDS):
            here = Tembrola(program, bare, fresh_folder("tembrola"), env)
            here.link(server.url(collection))
            folder = Vdirsyncer(fresh_folder("vdirsyncer"), server.url(collection), env)
            folder.discover()
            turns = [("tembrola", here.sync), ("vdirsyncer", folder.sync)]
            for name, sync in turns if r % 2 == 0 else reversed(turns):
                for kind in ("first", "still"):
                    offset = server.log_size()
                    _, text = sync()
                    used = LAST_CPU[0]
                    count = server.requests_since(offset)[0]
                    cpu.setdefault((size, name, kind), []).append(used)
                    requests.setdefault((size, name, kind), []).append(count)
                    if name == "tembrola" and kind == "first":
                        said[size] = text.strip()
            if len(os.listdir(folder.events)) != size:
                raise RuntimeError(f"vdirsyncer's folder holds {len(os.listdir(folder.events))} events, not {size}")
        # Each size as soon as it is measured: a run stopped at a bigger size keeps these.
        for name in ("tembrola", "vdirsyncer"):
            first, still = cell((size, name, "first")), cell((size, name, "still"))
            print(f"  (measured) {size:>7,} {name:<11} first {first[0]} s CPU, {first[1]} requests; "
                  f"no change {still[0]} s CPU, {still[1]} requests", flush=True)

    print(f"\nGrowth: server calendars of {', '.join(f'{s:,}' for s in GROWTH_SIZES)} events, into an empty "
          f"calendar (which keeps 500) and an empty vdirsyncer folder; CPU seconds of the client (user + system), "
          f"median of {GROWTH_ROUNDS} rounds; requests the server logged")
    print(f"  {'events':>7}  {'client':<11}{'first CPU s':>12}{'requests':>10}{'no-change CPU s':>17}{'requests':>10}")
    for size in GROWTH_SIZES:
        for name in ("tembrola", "vdirsyncer"):
            first, still = cell((size, name, "first")), cell((size, name, "still"))
            print(f"  {size:>7,}  {name:<11}{first[0]:>12}{first[1]:>10}{still[0]:>17}{still[1]:>10}")
    for size in GROWTH_SIZES:
        print(f"  tembrola said at {size:,}: {said[size]}")

    def first_cpu(size, name):
        return statistics.median(cpu[(size, name, "first")])

    top = GROWTH_SIZES[-1]
    for name in ("tembrola", "vdirsyncer"):
        ratio = first_cpu(top, name) / first_cpu(GROWTH_FROM, name)
        per_doubling = ratio ** (1 / math.log2(top / GROWTH_FROM))
        print(f"  {name}: first sync {top:,} / {GROWTH_FROM:,} = {ratio:.2f}x, {per_doubling:.2f}x per doubling"
              + (f" (target <= {GROWTH_LIMIT}x)" if name == "tembrola" else ""))
    mine, theirs = first_cpu(top, "tembrola"), first_cpu(top, "vdirsyncer")
    print(f"  first sync at {top:,}: tembrola {mine:.2f} s CPU, vdirsyncer {theirs:.2f} s "
          f"(target: tembrola less): {'met' if mine < theirs else 'NOT met'}")


if __name__ == "__main__":
    try:
        main()
    except (KeyboardInterrupt, Stop):
        sys.exit("stopped")
