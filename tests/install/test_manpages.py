"""The manual pages: groff and man find nothing wrong in them, and keru.1
describes every command and option that keru's own help lists, so that a
new option cannot be left out of the page."""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import common  # noqa: E402

PAGES = [os.path.join(common.SOURCE_DIR, "doc", name) for name in ("havrel.1", "keru.1")]


def keru_help(*args):
    return subprocess.run([common.KERU, *args, "--help"], capture_output=True, text=True, check=True).stdout


class ManualPages(unittest.TestCase):
    def test_groff_warns_of_nothing(self):
        for page in PAGES:
            result = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True)
            self.assertEqual((result.returncode, result.stderr), (0, ""), page)

    def test_man_warns_of_nothing(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        for page in PAGES:
            result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                    env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "80", "LANG": "C.UTF-8"})
            self.assertEqual((result.returncode, result.stderr), (0, ""), page)
            self.assertIn("EXIT STATUS", result.stdout, page)

    def test_pages_carry_the_programs_version(self):
        version = subprocess.run([common.KERU, "--version"], capture_output=True, text=True).stdout.split()[1]
        for page in PAGES:
            with open(page, encoding="utf-8") as f:
                title = next(line for line in f if line.startswith(".TH"))
            self.assertIn(f" {version}\"", title, page)

    def test_both_programs_give_the_same_version(self):
        """havrel --version and keru --version both give the project's
        version, the one the package and the pages carry."""
        versions = [subprocess.run([os.path.join(common.BUILD_DIR, name), "--version"], capture_output=True,
                                   text=True, stdin=subprocess.DEVNULL).stdout for name in ("havrel", "keru")]
        number = versions[1].split()[1]
        self.assertEqual(versions, [f"havrel {number}\n", f"keru {number}\n"])

    def test_keru_page_has_every_command_and_option(self):
        with open(PAGES[1], encoding="utf-8") as f:
            source = f.read().replace("\\-", "-")  # \- is how the page writes a minus
        # Each command's subsection, and the tags of its .TP paragraphs.
        subsections = dict(re.findall(r'^\.SS "(\w+)[^\n]*\n(.*?)(?=^\.S[SH] )', source, re.M | re.S))
        commands = re.findall(r"^  keru ([a-z]+) ", keru_help(), re.M)
        self.assertGreaterEqual(len(commands), 5)
        for command in commands:
            self.assertIn(command, subsections, "keru.1 has no subsection for " + command)
            tags = " ".join(re.findall(r"^\.TP[^\n]*\n([^\n]*)", subsections[command], re.M))
            # Every option a line starts with, up to the two blanks before its
            # description: "  -f FILE, --geo GEO  as for distance" names two.
            names = re.findall(r"^  (-\S.*?)(?:  |$)", keru_help(command), re.M)
            for option in [o for n in names for o in re.findall(r"(?<!\S)-[-\w]+", n)]:
                self.assertRegex(tags, r"(^|\s)" + re.escape(option) + r"(\s|$)",
                                 "keru.1 does not describe " + command + " " + option)


if __name__ == "__main__":
    unittest.main()
