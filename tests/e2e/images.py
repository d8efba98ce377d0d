"""The form's main screen as it must look, built here from its layers
(background, shadows, boxes, texts) independently of the program's own
tables, as rows of (character, attribute) with Unicode characters."""

SHADE = "\u2591"
DOUBLE = {"tl": "\u2554", "tr": "\u2557", "bl": "\u255a", "br": "\u255d", "h": "\u2550", "v": "\u2551"}


def _blank():
    return [[(SHADE, 0x07) for _ in range(80)] for _ in range(25)]


def _put(image, column, row, char, attribute):
    image[row - 1][column - 1] = (char, attribute)


def _shadow(image, r1, r2, c1, c2):
    for row in range(r1 + 1, r2 + 2):
        for column in range(c1 + 2, c2 + 3):
            char, _ = image[row - 1][column - 1]
            _put(image, column, row, char, 0x08)


def _box(image, r1, r2, c1, c2, attribute):
    for row in range(r1, r2 + 1):
        for column in range(c1, c2 + 1):
            top, bottom = row == r1, row == r2
            first, last = column == c1, column == c2
            if (top or bottom) and (first or last):
                char = DOUBLE[("t" if top else "b") + ("l" if first else "r")]
            elif top or bottom:
                char = DOUBLE["h"]
            elif first or last:
                char = DOUBLE["v"]
            else:
                char = " "
            _put(image, column, row, char, attribute)


def _text(image, row, column, text, attribute):
    for i, char in enumerate(text):
        _put(image, column + i, row, char, attribute)


def main_screen(notice=""):
    """notice: the title box's row 6 text, whose wording is the program's
    own; it is centred in columns 26-54."""
    image = _blank()
    _shadow(image, 3, 7, 25, 55)
    _box(image, 3, 7, 25, 55, 0x4F)
    _text(image, 4, 33, "Havrel for DOS", 0x4F)
    _text(image, 5, 35, "Version 1.0", 0x4F)
    _text(image, 6, 26 + (29 - len(notice)) // 2, notice, 0x4F)
    _shadow(image, 10, 20, 18, 62)
    _box(image, 10, 20, 18, 62, 0x1F)
    _text(image, 12, 27, "Zip Code:", 0x1F)
    _text(image, 14, 31, "City:", 0x1F)
    _text(image, 16, 30, "State:", 0x1F)
    _text(image, 12, 37, " " * 6, 0x0F)
    _text(image, 14, 37, " " * 19, 0x0F)
    _text(image, 16, 37, " " * 3, 0x0F)
    _text(image, 18, 21, " Help ", 0x70)
    _text(image, 18, 29, " " * 12, 0x70)
    _text(image, 18, 30, "< Previous", 0x78)
    _text(image, 18, 43, " " * 8, 0x70)
    _text(image, 18, 44, "Next >", 0x78)
    _text(image, 18, 53, " Close ", 0x70)
    _text(image, 19, 22, " F1 ", 0x19)
    _text(image, 19, 32, " PgUp ", 0x19)
    _text(image, 19, 44, " PgDn ", 0x19)
    _text(image, 19, 54, " ESC ", 0x19)
    return image


# Code page 437 as Unicode: Python's codec for 128-255 (255, a blank, shows
# as a space) and the PC's pictures for the control range and 127.
_LOW = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
        "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def cp437(byte):
    if byte < 32:
        return _LOW[byte]
    if byte == 127:
        return "\u2302"
    if byte == 255:
        return " "
    return bytes([byte]).decode("cp437")
