"""Start and end: the terminal given back on every way out, the messages
that come before any terminal is taken, and suspending with Ctrl+Z."""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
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
            # Any other signal that ends it by default (the unit tests list them).
            (lambda t: os.kill(t.program_pid(), signal.SIGUSR1), signal.SIGUSR1),
            (lambda t: os.kill(t.program_pid(), signal.SIGRTMIN + 2), signal.SIGRTMIN + 2),
        ]
        for send, number in cases:
            with self.subTest(signal=int(number)):
                t = harness.havrel(self)
                t.wait_cursor(37, 12)
                t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
                send(t)
                self.assert_restored(t, 128 + number)

    def stop_after_100(self):
        """A form with 100 typed in its Zip Code field, and its pid."""
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        t.type("100")
        t.wait_cursor(40, 12)
        return t, t.program_pid()

    def assert_works_and_ends(self, t):
        """The form goes on from 100 and ends as it should."""
        t.type("01")
        t.wait_text(14, "NEW YORK", column=37)
        t.keys("Escape")
        self.assert_restored(t, 0)

    def test_ctrl_z_gives_the_terminal_back_until_resumed(self):
        t, pid = self.stop_after_100()
        t.keys("C-z")
        t.wait_for(lambda: t.modes() == harness.PLAIN_MODES, "the terminal given back while stopped")
        os.kill(pid, signal.SIGCONT)
        t.wait_for(lambda: t.display("#{alternate_on} #{mouse_any_flag}") == "1 1", "the terminal taken again")
        t.wait_text(12, "100", column=37)
        self.assert_works_and_ends(t)

    def test_a_stop_from_outside_takes_the_terminal_again_when_continued(self):
        t, pid = self.stop_after_100()
        row_13 = t.screen().text(13)
        os.kill(pid, signal.SIGSTOP)

        def state():
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        t.wait_for(lambda: state() == "T", "the program stopped")
        # What a shell does meanwhile: its own modes back, its lines over the form.
        tty = t.display("#{pane_tty}")
        subprocess.run(["stty", "-F", tty, "sane"], check=True)
        with open(tty, "wb") as f:
            f.write(b"\r\n[1]+  Stopped\r\n$ fg\r\n")
        t.wait_for(lambda: "Stopped" in t.screen().text(13), "the shell's lines on the form")
        os.kill(pid, signal.SIGCONT)
        t.wait_for(lambda: t.screen().text(13) == row_13, "the form redrawn")
        self.assert_works_and_ends(t)

    def test_without_an_alternate_screen_the_end_leaves_it_blank(self):
        for term in ("linux", "vt100"):
            with self.subTest(term=term):
                t = harness.havrel(self, term=term)
                t.wait_cursor(37, 12)
                t.type("90210")
                t.wait_text(14, "BEVERLY HILLS", column=37)
                t.keys("Escape")
                self.assertEqual(t.exit_status(), 0)
                # tmux writes its own "Pane is dead" line at the bottom.
                rows = t.screen(False).lines().split("\n")[:24]
                self.assertEqual([r for r in rows if r.strip()], [])

    def test_without_an_alternate_screen_a_signal_leaves_the_cursor_on_the_last_row(self):
        # Where the shell's prompt then comes, below the form's image, at the
        # size the terminal has by then.
        t = harness.havrel(self, term="linux", size=(100, 30))
        t.wait_cursor(37, 12)
        t.resize(110, 40)
        t.wait_for(lambda: t.cursor() == (37, 12) and t.screen().text(4, 33, 46) == "Havrel for DOS", "the form")
        os.kill(t.program_pid(), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 128 + signal.SIGTERM)
        self.assertEqual(t.display("#{cursor_x} #{cursor_y}"), "0 39")

    def test_a_terminal_that_cannot_place_the_cursor_is_refused(self):
        for term, says in (("dumb", "cannot place the cursor"), ("no-such-terminal", "cannot use terminal type")):
            with self.subTest(term=term):
                directory = tempfile.mkdtemp(prefix="havrel-data-")
                self.addCleanup(shutil.rmtree, directory, True)
                harness.write_sample_data(directory)
                # The screen must be read before the pane's command ends: tmux
                # then writes its "Pane is dead" line at the bottom, scrolling
                # the pane up one line, and with no history the top line (the
                # reason) is gone. A shell keeps the pane alive until the reason
                # has been read, and ends with havrel's status.
                read = tempfile.mktemp(prefix="havrel-read-", dir=directory)
                t = harness.Terminal(["sh", "-c", 'TERM="$1" "$2"; s=$?; while [ ! -e "$3" ]; do sleep 0.01; done; '
                                      'exit $s', "sh", term, harness.HAVREL, read], cwd=directory)
                t.start()
                self.addCleanup(t.close)
                t.wait_for(lambda: says in t.screen(False).lines(), "the reason")
                open(read, "w").close()
                self.assertEqual(t.exit_status(), 1)
                before, after = t.stty()
                self.assertEqual(before, after)


    def test_ctrl_z_with_a_button_held_lets_it_go(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
        t.type("00501")
        t.wait_text(14, "HOLTSVILLE", column=37)
        t.press(46, 18)  # Next, held: the step waits for the release
        t.wait_text(14, "NEW YORK", column=37)
        pid = t.program_pid()
        t.keys("C-z")
        t.wait_for(lambda: t.modes() == harness.PLAIN_MODES, "the terminal given back while stopped")
        os.kill(pid, signal.SIGCONT)
        t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "the terminal taken again")
        t.keys("PPage")
        t.wait_text(14, "HOLTSVILLE   ", column=37)
        t.keys("Escape")
        self.assert_restored(t, 0)

    def test_a_paste_longer_than_the_key_queue_loses_nothing(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        paste = "12\x7f\x7f" * 2498 + "\x7f" * 3 + "90210"
        self.assertEqual(len(paste), 10000)
        buffer = os.path.join(t.dir, "paste")
        with open(buffer, "w") as f:
            f.write(paste)
        t._tmux(["load-buffer", buffer])
        t._tmux(["paste-buffer", "-t", "main"])
        t.wait_text(14, "BEVERLY HILLS", column=37, timeout=30)
        self.assertEqual(t.screen().text(12, 37, 41), "90210")
        t.keys("Escape")
        self.assert_restored(t, 0)


class HungUp(unittest.TestCase):
    """The terminal goes away under a havrel that ignores SIGHUP (nohup, or a
    shell's trap): it must end, not spin on a terminal that answers nothing."""

    def run_until_hang_up(self, before_hang_up):
        directory = tempfile.mkdtemp(prefix="havrel-data-")
        self.addCleanup(shutil.rmtree, directory, True)
        harness.write_sample_data(directory)
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {"PATH": os.environ.get("PATH", ""), "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        child = subprocess.Popen([harness.HAVREL], cwd=directory, env=env, stdin=slave, stdout=slave,
                                 stderr=slave, start_new_session=True,
                                 preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        os.close(slave)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        seen = b""
        deadline = time.monotonic() + harness.TIMEOUT
        while b"Zip Code" not in seen.replace(b"\x1b[", b""):
            self.assertLess(time.monotonic(), deadline, "the form never showed")
            if select.select([master], [], [], 0.1)[0]:
                seen += os.read(master, 65536)
        before_hang_up(master)
        time.sleep(0.2)
        os.close(master)
        return child.wait(timeout=harness.TIMEOUT)

    def test_ends_when_the_terminal_goes(self):
        cases = [
            ("idle", lambda fd: None),
            ("help open", lambda fd: os.write(fd, b"\x1bOP")),
            ("left button held on Next", lambda fd: os.write(fd, b"00501\x1b[<0;46;18M")),
        ]
        for name, before in cases:
            with self.subTest(state=name):
                self.assertEqual(self.run_until_hang_up(before), 1)


class SecondSignal(unittest.TestCase):
    """The test is the terminal, on a pty of its own, and slow to answer:
    giving the terminal back waits for its answer to the device attributes
    request, and a second signal in that time (an impatient second Ctrl+C)
    must not end the program before the terminal is back."""

    def test_a_second_signal_while_giving_back_waits_for_the_first(self):
        cases = [  # the first signal, its number
            (lambda fd: os.write(fd, b"\x03"), signal.SIGINT),
            (lambda fd: os.killpg(os.tcgetpgrp(fd), signal.SIGTERM), signal.SIGTERM),
        ]
        for first, number in cases:
            with self.subTest(first=int(number)):
                pid, fd, directory, output = harness.havrel_on_own_pty(self)
                first(fd)
                output = harness.read_until(self, fd, output, b"\x1b[c")  # the request: no answer yet
                os.write(fd, b"\x03")
                time.sleep(0.3)
                os.write(fd, b"\x1b[?1;2c")
                self.assertEqual(int(harness.wait_for_status(self, fd, directory)), 128 + number)
                with open(os.path.join(directory, "stty.before")) as f, \
                        open(os.path.join(directory, "stty.after")) as g:
                    self.assertEqual(f.read(), g.read())


class BeforeTheTerminal(unittest.TestCase):
    def run_plain(self, with_data, *args, **kw):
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
        kw.setdefault("stdout", subprocess.PIPE)
        kw.setdefault("stderr", subprocess.PIPE)
        return subprocess.run([binary] + list(args), cwd=directory, env=env, timeout=10, **kw)

    def test_missing_data_file_message_in_a_pipe_and_status_1(self):
        result = self.run_plain(False, stdin=subprocess.DEVNULL)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, NOT_FOUND, b""))

    def test_help_and_version_need_no_terminal(self):
        for argument, says in (("--help", b"Usage: havrel"), ("--version", b"havrel 1.0.0\n")):
            with self.subTest(argument=argument):
                result = self.run_plain(False, "x", argument, stdin=subprocess.DEVNULL)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertTrue(result.stdout.startswith(says), result.stdout)
        usage = self.run_plain(False, "--help", stdin=subprocess.DEVNULL).stdout
        for mention in (b"keru.dat", b"PATH", b"XDG_DATA_HOME", b"XDG_DATA_DIRS", b"ESC", b"F1", b"Exit status"):
            self.assertIn(mention, usage)
        # Neither may claim success when its text could not be written.
        for argument in ("--help", "--version"):
            with self.subTest(argument=argument, stdout="/dev/full"), open("/dev/full", "wb") as full:
                result = self.run_plain(False, argument, stdin=subprocess.DEVNULL, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"havrel: write error: ", result.stderr)

    def test_other_arguments_are_ignored(self):
        result = self.run_plain(True, "--colour", "90210", stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"terminal", result.stderr)

    def test_no_terminal_is_one_line_on_stderr_and_status_1(self):
        result = self.run_plain(True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.count(b"\n"), 1)
        self.assertIn(b"terminal", result.stderr)


class Runtime(unittest.TestCase):
    """havrel's code throws nothing and takes no heap, so it needs nothing of
    the C++ runtime, whose loading alone costs it over 1 MiB of memory. A call
    that may throw inside a noexcept inline of a C header (glibc's btowc at -O)
    asks for the exception personality, and with it the whole of libstdc++."""

    def test_no_symbol_of_the_cxx_runtime(self):
        listed = subprocess.run(["nm", "-D", "--undefined-only", harness.HAVREL], capture_output=True, text=True,
                                check=True).stdout
        wanted = [line.split()[-1] for line in listed.splitlines() if "@CXXABI_" in line or "@GLIBCXX_" in line]
        self.assertEqual(wanted, [])


if __name__ == "__main__":
    harness.main()
