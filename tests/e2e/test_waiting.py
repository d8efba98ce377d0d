"""The form's busy polls sleep on the terminal instead of spinning; what
the form does must not change with it. These are the cases where a turn of
a loop with no new input still acts: a button held over a place that reacts."""

import time
import unittest

import harness


class HeldButtons(unittest.TestCase):
    def test_help_held_open_reopens_at_once_after_a_key(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
        t.press(23, 18)  # Help, held
        t.wait_text(5, "Havrel Help", column=35)
        for key in ("x", "1", "Escape"):
            # The key closes the page, and the next pass of the form finds
            # the button still down on Help: the page is back at once, not
            # only when some later input wakes the form.
            t.keys(key)
            time.sleep(0.3)  # for the key to be read; nothing else comes
            self.assertEqual(t.screen().text(5, 35, 45), "Havrel Help", key)
        t.release(23, 18)
        t.type("x")
        t.wait_text(12, "Zip Code:", column=27)
        t.type("00501")
        t.wait_text(14, "HOLTSVILLE", column=37)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    harness.main()
