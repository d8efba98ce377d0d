"""The key reader: what each terminal sends becomes the form's key codes,
including sequences the terminal's description does not list, which would
otherwise arrive as a lone ESC and end the form."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness

E = "\x1b"
UNLISTED = 255  # the second code of a key the PC keyboard has no code for

# The codes of the form's tables (F1, F10, the arrows, PgUp, PgDn) and ESC:
# a key that is not one of them must never give one.
ACTED_ON = {27, 59, 68, 72, 73, 75, 77, 80, 81}

# ESC followed at once by more bytes is one key, never a lone ESC: Alt
# chords give the PC's Alt scan codes, known sequences their keys, and the
# rest one extended key that no table acts on.
ESCAPED = [
    (E + "x", [0, 45]), (E + "X", [0, 45]), (E + "q", [0, 16]), (E + "m", [0, 50]),
    (E + "5", [0, 124]), (E + "0", [0, 129]), (E + "\r", [0, 28]), (E + E, [0, 1]),
    (E.encode() + "\u00e9".encode(), [0, UNLISTED]), (E + ",", [0, UNLISTED]),
    (E + "[E", [0, UNLISTED]), (E + "[200~", [0, UNLISTED]), (E + "[?1;2c", [0, UNLISTED]),
    (E + "[1;5D", [0, 115]), (E + "[1;5C", [0, 116]), (E + "[1;2P", [0, 84]), (E + "[1;3A", [0, 152]),
    (E + "[23~", [0, 133]), (E + "[24~", [0, 134]),
    (E + "OM", [13]), (E + "[" + "1" * 40 + "~", None),
]

# Keys typed right after a sequence are keys of their own, even after one
# as long as the reader keeps (32 bytes after ESC) that ends there.
FOLLOWED = [
    (E + "[" + "1" * 30 + "~" + "7a", [0, UNLISTED, 55, 97]),
    (E + "[" + "1" * 29 + "~" + "7a", [0, UNLISTED, 55, 97]),
    (E + "[" + "1" * 31 + "~" + "7a", [0, UNLISTED, 55, 97]),
]

# Control keys reach the editors as their bytes: no flow control, no quit
# signal, Ctrl+J is not ENTER. Ctrl+@ is an extended key on the PC too.
CONTROL = [
    ("\x13", [19]), ("\x11", [17]), ("\x1c", [28]), ("\n", [10]), ("\x16", [22]), ("\x0f", [15]),
    ("\x19", [25]), ("\x17", [23]), ("\x12", [18]), ("\x15", [21]), ("\x04", [4]), ("\x00", [0, 3]),
]

# Sequences every terminal type must understand, and the codes they give.
COMMON = [
    (E + "[A", [0, 72]), (E + "[B", [0, 80]), (E + "[C", [0, 77]), (E + "[D", [0, 75]),
    (E + "OA", [0, 72]), (E + "OD", [0, 75]),
    (E + "[1~", [0, 71]), (E + "[4~", [0, 79]), (E + "[H", [0, 71]), (E + "[F", [0, 79]),
    (E + "OH", [0, 71]), (E + "OF", [0, 79]),
    (E + "[5~", [0, 73]), (E + "[6~", [0, 81]), (E + "[2~", [0, 82]), (E + "[3~", [0, 83]),
    (E + "OP", [0, 59]), (E + "OS", [0, 62]), (E + "[11~", [0, 59]), (E + "[15~", [0, 63]),
    (E + "[21~", [0, 68]), (E + "[Z", [0, 15]),
    ("\x7f", [8]), ("\x08", [8]), ("\r", [13]), ("\t", [9]),
    ("a", [97]), ("Z", [90]), ("5", [53]),
    ("\u00e9".encode(), [130]), ("\u00c7".encode(), [128]),   # UTF-8 letters of the code page
    ("\u20ac".encode(), [0, UNLISTED]),                      # no such byte: a key no table knows
    (b"\xc3a", [97]), (b"\xe9t", [116]),                     # stray bytes hold back no key
    (E, [27]),                                               # a lone ESC
]

# The Linux console's own function keys.
LINUX = [(E + "[[A", [0, 59]), (E + "[[E", [0, 63])]

TERMS = {
    "xterm-256color": COMMON,
    "tmux-256color": COMMON,
    "screen": COMMON,
    "linux": COMMON + LINUX,
    "vt100": COMMON,
}

# Keys as tmux itself sends them for the pane's TERM.
TMUX_KEYS = [
    ("F1", [0, 59]), ("F10", [0, 68]), ("Home", [0, 71]), ("End", [0, 79]),
    ("PPage", [0, 73]), ("NPage", [0, 81]), ("Up", [0, 72]), ("Down", [0, 80]),
    ("Left", [0, 75]), ("Right", [0, 77]), ("BTab", [0, 15]), ("BSpace", [8]),
    ("Enter", [13]), ("Tab", [9]), ("Escape", [27]), ("IC", [0, 82]), ("DC", [0, 83]),
]

# The keypad's character keys in its application mode, which the form turns
# on: ESC O and a letter, the same character whatever the terminal's
# description binds the letter to (xterm's and rxvt's name them ka1, kc3,
# kpZRO..., which curses would read as Home, PgDn or no key).
KEYPAD = [(E + "O" + letter, [ord(character)]) for letter, character in zip("pqrstuvwxyjklmnoX", "0123456789*+,-./=")]
KEYPAD_TERMS = ("xterm-256color", "xterm", "rxvt-unicode", "tmux-256color")
# vt100's description names five of them keypad keys and makes the others
# function keys (ESC O x is F10): it keeps those.
VT100_KEYPAD = [(E + "Op", [48]), (E + "Oq", [49]), (E + "Or", [50]), (E + "Os", [51]), (E + "On", [46]),
                (E + "Om", [45]), (E + "Ox", [0, 68]), (E + "Ot", [0, 63])]
# As tmux sends them: the application sequences while the pane has the
# keypad in that mode.
TMUX_KEYPAD = [("KP%d" % digit, [48 + digit]) for digit in range(10)] + [("KP/", [47]), ("KP*", [42]), ("KP-", [45]),
                                                                      ("KP+", [43]), ("KP.", [46])]

LATIN1 = "en_US.ISO-8859-1"


def latin1_locale(test):
    """A directory for LOCPATH holding a Latin-1 locale, built for the test;
    skips the test where it cannot be built."""
    if not shutil.which("localedef"):
        test.skipTest("no localedef to build a Latin-1 locale")
    directory = tempfile.mkdtemp(prefix="havrel-locale-")
    test.addCleanup(shutil.rmtree, directory, True)
    built = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1", os.path.join(directory, LATIN1)],
                           capture_output=True)
    if not os.path.isdir(os.path.join(directory, LATIN1)):
        test.skipTest("cannot build a Latin-1 locale: %s" % built.stderr.decode(errors="replace").strip())
    return directory


SENTINEL = "key 46"  # '.', sent after each case to mark its end


def codes_between(lines):
    return [int(line.split()[1]) for line in lines[:-1] if line.startswith("key ")]


class Keys(unittest.TestCase):
    def run_cases(self, t, cases, send):
        t.wait_ready()
        for data, codes in cases:
            with self.subTest(term=t.term, key=repr(data)):
                seen = len(t.log_lines())
                send(data)
                if data in (E, "Escape"):
                    time.sleep(0.1)  # else ESC and the '.' after it are one Alt chord
                t.type(".")
                # A case that gives '.' itself (the keypad's) logs the
                # sentinel's line once more: wait for both, or the wait may
                # end on the case's own line before the sentinel's arrives.
                needed = 1 + (codes or []).count(46)

                def ready():
                    new = t.log_lines()[seen:]
                    return new if new and new[-1] == SENTINEL and new.count(SENTINEL) >= needed else None
                got = codes_between(t.wait_for(ready, "codes for %r" % (data,)))
                if codes is None:  # some key, but none that the form acts on
                    self.assertTrue(got and got[0] == 0 and not ACTED_ON & set(got[1:]), got)
                else:
                    self.assertEqual(got, codes)

    def test_sequences_give_the_forms_codes(self):
        for term, cases in TERMS.items():
            t = harness.probe(self, term=term)
            self.run_cases(t, cases, t.raw)

    def test_escape_followed_by_more_is_one_key(self):
        for term in ("xterm-256color", "tmux-256color", "screen", "linux"):
            t = harness.probe(self, term=term)
            self.run_cases(t, ESCAPED + FOLLOWED, t.raw)

    def test_control_keys_give_their_bytes(self):
        for term in ("xterm-256color", "linux"):
            t = harness.probe(self, term=term)
            self.run_cases(t, CONTROL, t.raw)

    def test_tmux_keys_for_each_terminal_type(self):
        for term in TERMS:
            t = harness.probe(self, term=term)
            self.run_cases(t, TMUX_KEYS, t.keys)

    def test_keypad_keys_give_their_characters_whatever_the_description(self):
        for term in KEYPAD_TERMS:
            t = harness.probe(self, term=term)
            self.run_cases(t, KEYPAD, t.raw)
            self.run_cases(t, TMUX_KEYPAD, t.keys)
        t = harness.probe(self, term="vt100")
        self.run_cases(t, VT100_KEYPAD, t.raw)

    def test_a_single_byte_locale_gives_its_characters(self):
        t = harness.probe(self, lang=LATIN1, env={"LOCPATH": latin1_locale(self)})
        # é, ñ and £ are in the code page; × is not, but is a key all the same.
        self.run_cases(t, [(b"\xe9", [130]), (b"\xf1", [164]), (b"\xa3", [156]), (b"\xd7", [0, UNLISTED]),
                           ("a", [97])], t.raw)

    def test_c_locale_drops_characters_beyond_ascii(self):
        t = harness.probe(self, lang="C")
        self.run_cases(t, [("\u00e9".encode(), []), ("\u00e9a".encode(), [97]), ("a", [97]), (E + "[1~", [0, 71])],
                       t.raw)


class FormKeys(unittest.TestCase):
    """Keys that terminfo does not list, on the real form: they must not end it."""

    def test_alt_chords_and_unknown_sequences_neither_end_the_form_nor_type(self):
        sequences = [data for data, codes in ESCAPED if codes is None or codes[0] == 0]
        for term in ("xterm-256color", "tmux-256color", "screen", "linux"):
            with self.subTest(term=term):
                t = harness.havrel(self, term=term)
                t.wait_cursor(37, 12)
                t.type("100")
                t.wait_cursor(40, 12)
                for data in sequences + ["\x13", "\x1c"]:  # and Ctrl+S, Ctrl+\\
                    t.raw(data)
                t.type("01")
                t.wait_text(14, "NEW YORK", column=37)
                self.assertEqual(t.screen().text(12, 37, 41), "10001")
                t.keys("Escape")
                self.assertEqual(t.exit_status(), 0)

    def test_a_zip_code_typed_on_the_keypad_is_looked_up(self):
        for term in KEYPAD_TERMS:
            with self.subTest(term=term):
                t = harness.havrel(self, term=term)
                t.wait_cursor(37, 12)
                t.keys("KP1", "KP0", "KP0", "KP0", "KP1")
                t.wait_text(14, "NEW YORK", column=37)
                self.assertEqual(t.screen().text(12, 37, 41), "10001")
                # 3 at the bottom right of the digits is a digit, not PgDn.
                t.keys("KP3")
                t.wait_text(12, "3    ", column=37)
                self.assertEqual(t.screen().text(14, 37, 54), " " * 18)
                t.keys("Escape")
                self.assertEqual(t.exit_status(), 0)

    def test_every_key_closes_help_and_is_consumed(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        t.type("100")
        t.wait_cursor(40, 12)
        for key in ("F11", "F12", "S-F1", "C-Left", "C-PageUp", "M-x", "M-Enter", "C-F5", "Escape", "F1"):
            with self.subTest(key=key):
                t.keys("F1")
                t.wait_text(5, "Havrel Help", column=35)
                t.keys(key)
                t.wait_text(12, "Zip Code:", column=27)
                t.wait_cursor(40, 12)
        t.raw(E.encode() + "\u20ac".encode())  # Alt with a character the code page lacks
        t.keys("F1")
        t.wait_text(5, "Havrel Help", column=35)
        t.raw("\u20ac".encode())
        t.wait_text(12, "Zip Code:", column=27)
        t.type("01")
        t.wait_text(14, "NEW YORK", column=37)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)

    def test_a_letter_of_a_single_byte_locale_closes_help(self):
        t = harness.havrel(self, lang=LATIN1, env={"LOCPATH": latin1_locale(self)})
        t.wait_cursor(37, 12)
        t.type("100")
        t.keys("F1")
        t.wait_text(5, "Havrel Help", column=35)
        t.raw(b"\xe9")  # é, in Latin-1
        t.wait_text(12, "Zip Code:", column=27)
        t.wait_cursor(40, 12)
        t.type("01")
        t.wait_text(14, "NEW YORK", column=37)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)

    def test_unlisted_keys_do_not_end_the_form(self):
        cases = [
            ("xterm-256color", [E + "[1~", E + "[4~", E + "[A", E + "[D"]),
            ("linux", [E + "OP", E + "[[A"]),
            ("screen", [E + "[H", E + "[F", E + "OA"]),
        ]
        for term, sequences in cases:
            with self.subTest(term=term):
                t = harness.havrel(self, term=term)
                t.wait_cursor(37, 12)
                for sequence in sequences:
                    t.raw(sequence)
                    if sequence in (E + "OP", E + "[[A"):  # F1: the help page, which any key closes
                        t.wait_text(5, "Havrel Help", column=35)
                        t.type(" ")
                        t.wait_text(12, "Zip Code:", column=27)
                t.type("1000")
                t.wait_text(12, "1000", column=37)
                t.keys("Escape")
                self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    harness.main()
