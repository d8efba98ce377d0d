"""The test-only cell dump (HAVREL_TEST_CELL_DUMP): the screen as last
drawn, and a path from the environment that is never trusted: an existing
file is not written, a symbolic link is not followed."""

import os
import shutil
import tempfile
import unittest

import harness


def read_frame(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def run_and_end(test, path, while_running=None):
    t = harness.havrel(test, env={"HAVREL_TEST_CELL_DUMP": path})
    t.wait_cursor(37, 12)
    t.type("10001")
    t.wait_text(14, "NEW YORK", column=37)
    t.wait_cursor(42, 12)
    if while_running:
        while_running(t)
    t.keys("Escape")
    test.assertEqual(t.exit_status(), 0)
    return t


class CellDump(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="havrel-dump-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_a_new_file_holds_the_last_screen_drawn_and_the_cursor(self):
        path = os.path.join(self.dir, "cells")

        def cursor_shown(t):
            # The cursor after the five digits, as the pane shows it.
            t.wait_for(lambda: read_frame(path)[4000:] == bytes([42, 12]), "the dumped cursor")
        run_and_end(self, path, cursor_shown)
        frame = read_frame(path)
        self.assertEqual(len(frame), 4002)
        row = lambda r: bytes(frame[((r - 1) * 80 + c) * 2] for c in range(80))
        self.assertEqual(row(12)[26:41], b"Zip Code: 10001")
        self.assertEqual(row(14)[36:44], b"NEW YORK")
        self.assertEqual(frame[((14 - 1) * 80 + 36) * 2 + 1], 0x0E)  # the attribute after each character
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)

    def test_an_existing_file_or_a_link_is_never_written(self):
        existing = os.path.join(self.dir, "existing")
        with open(existing, "wb") as f:
            f.write(b"keep")
        link_to_file = os.path.join(self.dir, "link-to-file")
        os.symlink(existing, link_to_file)
        target = os.path.join(self.dir, "target")
        dangling = os.path.join(self.dir, "dangling")
        os.symlink(target, dangling)
        for path in (existing, link_to_file, dangling):
            with self.subTest(path=os.path.basename(path)):
                run_and_end(self, path)  # the form works as without the variable
                with open(existing, "rb") as f:
                    self.assertEqual(f.read(), b"keep")
                self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    harness.main()
