"""keru.dat rebuilt with keru build while havrel runs: the form answers from
the new file with the new file's counts, a browse step starts at its first
city, and a file that is no data file gives the data file error. And names
made of control bytes: the terminal shows each as its code page glyph in its
own cell, and the form stays where it is."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness

KERU = os.environ.get("KERU_BIN", "")

# The list the form starts on, and the same list with two ZIP codes fewer:
# with the old counts the new file's city records would be read 18 bytes off.
FIRST = [
    ("00501", "HOLTSVILLE", "NY"),
    ("01001", "AGAWAM", "MA"),
    ("01002", "AMHERST", "MA"),
    ("10001", "NEW YORK", "NY"),
    ("60601", "CHICAGO", "IL"),
    ("73301", "AUSTIN", "TX"),
    ("90210", "BEVERLY HILLS", "CA"),
    ("90401", "SANTA MONICA", "CA"),
    ("99501", "ANCHORAGE", "AK"),
]
FEWER = [row for row in FIRST if row[0] not in ("01001", "60601")]
# Two more, and 90210 under another name.
MORE = [row if row[0] != "90210" else ("90210", "BEVERLY HLS", "CA") for row in FIRST] + [
    ("02108", "BOSTON", "MA"),
    ("98101", "SEATTLE", "WA"),
]


@unittest.skipUnless(KERU and os.path.exists(KERU), "keru is not built")
class Rebuilt(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="havrel-rebuilt-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.build(FIRST)
        self.t = harness.Terminal([harness.HAVREL], cwd=self.dir)
        self.t.start()
        self.addCleanup(self.t.close)
        self.t.wait_cursor(37, 12)

    def build(self, rows):
        csv = os.path.join(self.dir, "list.csv")
        with open(csv, "w") as f:
            f.write("zip,city,state\n")
            f.writelines("%s,%s,%s\n" % row for row in rows)
        subprocess.run([KERU, "build", csv, "-o", os.path.join(self.dir, "keru.dat")],
                       check=True, capture_output=True)

    def look_up(self, zip_code):
        self.t.keys("F10")
        self.t.type(zip_code)
        self.t.wait_cursor(42, 12)

    def expect(self, city, state):
        t = self.t
        t.wait_text(14, city.ljust(18), column=37)
        t.wait_text(16, state.ljust(2), column=37)

    def test_a_rebuilt_file_is_taken_up(self):
        self.look_up("90210")
        self.expect("BEVERLY HILLS", "CA")

        self.build(FEWER)
        self.look_up("90210")
        self.expect("BEVERLY HILLS", "CA")
        self.look_up("99501")
        self.expect("ANCHORAGE", "AK")
        self.look_up("01001")  # gone from the list
        self.expect("MATCH NOT FOUND", "")

        self.build(MORE)
        self.look_up("98101")
        self.expect("SEATTLE", "WA")
        self.look_up("90210")
        self.expect("BEVERLY HLS", "CA")

    def test_a_browse_step_on_a_rebuilt_file_shows_its_first_city(self):
        self.look_up("90210")
        self.expect("BEVERLY HILLS", "CA")
        self.build(FEWER)
        self.t.keys("PageDown")
        self.expect("ANCHORAGE", "AK")
        self.t.wait_text(12, "99501", column=37)
        self.t.keys("PageDown")
        self.expect("BEVERLY HILLS", "CA")

    def test_a_file_that_is_no_data_file_gives_the_error_until_a_sound_one_comes(self):
        self.look_up("90210")
        self.expect("BEVERLY HILLS", "CA")
        broken = os.path.join(self.dir, "broken")
        with open(broken, "wb") as f:
            f.write(b"zip,city,state\n90210,NOT A DATA FILE,CA\n")
        os.replace(broken, os.path.join(self.dir, "keru.dat"))
        self.look_up("90210")
        self.expect("DATA FILE ERROR", "")
        self.build(FEWER)
        self.look_up("90210")
        self.expect("BEVERLY HILLS", "CA")


class HostileNames(unittest.TestCase):
    # Line feeds, then a zero inside a name after a longer one.
    CITIES = [("CA", "A" + "\n" * 16, 1), ("CA", "B\0C", 2), ("CA", "ZZZZZZZZZZZZZZZZZZ", 3)]
    RANGES = [(10000, 10000, 1), (20000, 20000, 2), (30000, 30000, 3), (40000, 40000, 3)]

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="havrel-hostile-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        with open(os.path.join(self.dir, "keru.dat"), "wb") as f:
            f.write(harness.data_file_bytes(self.RANGES, self.CITIES))
        self.t = harness.Terminal([harness.HAVREL], cwd=self.dir)
        self.t.start()
        self.addCleanup(self.t.close)
        self.t.wait_cursor(37, 12)
        self.first = self.t.screen()

    def test_each_byte_is_one_glyph_in_its_own_cell(self):
        t = self.t
        t.type("10000")
        t.wait_text(14, "A" + "\u25d9" * 16 + " ", column=37)
        t.wait_text(16, "CA", column=37)
        # Nothing scrolled: the rows above and below the field are as drawn.
        screen = t.screen()
        for row in (1, 13, 15, 25):
            self.assertEqual(screen.text(row), self.first.text(row), "row %d" % row)
        t.type("30000")
        t.wait_text(14, "Z" * 18, column=37)
        t.keys("PageUp")  # the name with a zero in it, over the longer one
        t.wait_text(14, "B C" + " " * 15, column=37)
        t.wait_cursor(42, 12)


if __name__ == "__main__":
    harness.main()
