"""End-to-end harness: runs a real binary in tmux and reads the screen back.

Each Terminal is one private tmux server (its own socket) with one pane of a
given size and TERM. The program runs inside a small wrapper that
records the terminal modes (stty -g) before and after it and its exit
status, so tests can check that the terminal was given back. Screens are read
with capture-pane, whose SGR codes are parsed into per-cell colours and
mapped back to PC attribute bytes, so a test can say "cell (37, 12) is 0x0E".

Only the standard library: tests are unittest cases.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

HAVREL = os.environ.get("HAVREL_BIN", "")
PROBE = os.environ.get("HAVREL_PROBE", "")

TIMEOUT = 5.0  # seconds any single wait may take before the test fails


# ---- Data files -------------------------------------------------------------

def code(value):
    """Three-byte base-47 code, most significant digit first, digit + 126."""
    return bytes([value // 2209 + 126, value % 2209 // 47 + 126, value % 47 + 126])


def data_file_bytes(ranges, cities):
    """keru.dat bytes. ranges: (start, end, city number from 1); cities:
    (state, name, zip range number from 1), already in file order."""
    out = code(len(ranges)) + b" " * 6
    for start, end, city in ranges:
        out += code(start) + code(end) + code(city)
    out += code(len(cities)) + b" " * 20
    for state, name, zip_index in cities:
        out += state.encode("cp437") + name.encode("cp437").ljust(18, b" ") + code(zip_index)
    return out


# A small valid file: cities in state and name order, ranges in zip order.
SAMPLE_CITIES = [
    ("CA", "BEVERLY HILLS", 4),
    ("NY", "HOLTSVILLE", 1),
    ("NY", "NEW YORK", 2),
    ("NY", "SCHENECTADY", 3),
]
SAMPLE_RANGES = [
    (501, 501, 2),
    (10001, 10005, 3),
    (12301, 12345, 4),
    (90210, 90212, 1),
]


def write_sample_data(directory):
    with open(os.path.join(directory, "keru.dat"), "wb") as f:
        f.write(data_file_bytes(SAMPLE_RANGES, SAMPLE_CITIES))


# ---- Screen contents ----------------------------------------------------------

# ANSI colour index (0-7 red-green-blue from bit 0) <-> PC colour (blue first).
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Cell:
    __slots__ = ("char", "fg", "bg", "bold", "dim", "underline", "reverse")

    def __init__(self, char, fg, bg, bold, dim, underline, reverse):
        self.char, self.fg, self.bg = char, fg, bg
        self.bold, self.dim, self.underline, self.reverse = bold, dim, underline, reverse

    @property
    def attribute(self):
        """The PC attribute byte this cell shows. Default colours count as
        light grey on black, which is what the program asks for; a bold dark
        foreground is the bright one, as on 8-colour terminals."""
        fg = 7 if self.fg is None else self.fg
        bg = 0 if self.bg is None else self.bg
        pc_fg = ANSI_TO_PC[fg & 7] | (fg & 8)
        if self.bold and fg < 8:
            pc_fg |= 8
        return (ANSI_TO_PC[bg & 7] << 4) | pc_fg

    def __repr__(self):
        return "Cell(%r, 0x%02X)" % (self.char, self.attribute)


def _apply_sgr(params, state):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=None, bg=None, bold=False, dim=False, underline=False, reverse=False)
        elif c == 1:
            state["bold"] = True
        elif c == 2:
            state["dim"] = True
        elif c == 4:
            state["underline"] = True
        elif c == 7:
            state["reverse"] = True
        elif c == 22:
            state["bold"] = state["dim"] = False
        elif c == 24:
            state["underline"] = False
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = c - 30
        elif c == 39:
            state["fg"] = None
        elif 40 <= c <= 47:
            state["bg"] = c - 40
        elif c == 49:
            state["bg"] = None
        elif 90 <= c <= 97:
            state["fg"] = c - 90 + 8
        elif 100 <= c <= 107:
            state["bg"] = c - 100 + 8
        elif c in (38, 48) and i + 1 < len(codes):
            key = "fg" if c == 38 else "bg"
            if codes[i + 1] == 5 and i + 2 < len(codes):
                state[key] = codes[i + 2]
                i += 2
            elif codes[i + 1] == 2:
                state[key] = ("rgb",) + tuple(codes[i + 2:i + 5])
                i += 4
        i += 1


# capture-pane marks cells drawn in the VT100 line-drawing set with SO and SI
# around their plain letters; these are the characters the letters stand for.
_LINE_DRAWING = dict(zip("`afghijklmnopqrstuvwxyz{|}~",
                         "\u25c6\u2592\u00b0\u00b1\u2424\u240b\u2518\u2510\u250c\u2514\u253c\u23ba\u23bb"
                         "\u2500\u23bc\u23bd\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0\u2260\u00a3\u00b7"))

_TOKENS = re.compile(r"\x1b\[([0-9;]*)m|\x0e|\x0f|.", re.S)


def parse_capture(text):
    """Rows of Cells from `capture-pane -p -e -N` output. Each row's codes
    carry on from the row before, as tmux leaves out the unchanged ones."""
    rows = []
    state = dict(fg=None, bg=None, bold=False, dim=False, underline=False, reverse=False)
    line_drawing = False
    for line in text.split("\n"):
        cells = []
        for m in _TOKENS.finditer(line):
            token = m.group(0)
            if token == "\x0e":
                line_drawing = True
            elif token == "\x0f":
                line_drawing = False
            elif m.group(1) is not None:
                _apply_sgr(m.group(1), state)
            else:
                cells.append(Cell(_LINE_DRAWING.get(token, token) if line_drawing else token, **state))
        rows.append(cells)
    return rows


class Screen:
    """One capture. Columns and rows are 1-based, as the console counts
    them, and relative to where the 80 x 25 screen stands (origin)."""

    def __init__(self, rows, width, height, origin=(0, 0)):
        self.rows, self.width, self.height = rows, width, height
        self.left, self.top = origin

    def cell(self, column, row):
        cells = self.rows[self.top + row - 1] if self.top + row - 1 < len(self.rows) else []
        x = self.left + column - 1
        return cells[x] if x < len(cells) else Cell(" ", None, None, False, False, False, False)

    def char(self, column, row):
        return self.cell(column, row).char

    def attribute(self, column, row):
        return self.cell(column, row).attribute

    def text(self, row, first=1, last=80):
        return "".join(self.char(c, row) for c in range(first, last + 1))

    def lines(self):
        """The whole pane as plain text, for messages."""
        return "\n".join("".join(c.char for c in r) for r in self.rows)


def expected_diff(screen, expected, ignore=()):
    """Cells where screen differs from expected, a 25 x 80 list of rows of
    (char, attribute). A blank cell's foreground cannot be seen, so only
    its background is compared. ignore: (column, row) pairs to skip."""
    wrong = []
    for row in range(1, 26):
        for column in range(1, 81):
            if (column, row) in ignore:
                continue
            want_char, want_attr = expected[row - 1][column - 1]
            got = screen.cell(column, row)
            got_attr = got.attribute
            if want_char == " " and got.char == " ":
                same = (got_attr >> 4) == (want_attr >> 4)
            else:
                same = got.char == want_char and got_attr == want_attr
            if not same:
                wrong.append("(%d,%d) want %r 0x%02X got %r 0x%02X" % (
                    column, row, want_char, want_attr, got.char, got_attr))
    return wrong


# ---- The terminal -------------------------------------------------------------

# The wrapper runs the program as a foreground job of its own, as a shell
# with job control would: then Ctrl+C reaches only the program, and Ctrl+Z
# really stops it (a stop signal to a process group whose parent is outside
# its session, as tmux's pane is, is dropped by the kernel).
_WRAPPER = r"""
import os, signal, subprocess, sys
directory = os.environ["HAVREL_E2E_DIR"]

def save(name, text):
    with open(os.path.join(directory, name + ".part"), "w") as f:
        f.write(text)
    os.replace(os.path.join(directory, name + ".part"), os.path.join(directory, name))

def stty():
    return subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout

os.chdir(os.environ["HAVREL_E2E_CWD"])
save("stty.before", stty())
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execvp(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(child, child)
except PermissionError:
    pass  # the child set its group itself and has already started the program
while True:
    _, status = os.waitpid(child, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
os.tcsetpgrp(0, os.getpgrp())
save("stty.after", stty())
if os.environ.get("HAVREL_E2E_LEFTOVER"):
    # What the program left unread for the shell, and what still arrives
    # shortly after it ended: the shell would show or run all of it.
    import select, termios, tty
    tty.setcbreak(0, termios.TCSANOW)  # not TCSAFLUSH: that would drop what was left
    leftover = b""
    while select.select([0], [], [], 0.3)[0]:
        leftover += os.read(0, 4096)
    save("leftover", leftover.hex())
code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
save("status", str(code))
"""

_BUTTON_CODES = {"left": 0, "middle": 1, "right": 2}


class WrapperFiles:
    """What the wrapper leaves in self.dir about the program it ran: its exit
    status, the input it left unread, the terminal modes before and after.
    For a terminal class with a dir and a wait_for(condition, what)."""

    def _when_there(self, name, what):
        path = os.path.join(self.dir, name)
        self.wait_for(lambda: os.path.exists(path), what)
        with open(path) as f:
            return f.read()

    def exit_status(self):
        return int(self._when_there("status", "the program to end"))

    def leftover(self):
        """The bytes left on the terminal's input after the program ended;
        needs env HAVREL_E2E_LEFTOVER=1."""
        return bytes.fromhex(self._when_there("leftover", "the leftover input"))

    def stty(self):
        """Terminal modes (before, after) the program, as stty -g gives them."""
        with open(os.path.join(self.dir, "stty.before")) as f:
            before = f.read()
        with open(os.path.join(self.dir, "stty.after")) as f:
            after = f.read()
        return before, after


class Terminal(WrapperFiles):
    """A tmux pane running one command. Use as a context manager."""

    _count = 0

    def __init__(self, command, term="xterm-256color", size=(80, 25), cwd=None, lang="C.UTF-8", env=None):
        Terminal._count += 1
        self.socket = "havrel-e2e-%d-%d" % (os.getpid(), Terminal._count)
        self.dir = tempfile.mkdtemp(prefix="havrel-e2e-")
        self.cwd = cwd or self.dir
        self.command, self.term, self.size, self.lang = list(command), term, size, lang
        self.env = dict(env or {})

    # -- life --

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\n"
                    "set -g escape-time 0\n"
                    "set -g remain-on-exit on\n"
                    "set -g history-limit 0\n"
                    'set -g default-terminal "%s"\n' % self.term)
        wrapper = os.path.join(self.dir, "run.py")
        with open(wrapper, "w") as f:
            f.write(_WRAPPER)
        env = {"HAVREL_E2E_DIR": self.dir, "HAVREL_E2E_CWD": self.cwd, "LANG": self.lang, "LC_ALL": self.lang}
        env.update(self.env)
        args = ["new-session", "-d", "-s", "main", "-x", str(self.size[0]), "-y", str(self.size[1])]
        for key, value in env.items():
            args += ["-e", "%s=%s" % (key, value)]
        self._tmux(["-f", conf] + args + ["--", sys.executable, wrapper] + self.command)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def _tmux(self, args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket] + args, capture_output=True,
                                encoding="utf-8", errors="replace")
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def display(self, fmt):
        return self._tmux(["display-message", "-p", "-t", "main", fmt]).rstrip("\n")

    # -- input --

    def keys(self, *names):
        """tmux key names: 'Tab', 'Escape', 'F1', 'BSpace', 'Enter', 'C-c'."""
        self._tmux(["send-keys", "-t", "main"] + list(names))

    def type(self, text):
        self._tmux(["send-keys", "-t", "main", "-l", text])

    def raw(self, data):
        """Bytes exactly as given, e.g. an escape sequence or mouse report."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        self._tmux(["send-keys", "-t", "main", "-H"] + ["%02x" % b for b in data])

    def raw_while_reporting(self, data):
        """Bytes as raw() sends them, but only while the pane has a mouse
        mode on, as a terminal sends reports only then: tmux checks the
        modes and sends in one step, reading none of the program's output
        in between."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        send = "send-keys -t main -H " + " ".join("%02x" % b for b in data)
        on = "#{||:#{||:#{mouse_any_flag},#{mouse_button_flag}},#{mouse_standard_flag}}"
        self._tmux(["if-shell", "-F", "-t", "main", on, send])

    def _origin(self):
        width, height = self.pane_size()
        return max(0, (width - 80) // 2), max(0, (height - 25) // 2)

    def mouse_report(self, column, row, button="left", kind="press"):
        """The bytes of one report for console cell (column, row), 1-based,
        in the protocol the program asked for. kind: press, release, move."""
        left, top = self._origin()
        x, y = left + column, top + row
        b = 35 if kind == "move" else _BUTTON_CODES[button]
        if self.display("#{mouse_sgr_flag}") == "1":
            end = "m" if kind == "release" else "M"
            return ("\x1b[<%d;%d;%d%s" % (b, x, y, end)).encode()
        if kind == "release":
            b = 3
        return b"\x1b[M" + bytes([32 + b, 32 + x, 32 + y])

    def press(self, column, row, button="left"):
        self.raw(self.mouse_report(column, row, button, "press"))

    def release(self, column, row, button="left"):
        self.raw(self.mouse_report(column, row, button, "release"))

    def move(self, column, row):
        self.raw(self.mouse_report(column, row, kind="move"))

    def click(self, column, row, button="left"):
        """Press and release in one write, as a fast click arrives."""
        self.raw(self.mouse_report(column, row, button, "press") + self.mouse_report(column, row, button, "release"))

    def resize(self, width, height):
        self._tmux(["resize-window", "-t", "main", "-x", str(width), "-y", str(height)])

    # -- output --

    def pane_size(self):
        width, height = self.display("#{pane_width} #{pane_height}").split()
        return int(width), int(height)

    def screen(self, centred=True):
        """The pane now; with centred, coordinates count from the 80 x 25
        screen's top left wherever it stands in a larger pane."""
        text = self._tmux(["capture-pane", "-p", "-e", "-N", "-t", "main"])
        width, height = self.pane_size()
        origin = self._origin() if centred else (0, 0)
        return Screen(parse_capture(text), width, height, origin)

    def cursor(self):
        """The cursor as a 1-based console (column, row)."""
        left, top = self._origin()
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(x) - left + 1, int(y) - top + 1

    def wait_for(self, condition, what="condition", timeout=TIMEOUT):
        """Calls condition() until it gives a true value, which it returns."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.screen(False).lines()))
            time.sleep(0.02)

    def wait_text(self, row, text, column=1, timeout=TIMEOUT):
        return self.wait_for(lambda: self.screen().text(row, column, column + len(text) - 1) == text,
                             "%r at (%d,%d)" % (text, column, row), timeout)

    def wait_cursor(self, column, row, timeout=TIMEOUT):
        return self.wait_for(lambda: self.cursor() == (column, row), "cursor at (%d,%d)" % (column, row), timeout)

    # -- the program --

    def pane_pid(self):
        return int(self.display("#{pane_pid}"))

    def program_pid(self):
        """The wrapped program's pid: the wrapper's child."""
        wrapper = self.pane_pid()

        def child():
            for entry in os.listdir("/proc"):
                if entry.isdigit():
                    try:
                        with open("/proc/%s/stat" % entry) as f:
                            fields = f.read().rsplit(")", 1)[1].split()
                    except OSError:
                        continue
                    if int(fields[1]) == wrapper:
                        return int(entry)
            return None
        return self.wait_for(child, "the program's process")

    def modes(self):
        """What the pane's terminal has on: alternate screen, mouse modes,
        keypad modes."""
        names = ["alternate_on", "mouse_any_flag", "mouse_button_flag", "mouse_standard_flag",
                 "mouse_sgr_flag", "keypad_flag", "keypad_cursor_flag"]
        values = self.display(" ".join("#{%s}" % n for n in names)).split()
        return dict(zip(names, values))


# The modes of a pane whose program gave everything back.
PLAIN_MODES = {"alternate_on": "0", "mouse_any_flag": "0", "mouse_button_flag": "0",
               "mouse_standard_flag": "0", "mouse_sgr_flag": "0", "keypad_flag": "0",
               "keypad_cursor_flag": "0"}


def havrel(test, term="xterm-256color", size=(80, 25), data=True, **kw):
    """A Terminal running havrel in a fresh directory holding the sample
    keru.dat (or none), closed when the test ends."""
    directory = tempfile.mkdtemp(prefix="havrel-data-")
    test.addCleanup(shutil.rmtree, directory, True)
    if data:
        write_sample_data(directory)
    t = Terminal([HAVREL], term=term, size=size, cwd=directory, **kw)
    t.start()
    test.addCleanup(t.close)
    return t


def read_until(test, fd, output, wanted):
    """What fd gives added to output, until wanted is in it."""
    deadline = time.monotonic() + TIMEOUT
    while wanted not in output:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            test.fail("timed out waiting for %r in the output" % wanted)
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            test.fail("the output ended before %r" % wanted)
        output += chunk
    return output


def havrel_on_own_pty(test, leftover=False):
    """havrel in the wrapper, on a pty whose terminal the test itself plays,
    drawn: (pid, fd, directory, output so far). With leftover, the wrapper
    also saves what the program left unread for the shell."""
    directory = tempfile.mkdtemp(prefix="havrel-e2e-")
    test.addCleanup(shutil.rmtree, directory, True)
    write_sample_data(directory)
    wrapper = os.path.join(directory, "run.py")
    with open(wrapper, "w") as f:
        f.write(_WRAPPER)
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", HAVREL_E2E_DIR=directory,
               HAVREL_E2E_CWD=directory)
    if leftover:
        env["HAVREL_E2E_LEFTOVER"] = "1"
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(sys.executable, [sys.executable, wrapper, HAVREL], env)
    test.addCleanup(os.close, fd)
    test.addCleanup(lambda: os.waitpid(pid, 0))
    output = read_until(test, fd, b"", b"\x1b[?1003h")
    output = read_until(test, fd, output, b"Zip Code")
    return pid, fd, directory, output


def wait_for_status(test, fd, directory):
    """The wrapper's record of the program's exit status, once it has ended;
    what the program writes meanwhile is read and dropped."""
    status = os.path.join(directory, "status")
    deadline = time.monotonic() + TIMEOUT
    while not os.path.exists(status):
        test.assertLess(time.monotonic(), deadline, "the program to end")
        if select.select([fd], [], [], 0.02)[0]:
            try:
                os.read(fd, 65536)
            except OSError:
                pass
    with open(status) as f:
        return f.read()


class Probe(Terminal):
    """The console probe: logs "reset N", "key N" and "mouse B X Y" lines."""

    def __init__(self, **kw):
        self.log = None
        super().__init__([], **kw)
        self.log = os.path.join(self.dir, "probe.log")
        self.command = [PROBE, self.log]

    def log_lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_ready(self):
        self.wait_text(10, "probe ready")
        reset = self.wait_for(lambda: [l for l in self.log_lines() if l.startswith("reset")], "the reset line")[0]
        # The probe's first mouse reading is logged once its loop has begun;
        # waiting for it keeps that line from landing among a test's keys.
        self.wait_for(lambda: any(l.startswith("mouse") for l in self.log_lines()), "the first mouse line")
        return reset

    def entries_after(self, count, what="log lines", until=None):
        """Log lines past the first count, once the last one equals until
        (or there is at least one more, without until)."""
        def ready():
            new = self.log_lines()[count:]
            if until is None:
                return new or None
            return new if new and new[-1] == until else None
        return self.wait_for(ready, what)


def probe(test, term="xterm-256color", size=(80, 25), **kw):
    t = Probe(term=term, size=size, **kw)
    t.start()
    test.addCleanup(t.close)
    return t


def main():
    if not HAVREL or not shutil.which("tmux"):
        raise SystemExit("set HAVREL_BIN (and HAVREL_PROBE) and install tmux")
    unittest.main(verbosity=2)
