"""What the install, completion and package tests share: where the build is,
the installed layout, and running an installed program the way a user would,
from a directory of its own with data directories that hold nothing."""

import os
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["HAVREL_BUILD_DIR"]
SOURCE_DIR = os.environ["HAVREL_SOURCE_DIR"]
KERU = os.environ.get("KERU_BIN", os.path.join(BUILD_DIR, "keru"))
BUNDLED_DAT = os.environ.get("HAVREL_BUNDLED_DAT", os.path.join(BUILD_DIR, "keru.dat"))

# Every file an install puts under its prefix, and nothing else.
LAYOUT = sorted([
    "bin/havrel",
    "bin/keru",
    "share/havrel/keru.dat",
    "share/havrel/keru.geo",
    "share/doc/havrel/copyright",
    "share/man/man1/havrel.1.gz",
    "share/man/man1/keru.1.gz",
    "share/bash-completion/completions/keru",
])

NOT_FOUND = b"\nKERU.DAT file not found --> Be sure to place this file in your path.\n"
BEVERLY_HILLS = b"90210,BEVERLY HILLS,CA\n"


def files_under(root):
    found = []
    for directory, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


class Scratch(unittest.TestCase):
    """A scratch directory per test, and a user environment in it: a home and
    XDG data directories that exist but hold no keru.dat, PATH the system's."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="havrel-install-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.scratch])
        self.elsewhere = self.make_dir("elsewhere")
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.make_dir("home"),
            "XDG_DATA_HOME": self.make_dir("data-home"),
            "XDG_DATA_DIRS": self.make_dir("data-dirs"),
            "LANG": "C.UTF-8",
            "TERM": "xterm-256color",
        }

    def make_dir(self, *parts):
        path = os.path.join(self.scratch, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def run_program(self, argv, **env):
        return subprocess.run(argv, cwd=self.elsewhere, env={**self.env, **env}, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def assert_finds_data(self, bin_dir, where=""):
        """keru answers from the data file it found, and havrel gets as far as
        refusing a terminal that is not there: past finding the file."""
        keru = self.run_program([os.path.join(bin_dir, "keru"), "zip", "90210"])
        self.assertEqual((keru.returncode, keru.stdout, keru.stderr), (0, BEVERLY_HILLS, b""), where)
        havrel = self.run_program([os.path.join(bin_dir, "havrel")])
        self.assertEqual(havrel.returncode, 1, where)
        self.assertEqual(havrel.stdout, b"", where)
        self.assertIn(b"must be a terminal", havrel.stderr, where)

    def assert_finds_no_data(self, bin_dir, where=""):
        # A missing data file ends with status 1, the message on standard output.
        keru = self.run_program([os.path.join(bin_dir, "keru"), "zip", "90210"])
        self.assertEqual(keru.returncode, 1, where)
        self.assertIn(b"no keru.dat", keru.stderr, where)
        havrel = self.run_program([os.path.join(bin_dir, "havrel")])
        self.assertEqual((havrel.returncode, havrel.stdout, havrel.stderr), (1, NOT_FOUND, b""), where)
