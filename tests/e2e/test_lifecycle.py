"""Start and end: the terminal given back on every way out, the messages
that come before any terminal is taken, and suspending with Ctrl+Z."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import harness

NOT_FOUND = b"\nKERU.DAT file not found --> Be sure to place this file in your path.\n"


class GivenBack(unittest.TestCase):
    def assert_restored(self, t, status):
        self.assertEqual(t.exit_status(), status)
        before, after = t.stty()
        self.assertEqual(before, after)
        self.assertEqual(t.modes(), harness.PLAIN_MODES)

    def test_escape_ends_with_status_0(self):
        for term in ("xterm-256color", "tmux-256color", "vt100"):
            with self.subTest(term=term):
                t = harness.havrel(self, term=term)
                t.wait_cursor(37, 12)
                t.keys("Escape")
                self.assert_restored(t, 0)

    def test_signals_restore_the_terminal_and_end_by_the_signal(self):
        cases = [  # how the signal comes, its number
            (lambda t: os.kill(t.program_pid(), signal.SIGTERM), signal.SIGTERM),
            (lambda t: os.kill(t.program_pid(), signal.SIGHUP), signal.SIGHUP),
            (lambda t: os.kill(t.program_pid(), signal.SIGQUIT), signal.SIGQUIT),
            (lambda t: t.keys("C-c"), signal.SIGINT),
        ]
        for send, number in cases:
            with self.subTest(signal=signal.Signals(number).name):
                t = harness.havrel(self)
                t.wait_cursor(37, 12)
                t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
                send(t)
                self.assert_restored(t, 128 + number)

    def test_ctrl_z_gives_the_terminal_back_until_resumed(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        t.type("100")
        t.wait_cursor(40, 12)
        pid = t.program_pid()
        t.keys("C-z")
        t.wait_for(lambda: t.modes() == harness.PLAIN_MODES, "the terminal given back while stopped")
        os.kill(pid, signal.SIGCONT)
        t.wait_for(lambda: t.display("#{alternate_on} #{mouse_any_flag}") == "1 1", "the terminal taken again")
        t.wait_text(12, "100", column=37)
        t.type("01")
        t.wait_text(14, "NEW YORK", column=37)
        t.keys("Escape")
        self.assert_restored(t, 0)


class BeforeTheTerminal(unittest.TestCase):
    def run_plain(self, with_data, **kw):
        # A copy of the binary in a directory of its own, as havrel also
        # looks for the data file beside itself (the build directory has one).
        directory = tempfile.mkdtemp(prefix="havrel-plain-")
        self.addCleanup(shutil.rmtree, directory, True)
        # Data directories of its own too, so that a keru.dat installed on
        # the machine is not found.
        binary = os.path.join(directory, "havrel")
        shutil.copy(harness.HAVREL, binary)
        if with_data:
            harness.write_sample_data(directory)
        env = {"PATH": directory, "TERM": "xterm-256color", "LANG": "C.UTF-8",
               "XDG_DATA_HOME": directory, "XDG_DATA_DIRS": directory}
        return subprocess.run([binary], cwd=directory, env=env, capture_output=True, timeout=10, **kw)

    def test_missing_data_file_message_in_a_pipe(self):
        result = self.run_plain(False, stdin=subprocess.DEVNULL)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, NOT_FOUND, b""))

    def test_no_terminal_is_one_line_on_stderr_and_status_1(self):
        result = self.run_plain(True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.count(b"\n"), 1)
        self.assertIn(b"terminal", result.stderr)


if __name__ == "__main__":
    harness.main()
