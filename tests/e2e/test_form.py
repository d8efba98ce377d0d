"""The form on the terminal: every cell and colour of the main screen, the
cursor, typing, and the notice on a terminal too small for it."""

import unittest

import harness
import images


def notice_of(screen):
    """The title box's row 6 wording, which is the program's own."""
    return screen.text(6, 26, 54).strip()


class Drawn(unittest.TestCase):
    def check_form(self, t):
        t.wait_cursor(37, 12)
        t.wait_text(4, "Havrel for DOS", column=33)
        screen = t.screen()
        notice = notice_of(screen)
        self.assertLessEqual(len(notice), 29)
        self.assertEqual(harness.expected_diff(screen, images.main_screen(notice)), [])

    def test_every_cell_at_80_by_25_and_centred_at_100_by_30(self):
        for size in ((80, 25), (100, 30)):
            with self.subTest(size=size):
                t = harness.havrel(self, size=size)
                self.check_form(t)
                if size == (100, 30):
                    # Around the screen: nothing drawn.
                    whole = t.screen(centred=False)
                    border = [whole.char(c, r) for r in range(1, 31) for c in range(1, 101)
                              if not (11 <= c <= 90 and 3 <= r <= 27)]
                    self.assertEqual(set(border), {" "})

    def test_every_cell_on_eight_colour_terminals(self):
        for term in ("screen", "linux"):
            with self.subTest(term=term):
                self.check_form(harness.havrel(self, term=term))

    def test_tab_walks_the_fields(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        for cursor in ((37, 14), (37, 16), (37, 12), (37, 14)):
            t.keys("Tab")
            t.wait_cursor(*cursor)

    def test_typing_a_zip_shows_its_city(self):
        cases = [
            ("10003", "NEW YORK", "NY"),
            ("90212", "BEVERLY HILLS", "CA"),
            ("99999", "MATCH NOT FOUND", ""),
        ]
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        for zip_code, city, state in cases:
            with self.subTest(zip=zip_code):
                t.type(zip_code)
                t.wait_text(12, zip_code, column=37)
                t.wait_text(14, city.ljust(18), column=37)
                t.wait_text(16, state.ljust(2), column=37)
                t.wait_cursor(42, 12)
                screen = t.screen()
                self.assertEqual(screen.attribute(37, 12), 0x0E)
                t.keys("F10")
                t.wait_text(12, "     ", column=37)


class SmallTerminal(unittest.TestCase):
    def test_notice_then_the_whole_form_after_growing(self):
        t = harness.havrel(self, size=(60, 20))
        t.wait_for(lambda: "needs a terminal" in t.screen(False).lines(), "the size notice")
        text = t.screen(False).lines()
        self.assertIn("80 x 25", text)
        self.assertIn("60 x 20", text)
        t.type("10")  # typed while too small: still taken
        t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
        t.click(53, 18)  # where Close would be, but nothing shows it
        t.type("0")
        for size in ((80, 25), (100, 30)):
            t.resize(*size)
            t.wait_cursor(40, 12)
            screen = t.screen()
            expected = images.main_screen(notice_of(screen))
            for i, digit in enumerate("100"):
                expected[11][36 + i] = (digit, 0x0E)
            self.assertEqual(harness.expected_diff(screen, expected), [])
        t.resize(70, 30)
        t.wait_for(lambda: "needs a terminal" in t.screen(False).lines(), "the notice again")
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)

    def test_the_size_is_the_terminal_s_whatever_columns_and_lines_say(self):
        # Exported by a shell's resize command, and stale once the window changes.
        for columns, lines in (("60", "20"), ("120", "40")):
            with self.subTest(COLUMNS=columns, LINES=lines):
                t = harness.havrel(self, env={"COLUMNS": columns, "LINES": lines})
                Drawn.check_form(self, t)
                t.resize(70, 22)
                t.wait_for(lambda: "70 x 22" in t.screen(False).lines(), "the notice")


def peak_memory_kb(pid):
    """The process's peak resident set (VmHWM), in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for %d" % pid)


class HugeTerminal(unittest.TestCase):
    # The form takes about 6 MB at most whatever the terminal's size (330 MB
    # here when curses kept screens of the terminal's size).
    BOUND_KB = 32 * 1024

    def test_memory_stays_small_and_the_form_centred_in_a_huge_terminal(self):
        t = harness.havrel(self, size=(2000, 2000))
        pid = t.program_pid()
        Drawn.check_form(self, t)
        t.type("10003")
        t.wait_text(14, "NEW YORK", column=37)
        t.resize(60, 20)
        t.wait_for(lambda: "60 x 20" in t.screen(False).lines(), "the notice")
        t.resize(2500, 1500)
        t.wait_cursor(42, 12)
        t.wait_text(14, "NEW YORK", column=37)
        self.assertLess(peak_memory_kb(pid), self.BOUND_KB)
        # Shrunk to a size just larger than the form: nothing left around it.
        t.resize(90, 27)
        t.wait_cursor(42, 12)
        t.wait_text(4, "Havrel for DOS", column=33)
        whole = t.screen(centred=False)
        border = [whole.char(c, r) for r in range(1, 28) for c in range(1, 91)
                  if not (6 <= c <= 85 and 2 <= r <= 26)]
        self.assertEqual(set(border), {" "})
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)


class Monochrome(unittest.TestCase):
    def test_vt100_works_by_keyboard_alone(self):
        t = harness.havrel(self, term="vt100")
        t.wait_cursor(37, 12)
        screen = t.screen()
        self.assertEqual(screen.text(12, 27, 35), "Zip Code:")
        self.assertTrue(screen.cell(22, 18).reverse)   # the Help button
        self.assertTrue(screen.cell(37, 12).underline)  # the zip field
        t.type("00501")
        t.wait_text(14, "HOLTSVILLE", column=37)
        t.keys("PPage")
        t.wait_text(14, "BEVERLY HILLS", column=37)
        t.keys("NPage", "NPage")
        t.wait_text(14, "NEW YORK  ", column=37)
        t.keys("Tab")
        t.wait_cursor(45, 14)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(t.modes(), harness.PLAIN_MODES)


if __name__ == "__main__":
    harness.main()
