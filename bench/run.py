#!/usr/bin/env python3
"""make bench: every figure of havrel and keru beside its floor or peer.

    python3 bench/run.py BUILD_DIR        (make bench builds BUILD_DIR first)

Prints one table: figure, ours, the peer or floor measured in the same run,
the ratio, the target and whether it holds. Process figures are medians with
min and max over interleaved runs, each run's exit status and output checked;
CPU comes from /proc/PID/schedstat, wake-ups from voluntary context switches.
The method of each figure is in bench/README.md.

Exit status 0 when every timed run gave the right answer, whatever the
targets; 1 when any run failed (its row says FAILED and why); 2 misuse.

Adding a figure: write a function that returns a list of Row (see the
existing ones) and add it to FIGURES at the bottom, in its section.
"""

import fcntl
import json
import os
import pty
import random
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CSV = os.path.join(SRC, "data", "us_zip.csv")

RUNS = int(os.environ.get("BENCH_RUNS", "20"))          # counted processes per command
PEER_CITY_RUNS = int(os.environ.get("BENCH_PEER_CITY_RUNS", "5"))  # npm's city lookups take seconds a run
KEY_CYCLES = int(os.environ.get("BENCH_KEY_CYCLES", "20"))  # 8 keys a cycle
WINDOWS = int(os.environ.get("BENCH_WINDOWS", "5"))     # one-second windows per form state
NPM_PEER = "zipcodes@8.0.0"

FAILURES = []


class Failed(Exception):
    """A timed run that exited badly or printed the wrong thing."""


# ---- Figures ------------------------------------------------------------------

class Stat:
    """Median, min and max of samples of one unit."""

    def __init__(self, samples, unit):
        if not samples:
            raise Failed("no samples")
        self.samples = list(samples)
        self.unit = unit
        self.median = statistics.median(self.samples)
        self.min = min(self.samples)
        self.max = max(self.samples)

    def text(self):
        if len(self.samples) == 1 or self.min == self.max:
            return fmt(self.median, self.unit)
        # min and max drop the unit only where it is the median's: 247 µs
        # beside a 4.36 ms maximum must not read as 4.36 µs.
        median = fmt(self.median, self.unit)
        unit = median.split(" ", 1)[1] if " " in median else None

        def bound(value):
            text = fmt(value, self.unit)
            if unit is None:
                return fmt(value, self.unit, bare=True)
            return text[:-len(unit) - 1] if text.endswith(" " + unit) else text
        return "%s [%s–%s]" % (median, bound(self.min), bound(self.max))


def fmt(value, unit, bare=False):
    """value in unit ('ns', 'KiB', '%', '/s', 'x', 'calls', 'ns/row')."""
    if unit in ("ns", "ns/row"):
        for scale, name in ((1e9, "s"), (1e6, "ms"), (1e3, "µs"), (1, "ns")):
            # 999.6 µs is 1 ms, not "1e+03 µs".
            if float("%.3g" % abs(value)) >= scale or scale == 1:
                text = "%.3g" % (value / scale)
                suffix = name + ("/row" if unit == "ns/row" else "")
                return text if bare else text + " " + suffix
    if unit == "KiB":
        text = "%.2f" % (value / 1024)
        return text if bare else text + " MiB"
    if unit == "x":
        return "%.2f" % value + ("" if bare else "×")
    if unit == "%":
        return "%.4f" % value + ("" if bare else " %")
    if unit == "/s":
        return "%.1f" % value + ("" if bare else "/s")
    text = "%g" % value
    return text if bare else "%s %s" % (text, unit)


class Row:
    def __init__(self, figure, ours=None, peer=None, ratio=None, target="", holds=None, note=""):
        self.figure, self.ours, self.peer, self.ratio = figure, ours, peer, ratio
        self.target, self.holds, self.note = target, holds, note


def cell(value):
    if value is None:
        return "—"
    return value if isinstance(value, str) else value.text()


def failed_row(figure, target, why):
    FAILURES.append("%s: %s" % (figure, why))
    return Row(figure, "FAILED", None, None, target, None, why)


# ---- Running processes ----------------------------------------------------------

class Build:
    def __init__(self, directory):
        self.dir = os.path.abspath(directory)
        self.keru = os.path.join(self.dir, "keru")
        self.havrel = os.path.join(self.dir, "havrel")
        self.dat = os.path.join(self.dir, "keru.dat")
        self.bench = os.path.join(self.dir, "bench")
        self.scratch = os.path.join(self.dir, "bench-scratch")
        os.makedirs(self.scratch, exist_ok=True)

    def tool(self, name):
        return os.path.join(self.bench, name)

    def path(self, name):
        return os.path.join(self.scratch, name)


def spawn(build, argv, stdin="/dev/null", stdout=None, cwd="-"):
    """Runs argv once under spawn_time; returns its figures and its output path."""
    out = stdout or build.path("out")
    line = subprocess.run([build.tool("spawn_time"), stdin, out, cwd, "--"] + argv,
                          capture_output=True, text=True, check=True).stdout
    run = {k: int(v) for k, v in (field.split("=") for field in line.split())}
    run["out"] = out
    return run


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def interleaved(build, commands, runs, warmup=1, spread=()):
    """commands: name -> (argv, stdin, check, cwd[, runs]). Runs them in turn,
    A B C A B C, the first of each turn changing, so that drift falls on all
    alike; a command given fewer runs takes part in the first turns only, or,
    if it is named in spread, in turns spaced evenly over all of them, with no
    warm-up run of its own. check(run) raises Failed on a wrong answer.
    Returns name -> list of runs."""
    names = list(commands)
    results = {name: [] for name in names}
    for turn in range(warmup + runs):
        shift = turn % len(names)
        for name in names[shift:] + names[:shift]:
            argv, stdin, check, cwd = commands[name][:4]
            limit = commands[name][4] if len(commands[name]) > 4 else runs
            if name in spread:
                # In turn t after the warm-up when t * limit // runs steps
                # up at t + 1: limit runs, one every runs / limit turns.
                t = turn - warmup
                if t < 0 or limit <= 0 or (t * limit) // runs == ((t + 1) * limit) // runs:
                    continue
            elif turn >= warmup + limit:
                continue
            run = spawn(build, argv, stdin, build.path("out-" + name), cwd)
            check(run)
            if turn >= warmup:
                results[name].append(run)
    return results


def exact_output(expected, status=0):
    def check(run):
        if run["status"] != status:
            raise Failed("exit status %d, not %d: %s" % (run["status"], status,
                                                          read(run["out"] + ".err")[:200]))
        got = read(run["out"])
        if got != expected:
            raise Failed("wrong output (%d bytes, %d expected; first difference at byte %d)"
                         % (len(got), len(expected), first_difference(got, expected)))
    return check


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def ratios(a_runs, b_runs, key):
    return [a[key] / b[key] for a, b in zip(a_runs, b_runs)]


def holds_at_most(ratio, bound):
    return ratio.median <= bound


# ---- Queries ---------------------------------------------------------------------

def bundled_rows():
    rows = []
    with open(CSV, encoding="utf-8") as f:
        next(f)
        for line in f:
            zip_code, city, state = line.rstrip("\n").split(",")
            rows.append((zip_code, city, state))
    return rows


def write_queries(build):
    """The query files: every bundled ZIP code; a city query per row, as the
    file stores the name (keru and the floor) and as the list spells it (npm)."""
    rows = bundled_rows()
    files = {}

    def put(name, lines):
        path = build.path(name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        files[name] = path

    put("zips", [r[0] for r in rows])
    put("zips-1k", [r[0] for r in rows[:1000]])
    dump = subprocess.run([build.keru, "dump", build.dat], capture_output=True, text=True, check=True).stdout
    stored = [line.split(",") for line in dump.splitlines()[1:]]
    put("cities", ["%s %s" % (state, city) for _, city, state in stored])
    put("cities-1k", ["%s %s" % (state, city) for _, city, state in stored[:1000]])
    return files, len(rows)


# ---- npm peer --------------------------------------------------------------------

def npm_peer(build):
    """The directory holding node_modules/zipcodes, or the reason there is none."""
    if not shutil.which("npm") or not shutil.which("node"):
        return None, "npm or node not installed"
    directory = build.path("npm")
    package = os.path.join(directory, "node_modules", "zipcodes", "package.json")
    if os.path.exists(package) and json.loads(read(package, "r")).get("version") == "8.0.0":
        return directory, ""
    os.makedirs(directory, exist_ok=True)
    done = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--no-save", "--prefix", directory, NPM_PEER],
                          capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(package):
        return None, "npm install %s failed: %s" % (NPM_PEER, done.stderr.strip().splitlines()[-1:] or "")
    return directory, ""


def npm_records(npm_dir):
    """The npm peer's own US records, ZIP -> "ZIP,CITY,STATE" as it prints
    them, read from its table by npm_peer.js list."""
    done = subprocess.run(["node", os.path.join(SRC, "bench", "npm_peer.js"), npm_dir, "list"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise Failed("npm peer list: exit status %d: %s" % (done.returncode, done.stderr[:200]))
    records = {}
    for line in done.stdout.splitlines():
        records[line.split(",", 1)[0]] = line
    if not records:
        raise Failed("npm peer list: no records")
    return records


def shared_queries(build, npm):
    """The queries both lists can answer, written for each side: every bundled
    ZIP code the peer also holds; and a city query per bundled row whose city
    and state the peer also holds, as the file stores the name (keru) and as
    the list spells it (npm). Returns the files and what the peer's answers
    must be: for zip, its own record of each ZIP code, in order; for city,
    the state and upper-case name each answer must carry."""
    rows = bundled_rows()
    npm_cities = set()
    for line in npm.values():
        _, city, state = line.split(",")
        npm_cities.add((city.upper(), state))
    dump = subprocess.run([build.keru, "dump", build.dat], capture_output=True, text=True, check=True).stdout
    stored = {z: (city, state) for z, city, state in (line.split(",") for line in dump.splitlines()[1:])}
    zips = [r[0] for r in rows if r[0] in npm]
    city_rows = [r for r in rows if (r[1].upper(), r[2]) in npm_cities]
    files = {}
    for name, lines in (("shared-zips", zips),
                        ("shared-cities", ["%s %s" % (stored[z][1], stored[z][0]) for z, _, _ in city_rows]),
                        ("shared-cities-npm", ["%s %s" % (state, city) for _, city, state in city_rows])):
        path = build.path(name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        files[name] = path
    expected = {"zip": "".join(npm[z] + "\n" for z in zips).encode(),
                "city": [(state, city.upper()) for _, city, state in city_rows]}
    return files, {"zip": len(zips), "city": len(city_rows)}, expected


def npm_check(kind, expected, records):
    """The peer answered every query from its own data: status 0, and for zip
    exactly its own records of the ZIP codes asked; for city one line per
    query, each one of its records, of the state and city asked."""
    if kind == "zip":
        return exact_output(expected)
    known = set(records.values())

    def check(run):
        if run["status"] != 0:
            raise Failed("npm peer exit status %d: %s" % (run["status"], read(run["out"] + ".err")[:200]))
        lines = read(run["out"], "r").splitlines()
        if len(lines) != len(expected):
            raise Failed("npm peer printed %d lines, not %d" % (len(lines), len(expected)))
        for number, (line, (state, city)) in enumerate(zip(lines, expected), 1):
            parts = line.split(",")
            if line not in known or len(parts) != 3 or parts[2] != state or parts[1].upper() != city:
                raise Failed("npm peer line %d: %r is not its record of %s %s" % (number, line, state, city))
    return check


# ---- Figures: batches --------------------------------------------------------------

def batch_rows(build, files, count, npm_dir, npm_why, kind):
    """keru KIND - over every bundled row beside the mapped-file floor; and
    over the rows the npm peer also holds, beside the peer on the same rows."""
    queries = files["zips" if kind == "zip" else "cities"]
    label = "batch: %s keru %s - queries" % (format(count, ","), kind)
    floor_target, peer_target = "≤ 1.5× floor", "≥ 20× faster (≤ 0.05×)"
    floor_cmd = [build.tool("floor_batch"), kind, build.dat]
    expected_run = spawn(build, floor_cmd, queries, build.path("expected-" + kind))
    if expected_run["status"] != 0:
        return [failed_row(label, floor_target, "the floor failed: " + read(expected_run["out"] + ".err", "r")[:200])]
    expected = read(expected_run["out"])

    commands = {
        "keru": ([build.keru, kind, "-f", build.dat, "-"], queries, exact_output(expected), "-"),
        "floor": (floor_cmd, queries, exact_output(expected), "-"),
    }
    try:
        runs = interleaved(build, commands, RUNS)
    except Failed as fault:
        return [failed_row(label, floor_target, str(fault))]
    ours = Stat([r["wall_ns"] for r in runs["keru"]], "ns")
    ratio = Stat(ratios(runs["keru"], runs["floor"], "wall_ns"), "x")
    rows = [Row(label + " vs mapped floor", ours, Stat([r["wall_ns"] for r in runs["floor"]], "ns"), ratio,
                floor_target, holds_at_most(ratio, 1.5),
                "CPU %s" % fmt(statistics.median(r["cpu_ns"] for r in runs["keru"]), "ns"))]
    peer_label = "batch: keru %s - vs npm %s, the queries both hold" % (kind, NPM_PEER)
    if not npm_dir:
        rows.append(Row(peer_label, None, "not run: " + npm_why, None, peer_target, None))
        return rows
    # The peer's list is older than ours: both sides get only the queries it
    # holds too, and each side is checked against its own data.
    try:
        records = npm_records(npm_dir)
        shared, shared_count, npm_expected = shared_queries(build, records)
        name = "shared-" + ("zips" if kind == "zip" else "cities")
        expected_run = spawn(build, floor_cmd, shared[name], build.path("expected-shared-" + kind))
        if expected_run["status"] != 0:
            raise Failed("the floor failed: " + read(expected_run["out"] + ".err", "r")[:200])
        ours_expected = read(expected_run["out"])
        peer_runs = RUNS if kind == "zip" else PEER_CITY_RUNS
        commands = {
            "keru": ([build.keru, kind, "-f", build.dat, "-"], shared[name], exact_output(ours_expected), "-",
                     peer_runs),
            "npm": (["node", os.path.join(SRC, "bench", "npm_peer.js"), npm_dir, kind],
                    shared[name + "-npm" if kind == "city" else name],
                    npm_check(kind, npm_expected[kind], records), "-", peer_runs),
        }
        runs = interleaved(build, commands, peer_runs)
    except Failed as fault:
        rows.append(failed_row(peer_label, peer_target, str(fault)))
        return rows
    ratio = Stat(ratios(runs["keru"], runs["npm"], "wall_ns"), "x")
    rows.append(Row(peer_label, Stat([r["wall_ns"] for r in runs["keru"]], "ns"),
                    Stat([r["wall_ns"] for r in runs["npm"]], "ns"), ratio, peer_target,
                    holds_at_most(ratio, 0.05),
                    "%s of %s queries; %d pairs" % (format(shared_count[kind], ","), format(count, ","),
                                                    peer_runs)))
    return rows


STRACE_LIMIT = float(os.environ.get("BENCH_STRACE_SECONDS", "20"))


def strace_count(build, argv, stdin, limit=None):
    """Total system calls of argv and its children (strace -c -f); None when
    strace needs more than limit seconds (each call is a stop under strace)."""
    summary = build.path("strace-c")
    with open(stdin) as fin, open(build.path("strace-out"), "w") as fout:
        try:
            done = subprocess.run(["strace", "-c", "-f", "-o", summary, "--"] + argv, stdin=fin, stdout=fout,
                                  stderr=subprocess.PIPE, text=True, timeout=limit)
        except subprocess.TimeoutExpired:
            return None
    if done.returncode != 0:
        raise Failed("%s under strace: exit status %d: %s" % (argv[1], done.returncode, done.stderr[:200]))
    for line in read(summary, "r").splitlines():
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])
    raise Failed("no total in strace -c output")


def perf_count(build, argv, stdin):
    """Total system calls of argv and its children, counted by the kernel's
    sys_enter tracepoint (perf stat): no stop per call."""
    counts = build.path("perf-stat")
    with open(stdin) as fin, open(build.path("perf-out"), "w") as fout:
        done = subprocess.run(["perf", "stat", "-x,", "-e", "raw_syscalls:sys_enter", "-o", counts, "--"] + argv,
                              stdin=fin, stdout=fout, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise Failed("%s under perf stat: exit status %d: %s" % (argv[1], done.returncode, done.stderr[:200]))
    for line in read(counts, "r").splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2] == "raw_syscalls:sys_enter" and fields[0].isdigit():
            return int(fields[0])
    raise Failed("perf stat could not count raw_syscalls:sys_enter")


def syscall_growth_rows(build, files, count):
    rows = []
    if not shutil.which("strace"):
        return [Row("batch: system calls, 1k vs all queries", "not run: strace not installed")]
    for kind, name in (("zip", "zips"), ("city", "cities")):
        label = "batch: keru %s - system calls, %s vs 1,000 queries" % (kind, format(count, ","))
        target = "≤ 0.01 more per query"
        note = "strace -c -f"
        try:
            argv = [build.keru, kind, "-f", build.dat, "-"]
            small = strace_count(build, argv, files[name + "-1k"])
            large = strace_count(build, argv, files[name], STRACE_LIMIT)
            if large is None:
                if not shutil.which("perf"):
                    rows.append(Row(label, "not run: strace -c over all queries took over %.0f s and perf is missing"
                                    % STRACE_LIMIT, "%d calls (1,000)" % small, None, target, None))
                    continue
                small_perf = perf_count(build, argv, files[name + "-1k"])
                large = perf_count(build, argv, files[name])
                note = ("all queries: strace -c took over %.0f s, counted by perf stat (1,000: %d by perf)"
                        % (STRACE_LIMIT, small_perf))
        except Failed as fault:
            rows.append(failed_row(label, target, str(fault)))
            continue
        growth = (large - small) / (count - 1000)
        rows.append(Row(label, "%d calls" % large, "%d calls (1,000)" % small,
                        "%.2f× (%.3g/query)" % (large / small, growth), target, growth <= 0.01, note))
    return rows


# ---- Figures: one process ------------------------------------------------------------

def cold_rows(build):
    label = "cold: keru zip 90210"
    target = "≤ 1.3× /bin/true"
    commands = {
        "keru": ([build.keru, "zip", "90210"], "/dev/null", exact_output(b"90210,BEVERLY HILLS,CA\n"), build.dir),
        "true": (["/bin/true"], "/dev/null", exact_output(b""), build.dir),
    }
    try:
        runs = interleaved(build, commands, max(RUNS, 20) * 2)
    except Failed as fault:
        return [failed_row(label, target, str(fault))]
    wall = Stat(ratios(runs["keru"], runs["true"], "wall_ns"), "x")
    cpu = Stat(ratios(runs["keru"], runs["true"], "cpu_ns"), "x")
    rss = Stat([r["maxrss_kib"] for r in runs["keru"]], "KiB")
    return [
        Row(label + ": wall", Stat([r["wall_ns"] for r in runs["keru"]], "ns"),
            Stat([r["wall_ns"] for r in runs["true"]], "ns"), wall, target, holds_at_most(wall, 1.3)),
        Row(label + ": CPU", Stat([r["cpu_ns"] for r in runs["keru"]], "ns"),
            Stat([r["cpu_ns"] for r in runs["true"]], "ns"), cpu, target, holds_at_most(cpu, 1.3),
            "steadier than wall on a busy machine"),
        Row(label + ": peak RSS", rss, Stat([r["maxrss_kib"] for r in runs["true"]], "KiB"),
            Stat(ratios(runs["keru"], runs["true"], "maxrss_kib"), "x"), "≤ 2 MiB", rss.median <= 2048,
            "ru_maxrss"),
    ]


def build_rows(build, count):
    label = "keru build of the bundled list"
    target = "≤ 1 µs/row"
    out = build.path("built.dat")
    expected = read(build.dat)

    def check(run):
        if run["status"] != 0:
            raise Failed("exit status %d: %s" % (run["status"], read(run["out"] + ".err", "r")[:200]))
        if read(out) != expected:
            raise Failed("the file built differs from %s" % build.dat)
    commands = {"keru": ([build.keru, "build", CSV, "-o", out], "/dev/null", check, "-")}
    try:
        runs = interleaved(build, commands, RUNS)["keru"]
    except Failed as fault:
        return [failed_row(label, target, str(fault))]
    per_row = Stat([r["wall_ns"] / count for r in runs], "ns/row")
    return [Row(label + " (%s rows)" % format(count, ","), per_row, "no floor: absolute target", None, target,
                per_row.median <= 1000, "CPU %s/row" % fmt(statistics.median(r["cpu_ns"] for r in runs) / count, "ns"))]


# ---- Figures: geography ------------------------------------------------------------

GEO_PAIRS = 42000
GEO_NEAR_QUERIES = 5000
GEO_POINTS = 20000
GEO_PEER_RUNS = int(os.environ.get("BENCH_GEO_PEER_RUNS", "5"))  # each loads 126 MiB and takes seconds
GEO_PEER_POINTS = 100  # lookupByCoords calls a peer process times; each takes milliseconds
GEO_PEER_KEYS = ("nearUs", "nearestUs", "firstMs", "distanceMs")


def geo_peer_check(run):
    """A run of npm_geo_peer.js: its timings, each a positive number, kept with
    the run as peer; or, for a failed run or a malformed answer, why, as
    peer_error. The peer failing leaves keru's figures standing."""
    if run["status"] != 0:
        run["peer_error"] = "exit status %d: %s" % (run["status"], read(run["out"] + ".err", "r")[:200])
        return
    try:
        timings = json.loads(read(run["out"], "r"))
        ok = isinstance(timings, dict) and all(
            isinstance(timings.get(k), (int, float)) and 0 < timings[k] < 1e9 for k in GEO_PEER_KEYS)
    except ValueError:
        ok = False
    if ok:
        run["peer"] = timings
    else:
        run["peer_error"] = "not the timings expected: %r" % read(run["out"], "r")[:200]


GEO_LOOP_PASSES = 5  # as many as the peer's warm passes


def loop_check(rows_path, expected):
    """A run of pair_loop: its timings kept with the run as loop; its rows
    must be keru distance -'s, byte for byte."""
    def check(run):
        if run["status"] != 0:
            raise Failed("pair_loop: exit status %d: %s" % (run["status"], read(run["out"] + ".err", "r")[:200]))
        try:
            timings = json.loads(read(run["out"], "r"))
            ok = all(isinstance(timings.get(k), (int, float)) and timings[k] > 0 for k in ("firstMs", "bestMs"))
        except ValueError:
            ok = False
        if not ok:
            raise Failed("pair_loop: not the timings expected: %r" % read(run["out"], "r")[:200])
        got = read(rows_path)
        if got != expected:
            raise Failed("pair_loop: rows not keru's (%d bytes, %d expected; first difference at byte %d)"
                         % (len(got), len(expected), first_difference(got, expected)))
        run["loop"] = timings
    return check


def pair_way():
    """Which way keru answers a batch of distances with on this processor, as
    geo_rows.cpp chooses it from the processor's features."""
    try:
        with open("/proc/cpuinfo") as f:
            flags = next((line.split(":", 1)[1].split() for line in f if line.startswith("flags")), [])
    except OSError:
        return "unknown"
    if all(x in flags for x in ("avx512f", "avx512bw", "avx512dq", "avx512vl", "avx512cd")):
        return "AVX-512"
    return "AVX2" if "avx2" in flags else "portable"


def geo_rows(build, npm_dir, npm_why):
    """keru near, nearest and distance over keru.geo, beside npm zipcodes in one
    process and cold keru zip; keru.geo's size beside the package's data."""
    geo = os.path.join(build.dir, "keru.geo")
    if not os.path.exists(geo):
        return [failed_row("keru.geo", "", "no keru.geo beside %s" % build.keru)]
    dump = subprocess.run([build.keru, "dump", geo], capture_output=True, text=True, check=True).stdout
    records = dump.splitlines()[1:]
    located = [line.split(",", 1)[0] for line in records if not line.endswith(",,")]
    peer_zips = None
    if npm_dir:
        listed = subprocess.run(["node", os.path.join(SRC, "bench", "npm_geo_peer.js"), npm_dir, "zips"],
                                capture_output=True, text=True)
        if listed.returncode != 0:
            return [failed_row("npm geo peer", "", listed.stderr[:200])]
        peer_zips = set(listed.stdout.split())
    # Pairs of ZIP codes both data sets place, so that both answer every pair.
    both = sorted(z for z in located if peer_zips is None or z in peer_zips)
    rng = random.Random(14)
    pairs = [(rng.choice(both), rng.choice(both)) for _ in range(GEO_PAIRS)]
    points = [(round(rng.uniform(25, 49), 4), round(rng.uniform(-124, -67), 4)) for _ in range(GEO_POINTS)]
    files = {}
    for name, lines in (("pairs", ["%s %s" % p for p in pairs]), ("near", ["90210 50"] * GEO_NEAR_QUERIES),
                        ("nearest", ["%s,%s" % p for p in points]), ("empty", [])):
        files[name] = build.path("geo-" + name)
        with open(files[name], "w") as f:
            f.write("".join(line + "\n" for line in lines))

    def first_output(argv, stdin, name, lines, first):
        """The answer of one run, checked for its shape; the later runs must give it byte for byte."""
        run = spawn(build, argv, stdin, build.path("expected-" + name))
        out = read(run["out"])
        if run["status"] != 0:
            raise Failed("%s: exit status %d: %s" % (name, run["status"], read(run["out"] + ".err")[:200]))
        if out.count(b"\n") != lines or not out.startswith(first):
            raise Failed("%s: %d lines beginning %r, not %d beginning %r" % (name, out.count(b"\n"), out[:20], lines,
                                                                              first))
        return out

    near_cmd = [build.keru, "near", "--geo", geo, "-"]
    nearest_cmd = [build.keru, "nearest", "--geo", geo, "-"]
    distance_cmd = [build.keru, "distance", "--geo", geo, "-"]
    rows = []
    try:
        near_one = spawn(build, [build.keru, "near", "--geo", geo, "90210", "50"], "/dev/null",
                         build.path("expected-near-one"))
        near_lines = read(near_one["out"]).count(b"\n")
        expected = {
            "near": first_output(near_cmd, files["near"], "near", (near_lines + 1) * GEO_NEAR_QUERIES, b"90210,0.00\n"),
            "nearest": first_output(nearest_cmd, files["nearest"], "nearest", GEO_POINTS, b""),
            "distance": first_output(distance_cmd, files["pairs"], "distance", GEO_PAIRS,
                                     ("%s,%s," % pairs[0]).encode()),
        }
        batch_commands = {
            "near": (near_cmd, files["near"], exact_output(expected["near"]), "-"),
            "nearest": (nearest_cmd, files["nearest"], exact_output(expected["nearest"]), "-"),
            "distance": (distance_cmd, files["pairs"], exact_output(expected["distance"]), "-"),
            "empty": (distance_cmd, files["empty"], exact_output(b""), "-"),
            # keru's batch loop, timed in its own process the way the peer
            # is timed in its.
            "loop": ([build.tool("pair_loop"), geo, files["pairs"], build.path("loop-rows"), str(GEO_LOOP_PASSES)],
                     "/dev/null", loop_check(build.path("loop-rows"), expected["distance"]), "-"),
            # Reading the pairs and writing their rows, and nothing else.
            "io": ([build.tool("floor_copy"), build.path("expected-distance")], files["pairs"],
                   exact_output(expected["distance"]), "-"),
            "io-empty": ([build.tool("floor_copy"), files["empty"]], files["empty"], exact_output(b""), "-"),
        }
        # The peer's own timings, from processes spread over the same turns,
        # so that its figures and keru's see the same states of the machine.
        if npm_dir:
            peer_input = build.path("geo-peer.json")
            with open(peer_input, "w") as f:
                json.dump({"near": ["90210", 50], "nearCalls": 22, "points": points[:GEO_PEER_POINTS],
                           "pairs": pairs}, f)
            batch_commands["npm"] = (["node", os.path.join(SRC, "bench", "npm_geo_peer.js"), npm_dir, "time"],
                                     peer_input, geo_peer_check, "-", GEO_PEER_RUNS)
        batch = interleaved(build, batch_commands, RUNS, spread=("npm",))
        cold = interleaved(build, {
            "near": ([build.keru, "near", "90210", "50"], "/dev/null", exact_output(read(near_one["out"])), build.dir),
            "nearest": ([build.keru, "nearest", "34.09,-118.4"], "/dev/null",
                        exact_output(b"90210,0.37\n"), build.dir),
            "zip": ([build.keru, "zip", "90210"], "/dev/null", exact_output(b"90210,BEVERLY HILLS,CA\n"), build.dir),
        }, max(RUNS, 20) * 2)
    except Failed as fault:
        return [failed_row("geography", "", str(fault))]

    # Each of the peer's figures: its median over the peer's processes.
    peer = None
    if npm_dir:
        failed = [r["peer_error"] for r in batch["npm"] if "peer_error" in r]
        if failed or not batch["npm"]:
            rows.append(failed_row("npm geo peer", "", failed[0] if failed else "no run"))
        else:
            peer = {key: statistics.median(r["peer"][key] for r in batch["npm"]) for key in GEO_PEER_KEYS}
    peer_label = "npm %s, in process, medians of %d processes" % (NPM_PEER, GEO_PEER_RUNS)

    def peer_cell(key, scale, unit):
        if peer is None:
            return "not run: " + (npm_why or "the peer failed")
        return fmt(peer[key] * scale, unit)

    # Batches: a whole process's wall time over its queries.
    for name, count, what, key in (("near", GEO_NEAR_QUERIES, "keru near 90210 50", "nearUs"),
                                   ("nearest", GEO_POINTS, "keru nearest LAT,LON", "nearestUs")):
        per = Stat([r["wall_ns"] / count for r in batch[name]], "ns")
        ratio = ("%.2g×" % statistics.median(r["wall_ns"] / count / (peer[key] * 1e3) for r in batch[name])
                 if peer else None)
        rows.append(Row("batch: %s, %s queries, a query" % (what, format(count, ",")), per,
                        peer_cell(key, 1e3, "ns"), ratio, "≤ 50 µs a query", per.median <= 50000,
                        "whole process / queries; peer: " + peer_label))
    # Cold processes against cold keru zip, paired by turn.
    for name, what in (("near", "keru near 90210 50"), ("nearest", "keru nearest 34.09,-118.4")):
        ratio = Stat(ratios(cold[name], cold["zip"], "wall_ns"), "x")
        rows.append(Row("cold: %s vs cold keru zip 90210" % what, Stat([r["wall_ns"] for r in cold[name]], "ns"),
                        Stat([r["wall_ns"] for r in cold["zip"]], "ns"), ratio, "≤ 1.5× keru zip",
                        holds_at_most(ratio, 1.5)))
    # Distance. The target: keru's batch loop against zipcodes.distance, each
    # timed in its own process after loading, the best of 5 passes a
    # process. keru's loop does more than the peer's: it reads the pairs as
    # text and makes the rows' text, where the peer is given strings and
    # adds up numbers. Then the whole process, and the process less an
    # empty batch, which also read the pairs from a file and write the rows
    # to one through the kernel: no target, as the peer's pass does neither.
    target = "≥ 20× faster (≤ 0.05×)"
    label = "batch: keru distance -, %s pairs" % format(GEO_PAIRS, ",")
    loop = Stat([r["loop"]["bestMs"] * 1e6 for r in batch["loop"]], "ns")
    loop_label = label + ", in process"
    if peer is None:
        rows.append(Row(loop_label, loop, peer_cell("distanceMs", 1e6, "ns"), None, target, None))
    else:
        ratio = loop.median / (peer["distanceMs"] * 1e6)
        rows.append(Row(loop_label, loop, fmt(peer["distanceMs"] * 1e6, "ns"), "%.3g×" % ratio, target, ratio <= 0.05,
                        "%s a pair; pair_loop, text in, rows out, best of %d passes a process, medians of %d "
                        "processes; peer: the same of zipcodes.distance; keru's way here: %s" %
                        (fmt(loop.median / GEO_PAIRS, "ns"), GEO_LOOP_PASSES, len(batch["loop"]), pair_way())))
    whole = Stat([r["wall_ns"] for r in batch["distance"]], "ns")
    # The difference of the medians: a difference per turn is at the mercy of
    # one slow run of either, and can even come out below zero.
    marginal_ns = whole.median - statistics.median(r["wall_ns"] for r in batch["empty"])
    if peer is None:
        rows.append(Row(label + ", whole process", whole, peer_cell("firstMs", 1e6, "ns"), None, "—", None))
        rows.append(Row(label + ", less an empty batch", fmt(marginal_ns, "ns"), peer_cell("distanceMs", 1e6, "ns"),
                        None, "—", None, "%s a pair; medians; reads and writes files" % fmt(marginal_ns / GEO_PAIRS, "ns")))
    else:
        ratio = Stat([r["wall_ns"] / (peer["firstMs"] * 1e6) for r in batch["distance"]], "x")
        rows.append(Row(label + ", whole process", whole, fmt(peer["firstMs"] * 1e6, "ns"), ratio, "—", None,
                        "reads and writes files; peer: first pass after loading, " + peer_label))
        ratio = marginal_ns / (peer["distanceMs"] * 1e6)
        rows.append(Row(label + ", less an empty batch", fmt(marginal_ns, "ns"), fmt(peer["distanceMs"] * 1e6, "ns"),
                        "%.3g×" % ratio, "—", None,
                        "%s a pair; medians; reads and writes files; peer: best of 5 warm passes a process" %
                        fmt(marginal_ns / GEO_PAIRS, "ns")))
    # What of the batch is reading and writing, beside the same: no target,
    # but it says how much of the time above npm's in-process loop, which
    # neither reads nor prints, has no part in.
    io_ns = statistics.median(r["wall_ns"] for r in batch["io"]) - statistics.median(
        r["wall_ns"] for r in batch["io-empty"])
    rows.append(Row(label + ", less an empty batch, beside reading and writing alone", fmt(marginal_ns, "ns"),
                    fmt(io_ns, "ns"), fmt(marginal_ns / io_ns, "x") if io_ns > 0 else None, "—", None,
                    "%s a pair; floor: floor_copy, the pairs read and the rows written, less its empty run" %
                    fmt(io_ns / GEO_PAIRS, "ns")))
    # The file's size a ZIP code, beside the package's data file.
    per_zip = os.path.getsize(geo) / len(records)
    peer_size = None
    if npm_dir and peer_zips:
        peer_size = os.path.getsize(os.path.join(npm_dir, "node_modules", "zipcodes", "lib", "codes.js")) / len(peer_zips)
    rows.append(Row("keru.geo bytes a ZIP code", "%.1f B" % per_zip,
                    "%.1f B" % peer_size if peer_size else "not run: " + (npm_why or "no peer"),
                    "%.2f×" % (per_zip / peer_size) if peer_size else None, "≤ 40 B", per_zip <= 40,
                    "peer: the package's codes.js"))
    return rows


# ---- The form in a pty of our own -------------------------------------------------------

F1, F10 = b"\x1bOP", b"\x1b[21~"


class Pty:
    """A program on a fresh 80 x 25 pseudo-terminal that this process reads."""

    def __init__(self, argv, cwd, trace=None):
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        if trace:
            argv = ["strace", "-f", "-ttt", "-y", "-o", trace, "--"] + argv
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.output = b""
        self.program = self.pid

    def drain(self, quiet, limit=5.0):
        """Reads until nothing arrives for quiet seconds; returns the bytes and
        the time (perf_counter_ns) the last of them arrived, or None."""
        got, last = b"", None
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            last = time.perf_counter_ns()
            got += chunk
        self.output += got
        return got, last

    def wait_for(self, text, limit=5.0):
        deadline = time.monotonic() + limit
        seen = b""
        while text not in seen:
            if time.monotonic() > deadline:
                raise Failed("%r never appeared (last output %r)" % (text, seen[-200:]))
            got, _ = self.drain(0.05, 0.5)
            seen += got
        self.drain(0.1)

    def key(self, data, quiet=0.03):
        """Sends one key; returns (latency ns to its frame's last byte, frame)."""
        start = time.perf_counter_ns()
        os.write(self.fd, data)
        frame, last = self.drain(quiet)
        if last is None:
            raise Failed("no frame after key %r" % data)
        return last - start, frame

    def tree_pids(self):
        """The measured program: the child itself, or strace's child."""
        return [self.program]

    def schedstat_ns(self):
        total = 0
        for task in os.listdir("/proc/%d/task" % self.program):
            with open("/proc/%d/task/%s/schedstat" % (self.program, task)) as f:
                total += int(f.read().split()[0])
        return total

    def status_field(self, name, each_task=False):
        paths = (["/proc/%d/task/%s/status" % (self.program, t) for t in os.listdir("/proc/%d/task" % self.program)]
                 if each_task else ["/proc/%d/status" % self.program])
        total = 0
        for path in paths:
            with open(path) as f:
                for line in f:
                    if line.startswith(name + ":"):
                        total += int(line.split()[1])
        return total

    def finish(self, keys=b"\x1b", limit=3.0):
        """Ends the program with keys; returns its exit status (kills it after limit)."""
        os.write(self.fd, keys)
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.drain(0.05, 0.2)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        raise Failed("did not end within %.0f s of %r" % (limit, keys))


def start_form(build, trace=None):
    form = Pty([build.havrel], build.scratch, trace)
    form.wait_for(b"Zip Code")
    if trace:
        # The measured process is strace's child.
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            children = read("/proc/%d/task/%d/children" % (form.pid, form.pid), "r").split()
            if children:
                form.program = int(children[0])
                break
            time.sleep(0.01)
    return form


def mouse(form, column, row, release=False):
    """One left-button report for cell (column, row), 1-based, in the protocol
    the program asked for."""
    if re.search(rb"\x1b\[\?[0-9;]*\b1006\b[0-9;]*h", form.output):
        return ("\x1b[<0;%d;%d%s" % (column, row, "m" if release else "M")).encode()
    return b"\x1b[M" + bytes([32 + (3 if release else 0), 32 + column, 32 + row])


# The keys of one cycle, with a text the frame must hold (or None) and a kind.
KEY_CYCLE = [
    (b"9", b"9", "digit"), (b"0", b"0", "digit"), (b"2", b"2", "digit"), (b"1", b"1", "digit"),
    (b"0", b"BEVERLY HILLS", "fifth digit: ZIP lookup"),
    (F1, b"Havrel Help", "F1: help opens"),
    (b"x", None, "key closing help"),
    (F10, None, "F10: clear the form"),
]


def idle_rows(build):
    """The form's wake-ups and CPU while it waits, in three states."""
    rows = []
    wake_target, cpu_target = "≤ 1/s", "≤ 0.02 % of a core"
    try:
        form = start_form(build)
    except Failed as fault:
        return [failed_row("form waiting", wake_target, str(fault))], None

    def window_rates():
        wakes, cpus = [], []
        for _ in range(WINDOWS):
            v0, c0, t0 = form.status_field("voluntary_ctxt_switches", True), form.schedstat_ns(), time.perf_counter_ns()
            form.drain(1.0, 1.0)
            while time.perf_counter_ns() - t0 < 1e9:
                form.drain(0.05, 0.05)
            v1, c1, t1 = form.status_field("voluntary_ctxt_switches", True), form.schedstat_ns(), time.perf_counter_ns()
            seconds = (t1 - t0) / 1e9
            wakes.append((v1 - v0) / seconds)
            cpus.append(100.0 * (c1 - c0) / (t1 - t0))
        return Stat(wakes, "/s"), Stat(cpus, "%")

    try:
        form.drain(0.3)
        states = [("idle", window_rates())]
        form.key(F1)
        if b"Havrel Help" not in form.output[-20000:]:
            raise Failed("F1 did not open help")
        states.append(("help open", window_rates()))
        form.key(b"x")
        for digit in b"00501":
            form.key(bytes([digit]))
        if b"HOLTSVILLE" not in form.output[-20000:]:
            raise Failed("00501 did not find HOLTSVILLE")
        _, frame = form.key(mouse(form, 46, 18))  # Next, held
        if b"HOLTSVILLE" in frame:
            raise Failed("Next pressed did not leave HOLTSVILLE")
        states.append(("button held (Next)", window_rates()))
        os.write(form.fd, mouse(form, 46, 18, release=True))
        form.drain(0.1)
        rss = form.status_field("VmHWM")
        status = form.finish()
        if status != 0:
            raise Failed("havrel ended with status %d" % status)
    except (Failed, OSError) as fault:
        return [failed_row("form waiting", wake_target, str(fault))], None
    for name, (wakes, cpu) in states:
        rows.append(Row("form, %s: wake-ups" % name, wakes, "0/s", None, wake_target, wakes.median <= 1,
                        "%d × 1 s" % WINDOWS))
        rows.append(Row("form, %s: CPU" % name, cpu, "0 %", None, cpu_target, cpu.median <= 0.02, "schedstat"))
    return rows, rss


def write_frames(path, frames):
    with open(path, "wb") as f:
        for frame in frames:
            f.write(struct.pack("<I", len(frame)) + frame)


def key_rows(build):
    """Each key's latency beside an echo of the same bytes through a pty like it."""
    label, target = "key latency, own share", "own share ≤ 0.2 ms"
    keys = KEY_CYCLE * KEY_CYCLES
    try:
        # A first pass records the frames that the echo program writes back.
        recorder = start_form(build)
        frames = [recorder.output]
        for data, _, _ in keys:
            frames.append(recorder.key(data)[1])
        recorder.finish()
        write_frames(build.path("frames"), frames)

        form = start_form(build)
        echo = Pty([build.tool("echo_pty"), build.path("frames")], build.scratch)
        echo.drain(0.2)
        ours, floor = {}, {}
        for i, (data, expect, kind) in enumerate(keys):
            first, second = (form, echo) if i % 2 == 0 else (echo, form)
            results = {}
            for program in (first, second):
                results[program] = program.key(data)
            latency, frame = results[form]
            if expect and expect not in frame:
                raise Failed("key %r: the frame lacks %r" % (data, expect))
            ours.setdefault(kind, []).append(latency)
            floor.setdefault(kind, []).append(results[echo][0])
        rss = form.status_field("VmHWM")
        status = form.finish()
        if status != 0:
            raise Failed("havrel ended with status %d" % status)
        echo.finish(b"q")
    except (Failed, OSError) as fault:
        return [failed_row(label, target, str(fault))], None
    rows = []
    for kind in ours:
        # The target is on the own share: the figure is that share, beside
        # the echo's latency; the ratio and the note are of the whole latency.
        share = Stat([a - b for a, b in zip(ours[kind], floor[kind])], "ns")
        rows.append(Row("key: %s, own share (latency − echo)" % kind, share, Stat(floor[kind], "ns"),
                        Stat(ratios([{"t": x} for x in ours[kind]], [{"t": x} for x in floor[kind]], "t"), "x"),
                        target, share.median <= 200000,
                        "latency %s, ratio is latency / echo (%d keys)" % (Stat(ours[kind], "ns").text(),
                                                                          len(ours[kind]))))
    return rows, rss


# ---- strace of the form: writes per frame, system calls per lookup ------------------------

LINE = re.compile(r"^(?:\d+\s+)?(\d+\.\d+)\s+(\w+)\((.*)$")


def traced_calls(path):
    calls = []
    for line in read(path, "r").splitlines():
        m = LINE.match(line)
        if m and "resumed>" not in line:
            calls.append((float(m.group(1)), m.group(2), m.group(3)))
    return calls


def strace_form_rows(build):
    label_w, label_l = "key: write() calls per frame", "form lookup 90210: system calls on keru.dat"
    if not shutil.which("strace"):
        return [Row(label_w, "not run: strace not installed"), Row(label_l, "not run: strace not installed")]
    trace = build.path("form.strace")
    sends = []
    try:
        form = start_form(build, trace)
        for data, _, kind in KEY_CYCLE * 2:
            sends.append((time.time(), kind))
            form.key(data, quiet=0.1)
        sends.append((time.time(), "end"))
        status = form.finish()
        if status != 0:
            raise Failed("havrel under strace ended with status %d" % status)
    except (Failed, OSError) as fault:
        return [failed_row(label_w, "1", str(fault))]
    calls = traced_calls(trace)
    writes, lookups, split = [], [], {}
    for (start, kind), (end, _) in zip(sends, sends[1:]):
        mine = [c for c in calls if start <= c[0] < end]
        frame = [args for _, name, args in mine if name in ("write", "writev") and args.startswith("1<")]
        writes.append(len(frame))
        if len(frame) > 1:
            sizes = [int(m.group(1)) for m in (re.search(r"= (\d+)$", a) for a in frame) if m]
            split[kind] = (len(frame), sum(sizes))
        if kind.startswith("fifth digit"):
            lookups.append([name for _, name, args in mine if "keru.dat" in args])

    floor_trace = build.path("floor.strace")
    done = subprocess.run(["strace", "-f", "-y", "-o", floor_trace, build.tool("floor_lookup"), build.dat, "90210"],
                          capture_output=True, text=True)
    if done.returncode != 0 or done.stdout != "90210,BEVERLY HILLS,CA\n":
        return [failed_row(label_l, "", "floor_lookup failed: %r %r" % (done.stdout, done.stderr[-200:]))]
    floor_names = [line.split("(")[0].split()[-1] for line in read(floor_trace, "r").splitlines() if "keru.dat" in line]
    # The floor's first open and pread read the counts; the form has them already.
    floor_names = floor_names[floor_names.index("close") + 1:]

    def summary(names):
        counts = {}
        for name in names:
            counts[name] = counts.get(name, 0) + 1
        return ", ".join("%s %d" % kv for kv in sorted(counts.items()))

    write_stat = Stat(writes, "calls")
    # The note names the frames that took more than one write, with their sizes.
    note = "%d keys under strace" % len(writes)
    if split:
        note += "; " + ", ".join(
            "%s %d writes of %s B" % (kind, n, format(size, ",")) for kind, (n, size) in split.items())
    # The target is the form's reads: a pread for each probe, as the floor
    # makes, and nothing that seeks or reads otherwise; one open and close a
    # lookup. The calls that read nothing (the fstat that tells a replaced
    # file) are counted in the note, not held against it.
    def reads(names):
        return sum(1 for name in names if name.startswith("pread"))

    def sound(names):
        opened = sum(1 for name in names if name.startswith("open"))
        return (reads(names) == reads(floor_names) and opened == 1 and names.count("close") == 1 and
                not any(name in ("read", "lseek", "readv", "preadv", "mmap") for name in names))

    ours_lookup = Stat([reads(names) for names in lookups], "preads")
    return [
        Row(label_w, write_stat, "1 (echo)", None, "1 per frame", write_stat.max <= 1, note),
        Row(label_l, ours_lookup, "%d preads" % reads(floor_names), "%.2f×" % (ours_lookup.median / reads(floor_names)),
            "one pread per probe, as the floor", all(sound(names) for names in lookups),
            "every call, ours: %s; floor: %s" % (summary(lookups[0]), summary(floor_names))),
    ]


def lookup_rows(build):
    """A zip lookup in the form's own code beside the open+pread+close floor, in process."""
    label, target = "form lookup (in process, 101 ZIP codes)", "≤ 1.25× floor"
    done = subprocess.run([build.tool("havrel_bench"), "--benchmark_filter=^BM_(Floor)?LookUpZip$",
                           "--benchmark_repetitions=%d" % RUNS, "--benchmark_enable_random_interleaving=true",
                           "--benchmark_min_time=0.05", "--benchmark_format=json"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        return [failed_row(label, target, "havrel_bench exit status %d: %s" % (done.returncode, done.stderr[-200:]))]
    times = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
            times.setdefault(entry["run_name"], {})[entry.get("repetition_index", 0)] = entry["real_time"] * scale
    ours, floor = times.get("BM_LookUpZip", {}), times.get("BM_FloorLookUpZip", {})
    if not ours or not floor:
        return [failed_row(label, target, "havrel_bench ran neither BM_LookUpZip nor BM_FloorLookUpZip")]
    pairs = sorted(set(ours) & set(floor))
    ratio = Stat([ours[i] / floor[i] for i in pairs], "x")
    return [Row(label, Stat(list(ours.values()), "ns"), Stat(list(floor.values()), "ns"), ratio, target,
                holds_at_most(ratio, 1.25), "%d repetitions each, interleaved" % len(pairs))]


# ---- The table ---------------------------------------------------------------------

def print_table(sections):
    header = ["figure", "ours", "peer / floor", "ratio", "target", "holds", "note"]
    lines = []
    for title, rows in sections:
        lines.append(None)
        lines.append(title)
        for row in rows:
            holds = "—" if row.holds is None else ("yes" if row.holds else "MISSED")
            lines.append([row.figure, cell(row.ours), cell(row.peer), cell(row.ratio), row.target, holds, row.note])
    widths = [len(h) for h in header]
    for line in lines:
        if isinstance(line, list):
            widths = [max(w, len(c)) for w, c in zip(widths, line)]

    def show(cells):
        return "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    print(show(header))
    print("  ".join("-" * w for w in widths))
    for line in lines:
        if line is None:
            continue
        print(show(line) if isinstance(line, list) else "[%s]" % line)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build = Build(sys.argv[1])
    for needed in (build.keru, build.havrel, build.dat, build.tool("spawn_time")):
        if not os.path.exists(needed):
            print("bench: %s is missing; make bench builds it" % needed, file=sys.stderr)
            return 2
    started = time.monotonic()
    print("make bench: %s, %d cores, %s; %d runs per process figure" %
          (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(), os.uname().release, RUNS),
          flush=True)
    files, count = write_queries(build)
    npm_dir, npm_why = npm_peer(build)
    rss = {}
    traced_rows = []

    def traced():
        # One session under strace serves the keys' and the lookup's rows.
        if not traced_rows:
            traced_rows.extend(strace_form_rows(build))
        return traced_rows

    def form_rss(name, rows_and_rss):
        rows, peak = rows_and_rss
        if peak:
            rss[name] = peak
        return rows

    # The table of figures: (section, [functions returning rows]). A section
    # with no functions prints as a reserved slot.
    FIGURES = [
        ("batch queries", [lambda: batch_rows(build, files, count, npm_dir, npm_why, "zip"),
                           lambda: batch_rows(build, files, count, npm_dir, npm_why, "city"),
                           lambda: syscall_growth_rows(build, files, count)]),
        ("one cold process", [lambda: cold_rows(build)]),
        ("the form waiting", [lambda: form_rss("idle", idle_rows(build))]),
        ("keys", [lambda: form_rss("keys", key_rows(build)), lambda: traced()[:1]]),
        ("a lookup in the form", [lambda: lookup_rows(build), lambda: traced()[1:]]),
        ("memory", [lambda: havrel_rss_rows(rss)]),
        ("building the data file", [lambda: build_rows(build, count)]),
        ("geography (keru near, nearest, distance)", [lambda: geo_rows(build, npm_dir, npm_why)]),
    ]
    sections = []
    for title, figures in FIGURES:
        rows = []
        for figure in figures:
            rows.extend(figure())
        sections.append((title, rows))
        print("  … %s done (%.0f s)" % (title.split(" (")[0], time.monotonic() - started), file=sys.stderr, flush=True)
    print()
    print_table(sections)
    all_rows = [row for _, rows in sections for row in rows]
    missed = [row.figure for row in all_rows if row.holds is False]
    held = sum(1 for row in all_rows if row.holds)
    print()
    print("targets: %d held, %d MISSED%s" % (held, len(missed), (": " + "; ".join(missed)) if missed else ""))
    print("ran in %.0f s" % (time.monotonic() - started))
    if FAILURES:
        print("\nFAILED timed runs (exit status 1):", file=sys.stderr)
        for failure in FAILURES:
            print("  " + failure, file=sys.stderr)
        return 1
    return 0


def havrel_rss_rows(rss):
    label, target = "havrel peak RSS (VmHWM)", "≤ 3 MiB"
    if not rss:
        return [failed_row(label, target, "no havrel session finished")]
    peak = Stat(list(rss.values()), "KiB")
    return [Row(label, peak, None, None, target, peak.max <= 3072, "after " + " and ".join(rss))]


if __name__ == "__main__":
    sys.exit(main())
