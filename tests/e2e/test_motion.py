"""Pointer motion never works a button, in the report form each terminal
uses: rxvt-unicode reports bare motion with the last button pressed and the
motion flag (32 + button), xterm with "no button" (35). And the shell gets
nothing of the reports that were on their way when the program ended."""

import fcntl
import os
import signal
import struct
import termios
import time
import unittest

import harness

# TERM, and whether curses asks that terminal for SGR reports.
TERMS = {"rxvt-unicode-256color": "0", "xterm-256color": "1"}

LEFT, MIDDLE, RIGHT = 0, 1, 2
MOTION = 32

# Cells (1-based) across each button of the button row.
BUTTONS = {
    "Next": [(43, 18), (46, 18), (50, 18)],
    "Previous": [(29, 18), (35, 18), (40, 18)],
    "Help": [(21, 18), (23, 18), (26, 18)],
    "Close": [(53, 18), (56, 18), (59, 18)],
}


def report(t, code, column, row, release=False):
    """One raw report for console cell (column, row) in the encoding the
    program asked for; X10 has no named release, so a release there is 3."""
    left, top = t._origin()
    x, y = left + column, top + row
    if t.display("#{mouse_sgr_flag}") == "1":
        return ("\x1b[<%d;%d;%d%s" % (code, x, y, "m" if release else "M")).encode()
    return b"\x1b[M" + bytes([32 + (3 if release else code), 32 + x, 32 + y])


def click(t, button, column, row):
    return report(t, button, column, row) + report(t, button, column, row, release=True)


class Hover(unittest.TestCase):
    def form(self, term, **kw):
        t = harness.havrel(self, term=term, **kw)
        t.wait_cursor(37, 12)
        t.wait_for(lambda: t.display("#{mouse_any_flag} #{mouse_sgr_flag}") == "1 " + TERMS[term],
                   "the reporting the program asked for")
        return t

    def settle(self, t):
        """A Tab and back: once the cursor has gone round, every report
        sent before it has been taken."""
        start = t.cursor()
        t.keys("Tab")
        t.wait_for(lambda: t.cursor() != start, "the Tab")
        t.keys("Tab", "Tab")
        t.wait_cursor(*start)

    def test_hovering_over_the_buttons_does_nothing(self):
        # Each: the button hovered over, the motion code (rxvt: the button of
        # the click before; xterm: 3), the ZIP code shown first.
        for term in TERMS:
            for name, cells in BUTTONS.items():
                for motion in (LEFT, 3):
                    with self.subTest(term=term, button=name, motion=motion):
                        t = self.form(term)
                        t.type("10001")
                        t.wait_text(14, "NEW YORK", column=37)
                        t.raw(click(t, LEFT, 37, 12))  # the last button: left
                        t.raw(b"".join(report(t, MOTION + motion, c, r) for c, r in cells))
                        self.settle(t)
                        screen = t.screen()
                        self.assertEqual(screen.text(14, 37, 44), "NEW YORK")
                        self.assertEqual(screen.text(12, 37, 41), "10001")
                        self.assertNotIn("Havrel Help", screen.lines())
                        # Still running, and keys reach the form at once.
                        t.type("12345")
                        t.wait_text(14, "SCHENECTADY", column=37)

    def test_hovering_after_a_middle_click_clears_nothing_and_holds_no_key(self):
        for term in TERMS:
            with self.subTest(term=term):
                t = self.form(term)
                t.type("00501")
                t.wait_text(14, "HOLTSVILLE", column=37)
                t.raw(click(t, MIDDLE, 60, 22))
                t.wait_text(14, " " * 18, column=37)
                t.type("10001")
                t.wait_text(14, "NEW YORK", column=37)
                cells = [(37, 12), (40, 14), (37, 16)] + [c for cs in BUTTONS.values() for c in cs]
                t.raw(b"".join(report(t, MOTION + MIDDLE, c, r) for c, r in cells))
                self.settle(t)
                self.assertEqual(t.screen().text(14, 37, 44), "NEW YORK")
                t.type("90210")
                t.wait_text(14, "BEVERLY HILLS", column=37)
                t.keys("Escape")  # not held back by a wait for a release
                self.assertEqual(t.exit_status(), 0)

    def test_hovering_over_ok_leaves_the_help_page_open(self):
        for term in TERMS:
            with self.subTest(term=term):
                t = self.form(term)
                t.raw(click(t, LEFT, 23, 18))
                t.wait_text(5, "Havrel Help", column=35)
                t.raw(b"".join(report(t, MOTION + LEFT, c, 20) for c in range(21, 35)))
                # Nothing to wait for when nothing happens: give the reports
                # time to be taken, then the page must still be open.
                time.sleep(0.3)
                self.assertEqual(t.screen().text(5, 35, 45), "Havrel Help")
                t.raw(click(t, LEFT, 27, 20))
                t.wait_text(12, "Zip Code:", column=27)

    def test_a_drag_still_works_the_button_it_started_on(self):
        for term in TERMS:
            with self.subTest(term=term):
                t = self.form(term)
                t.type("00501")
                t.wait_text(14, "HOLTSVILLE", column=37)
                t.raw(report(t, LEFT, 46, 18))
                t.wait_text(14, "NEW YORK  ", column=37)
                t.raw(report(t, MOTION + LEFT, 48, 18) + report(t, MOTION + LEFT, 47, 19))
                t.raw(report(t, LEFT, 47, 19, release=True))
                self.settle(t)
                self.assertEqual(t.screen().text(14, 37, 44), "NEW YORK")
                t.raw(click(t, LEFT, 46, 18))
                t.wait_text(14, "SCHENECTADY", column=37)


class MiddleAndRight(unittest.TestCase):
    def test_both_in_one_burst_clear_then_end_in_any_order(self):
        # Reports after the middle press, in one write with it.
        orders = {
            "middle up first": [(RIGHT, False), (MIDDLE, True), (RIGHT, True)],
            "right up first": [(RIGHT, False), (RIGHT, True), (MIDDLE, True)],
        }
        for term in TERMS:
            for name, rest in orders.items():
                with self.subTest(term=term, order=name):
                    t = harness.havrel(self, term=term)
                    t.wait_cursor(37, 12)
                    t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
                    t.type("10001")
                    t.wait_text(14, "NEW YORK", column=37)
                    burst = report(t, MIDDLE, 60, 22)
                    # X10's release names no button: there the first one
                    # lets both go, and the order shows only in SGR.
                    for button, release in rest:
                        burst += report(t, button, 60, 22, release=release)
                    t.raw(burst)
                    self.assertEqual(t.exit_status(), 0)


class EscapeThenReport(unittest.TestCase):
    def test_a_report_right_after_escape_leaves_the_escape_alone(self):
        # ESC and a report in one read: the ESC is a key of its own (the form
        # ends), never an Alt chord whose report bytes are typed as text.
        for term in TERMS:
            for button, release in ((LEFT, False), (LEFT, True), (MOTION + 3, False)):
                with self.subTest(term=term, button=button, release=release):
                    t = harness.havrel(self, term=term)
                    t.wait_cursor(37, 12)
                    t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
                    t.raw(b"\x1b" + report(t, button, 60, 22, release=release))
                    self.assertEqual(t.exit_status(), 0)


class CleanShell(unittest.TestCase):
    def test_reports_on_their_way_at_the_end_do_not_reach_the_shell(self):
        # Each way out, and more reports after it: in the same write where
        # it is a click, then a few milliseconds apart while the program
        # ends, as a hand still moving and clicking sends them (for as long
        # as the terminal has reporting on: once it has acted on the
        # program's "reports off", it sends none).
        ways = {
            "Close": (lambda t, tail: t.raw(click(t, LEFT, 55, 18) + tail), 0),
            "right button": (lambda t, tail: t.raw(click(t, RIGHT, 10, 3) + tail), 0),
            "Escape": (lambda t, tail: t.keys("Escape"), 0),
            "Ctrl+C": (lambda t, tail: t.keys("C-c"), 128 + signal.SIGINT),
            "SIGTERM": (lambda t, tail: os.kill(t.program_pid(), signal.SIGTERM), 128 + signal.SIGTERM),
        }
        for term in TERMS:
            for way, (end, status) in ways.items():
                with self.subTest(term=term, way=way):
                    t = harness.havrel(self, term=term, env={"HAVREL_E2E_LEFTOVER": "1"})
                    t.wait_cursor(37, 12)
                    t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
                    tail = report(t, MOTION + 3, 40, 10) + click(t, LEFT, 20, 4) + report(t, MOTION + LEFT, 21, 4)
                    end(t, tail)
                    for _ in range(5):
                        time.sleep(0.01)
                        t.raw_while_reporting(tail)
                    self.assertEqual(t.exit_status(), status)
                    self.assertEqual(t.leftover(), b"")
                    self.assertEqual(t.modes(), harness.PLAIN_MODES)

    def test_reports_on_their_way_at_ctrl_z_are_not_echoed_and_the_mouse_comes_back(self):
        for term in TERMS:
            with self.subTest(term=term):
                t = harness.havrel(self, term=term)
                t.wait_cursor(37, 12)
                t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
                t.type("100")
                t.wait_cursor(40, 12)
                pid = t.program_pid()
                tail = report(t, MOTION + 3, 40, 10) + click(t, LEFT, 20, 4)
                t.keys("C-z")
                for _ in range(5):
                    time.sleep(0.01)
                    t.raw_while_reporting(tail)
                t.wait_for(lambda: t.modes() == harness.PLAIN_MODES, "the terminal given back while stopped")
                time.sleep(0.2)
                shown = t.screen(False).lines()
                self.assertNotIn("[M", shown)
                self.assertNotIn("[<", shown)
                os.kill(pid, signal.SIGCONT)
                t.wait_for(lambda: t.display("#{mouse_any_flag} #{mouse_sgr_flag}") == "1 " + TERMS[term],
                           "the mouse reporting taken again")
                t.type("01")
                t.wait_text(14, "NEW YORK", column=37)
                t.raw(click(t, LEFT, 46, 18))
                t.wait_text(14, "SCHENECTADY", column=37)


class SlowTerminal(unittest.TestCase):
    """The test is the terminal, on a pty of its own: tmux acts on the
    program's output at once, but a terminal on a loaded machine may take
    longer to read it than any wait for quiet input lasts, and it goes on
    sending reports until it has."""

    def wait_for_end(self, fd, directory):
        """The exit status, and what the program left unread for the shell."""
        status = harness.wait_for_status(self, fd, directory)
        with open(os.path.join(directory, "leftover")) as f:
            return status, bytes.fromhex(f.read())

    def test_keys_typed_after_the_terminal_s_answer_are_left_for_the_shell(self):
        # The answer and the keys typed after it arrive in one read: only
        # what came before the answer is the program's to drop.
        pid, fd, directory, output = harness.havrel_on_own_pty(self, leftover=True)
        os.write(fd, b"\x1b")
        output = harness.read_until(self, fd, output, b"\x1b[c")
        os.write(fd, b"\x1b[<35;20;10M\x1b[?1;2cls")
        self.assertEqual(self.wait_for_end(fd, directory), ("0", b"ls"))

    def test_a_resize_while_waiting_for_the_answer_does_not_end_the_wait(self):
        pid, fd, directory, output = harness.havrel_on_own_pty(self, leftover=True)
        os.write(fd, b"\x1b")
        output = harness.read_until(self, fd, output, b"\x1b[c")
        # The window resized (SIGWINCH) while the terminal is slow to answer.
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        time.sleep(0.3)
        os.write(fd, b"\x1b[<35;20;10M\x1b[?1;2c")
        self.assertEqual(self.wait_for_end(fd, directory), ("0", b""))

    def test_reports_sent_until_the_terminal_acts_on_reports_off_do_not_reach_the_shell(self):
        pid, fd, directory, output = harness.havrel_on_own_pty(self, leftover=True)
        os.write(fd, b"\x1b")
        # Reports further apart than a wait for quiet input would take, for
        # longer than such a wait may last, none of the output read.
        for i in range(6):
            time.sleep(0.08)
            os.write(fd, b"\x1b[<35;%d;10M" % (20 + i))
        output = harness.read_until(self, fd, output, b"\x1b[?1003l")
        # A terminal answers what it is asked, in turn.
        output = harness.read_until(self, fd, output, b"\x1b[?1000l")
        if b"\x1b[c" in output.split(b"\x1b[?1003l", 1)[1]:
            os.write(fd, b"\x1b[?1;2c")
        self.assertEqual(self.wait_for_end(fd, directory), ("0", b""))


if __name__ == "__main__":
    harness.main()
