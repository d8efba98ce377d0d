"""The form in real terminal emulators under a virtual X display, worked by
a real pointer and keyboard (xdotool): xterm as TERM=xterm and
xterm-256color, and rxvt-unicode with its own TERM. The form's state is read
back through the program's test-only cell dump (HAVREL_TEST_CELL_DUMP), not
from pixels.

Skipped, saying so, where Xvfb, an emulator or xdotool is missing or no X
server can be started."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness

SKIP = 77  # ctest's SKIP_RETURN_CODE for this test

# name, emulator command before "-e", TERM the program must see
EMULATORS = [
    ("xterm", ["xterm", "-tn", "xterm", "-fn", "fixed", "-b", "0"], "xterm"),
    ("xterm-256color", ["xterm", "-tn", "xterm-256color", "-fn", "fixed", "-b", "0"], "xterm-256color"),
    ("rxvt-unicode", ["urxvt", "-fn", "fixed", "-b", "0", "+sb", "-pe", ""], "rxvt-unicode-256color"),
]
COLUMNS, ROWS = 100, 30
LEFT, TOP = (COLUMNS - 80) // 2, (ROWS - 25) // 2  # where the form stands
TIMEOUT = 5.0
FRAME = 4002


def missing_tools():
    return [tool for tool in ("Xvfb", "xterm", "urxvt", "xdotool") if not shutil.which(tool)]


class Display:
    """A private Xvfb; its number is chosen by the server itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n") and time.monotonic() < deadline and self.process.poll() is None:
            try:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            raise OSError("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)


class Screen:
    def __init__(self, frame):
        self.frame = frame

    def text(self, row, first, last):
        return "".join(chr(self.frame[((row - 1) * 80 + c - 1) * 2]) for c in range(first, last + 1))

    def cursor(self):
        return self.frame[4000], self.frame[4001]


class Emulator(harness.WrapperFiles):
    """One emulator window running havrel in the harness's wrapper."""

    def __init__(self, test, display, command, term):
        self.test, self.display = test, display
        self.dir = tempfile.mkdtemp(prefix="havrel-x-")  # ours alone (0700)
        test.addCleanup(shutil.rmtree, self.dir, True)
        harness.write_sample_data(self.dir)
        self.dump = os.path.join(self.dir, "cells")
        wrapper = os.path.join(self.dir, "run.py")
        with open(wrapper, "w") as f:
            f.write(harness._WRAPPER)
        env = dict(os.environ, DISPLAY=display.name, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   HAVREL_E2E_DIR=self.dir, HAVREL_E2E_CWD=self.dir, HAVREL_E2E_LEFTOVER="1",
                   HAVREL_TEST_CELL_DUMP=self.dump)
        # The TERM the emulator gave is noted first: the test is only worth
        # anything if the program really sees that one.
        self.term_seen = os.path.join(self.dir, "term")
        program = 'echo "$TERM" > "$0"; exec "$@"'
        self.process = subprocess.Popen(
            command + ["-geometry", "%dx%d+0+0" % (COLUMNS, ROWS), "-e", "sh", "-c", program, self.term_seen,
                       sys.executable, wrapper, harness.HAVREL],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.close)
        self.term = term
        self.window = self.wait_for(self.find_window, "the emulator's window")
        geometry = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", self.window).split())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        self.cell = width // COLUMNS, height // ROWS
        self.border = (width - COLUMNS * self.cell[0]) // 2, (height - ROWS * self.cell[1]) // 2

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True, timeout=10,
                                env=dict(os.environ, DISPLAY=self.display.name))
        return result.stdout

    def find_window(self):
        found = self.xdotool("search", "--pid", self.process.pid).split()
        return found[-1] if found else None

    def wait_for(self, condition, what):
        deadline = time.monotonic() + TIMEOUT
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                screen = self.screen()
                shown = "\n".join(screen.text(r, 1, 80) for r in range(1, 26)) if screen else "(no screen yet)"
                raise AssertionError("%s: timed out waiting for %s; screen:\n%s" % (self.term, what, shown))
            time.sleep(0.02)

    # -- the form's state, as the program last drew it --

    def screen(self):
        try:
            with open(self.dump, "rb") as f:
                frame = f.read()
        except FileNotFoundError:
            return None
        return Screen(frame) if len(frame) == FRAME else None

    def wait_text(self, row, text, column):
        self.wait_for(lambda: (s := self.screen()) and s.text(row, column, column + len(text) - 1) == text,
                      "%r at (%d,%d)" % (text, column, row))

    def wait_cursor(self, column, row):
        self.wait_for(lambda: (s := self.screen()) and s.cursor() == (column, row), "cursor at (%d,%d)" % (column, row))

    # -- pointer and keys --

    def point(self, column, row):
        """The pointer to the middle of console cell (column, row)."""
        x = self.border[0] + (LEFT + column - 1) * self.cell[0] + self.cell[0] // 2
        y = self.border[1] + (TOP + row - 1) * self.cell[1] + self.cell[1] // 2
        self.xdotool("mousemove", "--window", self.window, x, y)

    def click(self, column, row, button=1):
        self.point(column, row)
        self.xdotool("click", button)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def key(self, name):
        self.xdotool("key", name)


class RealTerminals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_the_form_by_pointer_and_keys(self):
        for name, command, term in EMULATORS:
            with self.subTest(emulator=name):
                self.run_form(Emulator(self, self.display, command, term))

    def run_form(self, e):
        e.wait_text(12, "Zip Code:", column=27)
        with open(e.term_seen) as f:
            self.assertEqual(f.read().strip(), e.term)
        e.wait_cursor(37, 12)
        time.sleep(0.3)  # the emulator takes the mouse modes before it shows the form
        e.point(70, 3)  # the pointer in the window: the keys go there
        e.type("00501")
        e.wait_text(14, "HOLTSVILLE", column=37)
        # A field, then Next, Previous, Help and OK.
        e.click(40, 14)
        e.wait_cursor(47, 14)
        e.click(46, 18)
        e.wait_text(14, "NEW YORK  ", column=37)
        e.wait_text(12, "10001", column=37)
        e.click(35, 18)
        e.wait_text(14, "HOLTSVILLE", column=37)
        e.click(23, 18)
        e.wait_text(5, "Havrel Help", column=35)
        e.click(27, 20)
        e.wait_text(14, "HOLTSVILLE", column=37)
        # Next held for a second: one step.
        e.point(46, 18)
        e.xdotool("mousedown", 1)
        e.wait_text(14, "NEW YORK  ", column=37)
        time.sleep(1)
        e.xdotool("mouseup", 1)
        # The pointer across the button row without a button: nothing. The
        # Tab after it shows that all of it has been taken.
        for column in range(20, 61, 2):
            e.point(column, 18)
        e.key("Tab")
        e.wait_cursor(39, 16)
        screen = e.screen()
        self.assertEqual(screen.text(14, 37, 44), "NEW YORK", e.term)
        self.assertEqual(screen.text(12, 37, 41), "10001", e.term)
        # Middle: cleared; hovering after it clears nothing more, and keys
        # come through at once.
        e.click(60, 22, 2)
        e.wait_text(14, " " * 18, column=37)
        e.wait_cursor(37, 12)
        e.type("12345")
        e.wait_text(14, "SCHENECTADY", column=37)
        for column, row in ((40, 12), (45, 14), (46, 18), (55, 18), (23, 18)):
            e.point(column, row)
        e.key("Tab")
        e.wait_cursor(48, 14)
        self.assertEqual(e.screen().text(14, 37, 47), "SCHENECTADY", e.term)
        # Right: the end, the terminal given back, nothing left for the shell.
        e.click(60, 22, 3)
        self.assertEqual(e.exit_status(), 0, e.term)
        self.assertEqual(e.leftover(), b"", e.term)
        before, after = e.stty()
        self.assertEqual(before, after, e.term)


def main():
    if not harness.HAVREL:
        raise SystemExit("set HAVREL_BIN")
    missing = missing_tools()
    if missing:
        print("SKIPPED: not installed: " + ", ".join(missing))
        raise SystemExit(SKIP)
    try:
        Display().close()
    except OSError as error:
        print("SKIPPED: no X server could be started: %s" % error)
        raise SystemExit(SKIP)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
