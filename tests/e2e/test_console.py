"""The presenter: every code page 437 byte and every colour attribute, as
the console probe shows them on terminals of each kind."""

import unittest

import harness
import images

# Terminal types with the colour depth each one gets.
SIXTEEN_COLOURS = ["xterm-256color", "tmux-256color"]
EIGHT_COLOURS = ["screen", "xterm", "linux"]


def glyph_cells(screen):
    return [(byte, screen.char(1 + byte % 64, 1 + byte // 64)) for byte in range(256)]


class Glyphs(unittest.TestCase):
    def test_every_byte_shows_its_unicode_glyph(self):
        t = harness.probe(self)
        t.wait_ready()
        wrong = [(b, got) for b, got in glyph_cells(t.screen()) if got != images.cp437(b)]
        self.assertEqual(wrong, [])

    def test_without_utf8_every_byte_is_one_plain_cell(self):
        # In the C locale each byte still takes exactly one cell: ASCII as
        # itself, the rest as line drawing or a printable stand-in. A control
        # byte sent raw would move the cursor and shift the rest of the row.
        t = harness.probe(self, lang="C")
        t.wait_ready()
        screen = t.screen()
        box = set(range(0x2500, 0x2580)) | {0x2592, 0x00B7, 0x00B0, 0x00B1, 0x2264, 0x2265, 0x03C0,
                                            0x2190, 0x2191, 0x2192, 0x2193, 0x25C6}
        for byte, got in glyph_cells(screen):
            with self.subTest(byte=byte):
                self.assertEqual(len(got), 1)
                if 32 <= byte < 127:
                    self.assertEqual(got, chr(byte))
                else:
                    self.assertTrue(32 <= ord(got) < 127 or ord(got) in box, repr(got))
        # Double lines fall back to single lines, shades to a checker board.
        self.assertEqual(screen.char(1 + 0xCD % 64, 1 + 0xCD // 64), "\u2500")
        self.assertEqual(screen.char(1 + 0xBA % 64, 1 + 0xBA // 64), "\u2502")
        self.assertEqual(screen.char(1 + 0xB0 % 64, 1 + 0xB0 // 64), "\u2592")
        for row in range(1, 5):
            self.assertEqual(screen.text(row, 65, 80), " " * 16)


class Colours(unittest.TestCase):
    def check_attributes(self, term, expected_for):
        t = harness.probe(self, term=term)
        t.wait_ready()
        screen = t.screen()
        wrong = []
        for attribute in range(128):
            cell = screen.cell(1 + attribute % 64, 6 + attribute // 64)
            fg, bg = attribute & 15, attribute >> 4
            if fg == bg:  # nothing of the character can show
                if cell.char != " " or cell.attribute >> 4 != bg:
                    wrong.append((hex(attribute), cell))
            elif cell.char != "X" or cell.attribute != expected_for(attribute):
                wrong.append((hex(attribute), cell))
        self.assertEqual(wrong, [])

    def test_sixteen_colour_terminals_show_every_attribute(self):
        for term in SIXTEEN_COLOURS:
            with self.subTest(term=term):
                self.check_attributes(term, lambda a: a)

    def test_eight_colour_terminals_brighten_by_bold(self):
        # 63 usable pairs: bright white on light grey borrows black on grey
        # in bold, which shows dark grey.
        for term in EIGHT_COLOURS:
            with self.subTest(term=term):
                self.check_attributes(term, lambda a: 0x78 if a == 0x7F else a)

    def test_monochrome_terminal_marks_buttons_and_fields(self):
        # vt100 has no colour; NO_COLOR (any value but empty) asks for none.
        for term, env in (("vt100", {}), ("xterm-256color", {"NO_COLOR": "1"}), ("linux", {"NO_COLOR": "yes"})):
            with self.subTest(term=term, env=env):
                self.check_monochrome(harness.probe(self, term=term, env=env))

    def test_empty_no_color_keeps_the_colours(self):
        t = harness.probe(self, env={"NO_COLOR": ""})
        t.wait_ready()
        self.assertEqual(t.screen().attribute(1 + 0x4F % 64, 6 + 0x4F // 64), 0x4F)

    def check_monochrome(self, t):
        t.wait_ready()
        screen = t.screen()
        coloured = [(x, y) for y, row in enumerate(screen.rows) for x, c in enumerate(row)
                    if c.fg is not None or c.bg is not None]
        self.assertEqual(coloured, [])

        def cell(attribute):
            return screen.cell(1 + attribute % 64, 6 + attribute // 64)

        cases = [  # attribute, reverse, bold, underline
            (0x07, False, False, False),  # background shade
            (0x1F, False, True, False),   # form box
            (0x0F, False, True, True),    # empty field cell
            (0x0E, False, True, True),    # field text
            (0x70, True, False, False),   # button
            (0x4F, False, True, False),   # title box
        ]
        for attribute, reverse, bold, underline in cases:
            with self.subTest(attribute=hex(attribute)):
                c = cell(attribute)
                self.assertEqual((c.char, c.reverse, c.bold, c.underline), ("X", reverse, bold, underline))


if __name__ == "__main__":
    harness.main()
