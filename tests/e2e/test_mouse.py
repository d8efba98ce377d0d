"""The mouse adapter through the console probe (driver readings), and the
form worked by the mouse."""

import unittest

import harness

# The pane's TERM decides the report format curses asks for.
PROTOCOLS = {"xterm-256color": "1", "tmux-256color": "0"}  # mouse_sgr_flag


def readings(lines):
    return [tuple(int(v) for v in line.split()[1:]) for line in lines if line.startswith("mouse ")]


class Driver(unittest.TestCase):
    def start(self, term, size=(80, 25)):
        t = harness.probe(self, term=term, size=size)
        self.assertEqual(t.wait_ready(), "reset 65535")
        self.assertEqual(t.display("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 " + PROTOCOLS[term])
        t.wait_for(lambda: readings(t.log_lines()) == [(0, 152, 80)], "the start position")
        return t

    def after(self, t, action, count):
        """The driver readings that action causes, once there are count."""
        seen = len(t.log_lines())
        action()
        return t.wait_for(lambda: (lambda r: r if len(r) >= count else None)(readings(t.log_lines()[seen:])),
                          "%d readings" % count)

    def test_a_click_in_one_burst_is_read_down_then_up(self):
        for term in PROTOCOLS:
            with self.subTest(term=term):
                t = self.start(term)
                self.assertEqual(self.after(t, lambda: t.click(10, 5), 2), [(1, 72, 32), (0, 72, 32)])
                self.assertEqual(self.after(t, lambda: t.click(80, 25, "right"), 2),
                                 [(2, 632, 192), (0, 632, 192)])
                self.assertEqual(self.after(t, lambda: t.click(1, 1, "middle"), 2), [(4, 0, 0), (0, 0, 0)])

    def test_held_buttons_and_motion(self):
        t = self.start("xterm-256color")
        self.assertEqual(self.after(t, lambda: t.press(30, 18), 1), [(1, 232, 136)])
        self.assertEqual(self.after(t, lambda: t.move(45, 18), 1), [(1, 352, 136)])
        self.assertEqual(self.after(t, lambda: t.press(45, 18, "right"), 1), [(3, 352, 136)])
        self.assertEqual(self.after(t, lambda: t.release(45, 18, "right"), 1), [(1, 352, 136)])
        self.assertEqual(self.after(t, lambda: t.release(46, 18), 1), [(0, 360, 136)])

    def test_positions_count_from_the_centred_screen_and_clamp(self):
        for term in PROTOCOLS:
            with self.subTest(term=term):
                t = self.start(term, size=(100, 30))
                self.assertEqual(self.after(t, lambda: t.click(1, 1), 2), [(1, 0, 0), (0, 0, 0)])
                # Beyond the screen's right and bottom edges: the last cell.
                self.assertEqual(self.after(t, lambda: t.move(85, 28), 1), [(0, 639, 199)])
                # Left of and above it: the first.
                self.assertEqual(self.after(t, lambda: t.move(-5, -1), 1), [(0, 0, 0)])

    def test_a_report_gone_wrong_types_nothing(self):
        # Each case, then '.', which must be the next key: the bytes of an SGR
        # report that is no report end at its final byte, and only a byte
        # that cannot be in a control sequence is a key.
        cases = [
            ("\x1b[<0;1;1;1;2;3;4;5M", []), ("\x1b[<0;54;18;7M", []), ("\x1b[<0;1M", []),
            ("\x1b[<0;10x", []), ("\x1b[<;5;5M", []), ("\x1b[<" + "1" * 40 + ";1;1M", []),
            ("\x1b[<0;1\ta", [9, 97]),
        ]
        t = self.start("xterm-256color")
        for data, keys in cases:
            with self.subTest(report=repr(data)):
                seen = len(t.log_lines())
                t.raw_while_reporting(data)
                t.type(".")
                lines = t.entries_after(seen, "the '.' after %r" % data, until="key 46")
                self.assertEqual([int(line.split()[1]) for line in lines[:-1] if line.startswith("key ")], keys)
                self.assertEqual(readings(lines), [])

    def test_no_mouse_on_vt100(self):
        t = harness.probe(self, term="vt100")
        self.assertEqual(t.wait_ready(), "reset 0")
        self.assertEqual(t.display("#{mouse_any_flag} #{mouse_standard_flag}"), "0 0")


class FormMouse(unittest.TestCase):
    """The form's hit zones and buttons, clicked through the terminal."""

    def form(self, term="xterm-256color", size=(80, 25)):
        t = harness.havrel(self, term=term, size=size)
        t.wait_cursor(37, 12)
        t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
        return t

    def test_clicks_on_field_edges_focus_the_field(self):
        # From the state field, so that every focus change shows. Each case:
        # click, then where the cursor must stand (None: unchanged).
        cases = [
            ((37, 12), (37, 12)), ((43, 12), None), ((55, 14), (37, 14)), ((56, 14), None),
            ((39, 16), (37, 16)), ((42, 12), (37, 12)), ((36, 14), None), ((37, 14), (37, 14)),
            ((40, 16), None), ((37, 16), (37, 16)), ((38, 15), None), ((37, 13), None),
        ]
        for term, size in (("xterm-256color", (80, 25)), ("tmux-256color", (100, 30))):
            with self.subTest(term=term):
                t = self.form(term, size)
                t.keys("Tab", "Tab")
                t.wait_cursor(37, 16)
                for (column, row), cursor in cases:
                    before = t.cursor()
                    t.click(column, row)
                    if cursor is None:
                        # The click must not move it; a Tab then shows the
                        # click has been taken before the Tab was.
                        t.keys("Tab")
                        following = {12: (37, 14), 14: (37, 16), 16: (37, 12)}[before[1]]
                        t.wait_cursor(*following)
                        t.keys("Tab", "Tab")
                        t.wait_cursor(*before)
                    else:
                        t.wait_cursor(*cursor)

    def test_clicks_reach_the_form_in_a_terminal_wider_than_x10_can_say(self):
        # tmux-256color gets X10 reports from curses, whose columns end at
        # 223: the form centred in 500 columns stands at 211 to 290.
        for first in ((500, 30), (100, 30)):
            with self.subTest(first=first):
                t = self.form("tmux-256color", first)
                t.resize(500, 30)
                t.wait_for(lambda: t.display("#{mouse_sgr_flag}") == "1", "SGR reports")
                t.wait_cursor(37, 12)
                t.click(37, 14)
                t.wait_cursor(37, 14)
                t.click(53, 18)  # Close
                self.assertEqual(t.exit_status(), 0)
                self.assertEqual(t.modes(), harness.PLAIN_MODES)

    def test_close_and_right_button_end_the_form(self):
        for click in (lambda t: t.click(53, 18), lambda t: t.click(59, 18),
                      lambda t: t.click(10, 3, "right")):
            t = self.form()
            click(t)
            self.assertEqual(t.exit_status(), 0)
            self.assertEqual(t.modes(), harness.PLAIN_MODES)

    def test_middle_button_clears_the_form(self):
        t = self.form()
        t.type("10001")
        t.wait_text(14, "NEW YORK", column=37)
        t.click(70, 24, "middle")
        t.wait_text(14, " " * 18, column=37)
        t.wait_cursor(37, 12)
        self.assertEqual(t.screen().text(12, 37, 41), " " * 5)

    def test_a_held_click_on_next_steps_once(self):
        t = self.form()
        t.type("00501")
        t.wait_text(14, "HOLTSVILLE", column=37)
        t.press(46, 18)
        t.wait_text(14, "NEW YORK  ", column=37)
        t.move(47, 18)
        t.move(46, 18)
        t.release(46, 18)
        t.type("\t")  # the Tab comes after the release: once it shows, the release was taken
        t.wait_cursor(45, 14)
        self.assertEqual(t.screen().text(14, 37, 54).rstrip(), "NEW YORK")
        self.assertEqual(t.screen().text(12, 37, 41), "10001")
        # A quick click steps once more.
        t.click(46, 18)
        t.wait_text(14, "SCHENECTADY", column=37)

    def test_help_button_and_ok(self):
        t = self.form()
        t.click(23, 18)
        t.wait_text(5, "Havrel Help", column=35)
        t.click(10, 3, "right")  # ignored while the help page is open
        t.click(21, 20)
        t.wait_text(12, "Zip Code:", column=27)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    harness.main()
