"""The form on the bundled US data, as a user works it: a ZIP code, a city,
browsing to both ends of the file and back, and a visit to the help page."""

import os
import unittest

import harness

BUNDLED = os.environ.get("HAVREL_BUNDLED_DAT", "")


def value(code_bytes):
    d0, d1, d2 = (b - 126 for b in code_bytes)
    return d0 * 2209 + d1 * 47 + d2


class BundledFile:
    """Reads keru.dat directly, by its layout, to know what the form must show."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.zip_count = value(self.data[0:3])
        self.city_base = 9 * (self.zip_count + 1)
        self.city_count = value(self.data[self.city_base:self.city_base + 3])

    def city(self, j):
        at = self.city_base + 23 * j
        state = self.data[at:at + 2].decode("cp437")
        name = self.data[at + 2:at + 20].decode("cp437").rstrip(" ")
        zip_index = value(self.data[at + 20:at + 23])
        zip_code = value(self.data[9 * zip_index:9 * zip_index + 3])
        return state, name, "%05d" % zip_code


@unittest.skipUnless(BUNDLED and os.path.exists(BUNDLED), "the bundled keru.dat is not built")
class Bundled(unittest.TestCase):
    def setUp(self):
        self.file = BundledFile(BUNDLED)
        # No keru.dat in its directory: havrel finds the bundled one beside itself.
        self.t = harness.havrel(self, data=False)
        self.t.wait_cursor(37, 12)

    def expect_city(self, state, name, zip_code):
        t = self.t
        t.wait_text(14, name.ljust(18), column=37)
        t.wait_text(16, state, column=37)
        t.wait_text(12, zip_code, column=37)

    def expect_labels(self, previous, next_):
        screen = self.t.screen()
        self.assertEqual({screen.attribute(c, 18) for c in range(30, 40)}, {previous})
        self.assertEqual({screen.attribute(c, 18) for c in range(44, 50)}, {next_})

    def test_a_zip_code_then_a_city(self):
        t = self.t
        t.type("90210")
        self.expect_city("CA", "BEVERLY HILLS", "90210")
        self.assertEqual(t.screen().attribute(37, 14), 0x0E)
        self.expect_labels(0x70, 0x70)
        t.keys("F10")  # the found city would otherwise begin the city typed next
        t.keys("Tab", "Tab")
        t.type("ny")
        t.wait_cursor(37, 14)
        t.type("new y")
        t.keys("Enter")
        self.expect_city("NY", "NEW YORK", "10001")
        t.wait_cursor(45, 14)
        t.keys("Tab")
        t.type("zz")
        t.type("q")
        t.keys("Enter")
        t.wait_text(14, "MATCH NOT FOUND   ", column=37)
        screen = t.screen()
        self.assertEqual({screen.attribute(c, 14) for c in range(37, 52)}, {0x0C})
        self.assertEqual(screen.text(12, 37, 41), "     ")

    def test_browsing_to_both_ends_and_back(self):
        t, f = self.t, self.file
        # A ZIP code that is not in the file opens browsing at its start.
        t.type("00000")
        t.wait_text(14, "MATCH NOT FOUND", column=37)
        t.keys("NPage")
        self.expect_city(*f.city(1))
        t.keys("PPage")
        t.wait_for(lambda: self.t.screen().attribute(30, 18) == 0x78, "Previous disabled")
        self.expect_city(*f.city(1))
        self.expect_labels(0x78, 0x70)
        t.keys("Down")
        self.expect_city(*f.city(2))
        self.expect_labels(0x70, 0x70)

        last_state, last_name, last_zip = f.city(f.city_count)
        t.keys("F10", "Tab", "Tab")
        t.type(last_state + last_name)
        t.keys("Enter")
        self.expect_city(last_state, last_name, last_zip)
        t.keys("Right")
        t.wait_for(lambda: self.t.screen().attribute(44, 18) == 0x78, "Next disabled")
        self.expect_labels(0x70, 0x78)
        t.keys("Up")
        self.expect_city(*f.city(f.city_count - 1))
        self.expect_labels(0x70, 0x70)
        t.keys("NPage")
        self.expect_city(last_state, last_name, last_zip)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)

    def test_help_and_back_with_typing_kept(self):
        t = self.t
        t.type("123")
        t.wait_cursor(40, 12)
        before = t.screen()
        t.keys("F1")
        t.wait_text(5, "Havrel Help", column=35)
        t.wait_cursor(27, 20)
        self.assertEqual(t.screen().text(20, 27, 28), "OK")
        t.keys("Escape")  # closes the help page, and only that
        t.wait_cursor(40, 12)
        kept = [[(before.char(c, r), before.attribute(c, r)) for c in range(1, 81)] for r in range(1, 26)]
        self.assertEqual(harness.expected_diff(t.screen(), kept), [])
        t.type("45")
        t.wait_text(12, "12345", column=37)
        t.wait_text(16, "NY", column=37)
        t.keys("F1")
        t.wait_text(5, "Havrel Help", column=35)
        t.keys("F1")  # closes without opening it again
        t.wait_text(12, "Zip Code: 12345", column=27)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    harness.main()
