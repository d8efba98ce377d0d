"""Each key's frame reaches the terminal in one write(), however large: the
form redrawn whole after the help page is larger than curses' own output
buffer, (LINES + 2) x (COLS + 6) bytes, and still leaves in one piece.
The writes are counted from /proc/PID/io, whose syscw counts every write
call; the program writes nothing but its frames while it runs. And no
frame is lost, or cut, when the terminal cannot take it at once."""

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
import images

# curses' output buffer on the 80 x 25 pane of these tests.
CURSES_BUFFER = (25 + 2) * (80 + 6)


def writes(pid):
    counts = {}
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            name, value = line.split(":")
            counts[name] = int(value)
    return counts["syscw"], counts["wchar"]


class OneWritePerFrame(unittest.TestCase):
    def test_every_key_of_a_lookup_and_of_help_is_one_frame(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        pid = t.program_pid()
        time.sleep(0.3)  # the first screen is out
        # (what to send, how to send it, what the frame shows, where)
        steps = [("0", "type", None), ("0", "type", None), ("5", "type", None), ("0", "type", None),
                 ("1", "type", (14, "HOLTSVILLE", 37)),  # the fifth digit: its echo and the lookup
                 ("F1", "keys", (5, "Havrel Help", 35)),
                 ("x", "type", (12, "Zip Code:", 27)),  # the whole form again: over curses' buffer
                 ("F10", "keys", None)]
        for key, how, shows in steps:
            calls, written = writes(pid)
            getattr(t, how)(key)
            if shows:
                t.wait_text(shows[0], shows[1], column=shows[2])
            time.sleep(0.3)  # for the whole frame; nothing else comes
            calls_after, written_after = writes(pid)
            frame_calls, frame_bytes = calls_after - calls, written_after - written
            self.assertGreater(frame_bytes, 0, key)
            self.assertEqual(frame_calls, 1, "key %s: %d bytes in %d writes" % (key, frame_bytes, frame_calls))
            if key == "x":
                # The redraw that curses split: larger than its buffer.
                self.assertGreater(frame_bytes, CURSES_BUFFER)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)


def read_until_quiet(fd, quiet=0.5):
    data = b""
    while select.select([fd], [], [], quiet)[0]:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


class FullTerminal(unittest.TestCase):
    """A terminal left in non-blocking mode by whatever ran on it before: a
    write while its output queue is full is refused (EAGAIN) rather than
    waited for. The frames must still all arrive, whole."""

    def test_frames_written_while_the_output_is_full_all_arrive(self):
        directory = tempfile.mkdtemp(prefix="havrel-data-")
        self.addCleanup(shutil.rmtree, directory, True)
        harness.write_sample_data(directory)
        dump = os.path.join(directory, "cells")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
        env = {"PATH": os.environ.get("PATH", ""), "TERM": "xterm-256color", "LANG": "C.UTF-8",
               "HAVREL_TEST_CELL_DUMP": dump}
        child = subprocess.Popen([harness.HAVREL], cwd=directory, env=env, stdin=slave, stdout=slave,
                                 stderr=slave, start_new_session=True)
        os.close(slave)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        shown = b""
        deadline = time.monotonic() + harness.TIMEOUT
        while b"Zip Code" not in shown.replace(b"\x1b[", b""):
            self.assertLess(time.monotonic(), deadline, "the form never showed")
            shown += read_until_quiet(master, 0.1)
        # Nothing is read meanwhile: the help page opened and closed again
        # and again is far more than the terminal's output queue holds.
        for _ in range(30):
            os.write(master, b"\x1bOP")
            time.sleep(0.01)
            os.write(master, b"x")
            time.sleep(0.01)
        os.write(master, b"90210")
        time.sleep(0.5)
        shown += read_until_quiet(master)
        with open(dump, "rb") as f:
            frame = f.read()
        self.assertEqual(bytes(frame[((14 - 1) * 80 + c) * 2] for c in range(36, 49)), b"BEVERLY HILLS")
        # What the terminal was sent, shown by one: it must be the form as
        # the program holds it.
        stream = os.path.join(directory, "stream")
        with open(stream, "wb") as f:
            f.write(shown)
        replay = harness.Terminal(["sh", "-c", 'cat "$1"; exec sleep 60', "sh", stream])
        replay.start()
        self.addCleanup(replay.close)
        expected = [[(images.cp437(frame[((r * 80) + c) * 2]), frame[((r * 80) + c) * 2 + 1])
                     for c in range(80)] for r in range(25)]
        try:
            replay.wait_for(lambda: "BEVERLY" in replay.screen().text(14), "the replayed stream")
        except AssertionError:
            pass  # the cells below say what is wrong
        self.assertEqual(harness.expected_diff(replay.screen(), expected), [])
        os.write(master, b"\x1b")
        self.assertEqual(child.wait(timeout=harness.TIMEOUT), 0)


if __name__ == "__main__":
    harness.main()
