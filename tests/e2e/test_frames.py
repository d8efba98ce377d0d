"""Each key's frame reaches the terminal in one write(), however large: the
form redrawn whole after the help page is larger than curses' own output
buffer, (LINES + 2) x (COLS + 6) bytes, and still leaves in one piece.
The writes are counted from /proc/PID/io, whose syscw counts every write
call; the program writes nothing but its frames while it runs."""

import os
import time
import unittest

import harness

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


if __name__ == "__main__":
    harness.main()
