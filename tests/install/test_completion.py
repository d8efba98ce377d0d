"""keru's bash completion, run in bash as the shell would: commands, each
command's options, file names after -f, -o and --geo and as diff's operands, and for city the states of
the data file keru would use, or of the one named with -f."""

import os
import shlex
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import common  # noqa: E402

SCRIPT = os.path.join(common.SOURCE_DIR, "tools", "keru", "completion.bash")

CSV = "zip,city,state\n10001,New York,NY\n30301,Atlanta,GA\n90210,Beverly Hills,CA\n"


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="havrel-completion-")
        with open(os.path.join(cls.dir, "small.csv"), "w") as f:
            f.write(CSV)
        cls.small = os.path.join(cls.dir, "small.dat")
        subprocess.run([common.KERU, "build", os.path.join(cls.dir, "small.csv"), "-o", cls.small], check=True)
        # A copy whose second city (GA) has an escape sequence for a state.
        with open(cls.small, "rb") as f:
            data = bytearray(f.read())
        data[9 * 4 + 23 * 2:9 * 4 + 23 * 2 + 2] = b"\x1b["
        cls.hostile = os.path.join(cls.dir, "hostile.dat")
        with open(cls.hostile, "wb") as f:
            f.write(data)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.dir])

    def complete(self, line, cwd=None):
        """COMPREPLY for the last word of line (a trailing blank: an empty word)."""
        return self.complete_words(shlex.split(line) + ([""] if line.endswith(" ") else []), cwd)

    def complete_words(self, words, cwd=None):
        """COMPREPLY for the last of words, each as bash holds it in
        COMP_WORDS: with the quotes and backslashes it was typed with."""
        line = " ".join(words)
        script = (f"source {shlex.quote(SCRIPT)}\n"
                  f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\n"
                  f"COMP_CWORD={len(words) - 1}\n"
                  "_keru\n"
                  "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
        env = {"PATH": os.path.dirname(common.KERU) + ":/usr/bin:/bin", "HOME": self.dir,
               "XDG_DATA_HOME": self.dir, "XDG_DATA_DIRS": self.dir}
        result = subprocess.run(["bash", "--norc", "-c", script], capture_output=True, text=True, env=env,
                                cwd=cwd or self.dir, timeout=30)
        self.assertEqual(result.stderr, "", line)
        return [w for w in result.stdout.split("\n") if w]

    def test_commands_and_options(self):
        cases = [
            ("keru ", ["build", "check", "diff", "distance", "dump", "near", "nearest", "zip", "city", "--help", "--version"]),
            ("keru d", ["diff", "distance", "dump"]),
            ("keru c", ["check", "city"]),
            ("keru zip -", ["-f", "--long", "--prefix", "--json", "--header", "--keep-misses", "--help"]),
            ("keru zip --k", ["--keep-misses"]),
            ("keru city -", ["-f", "--all", "--json", "--header", "--keep-misses", "--help"]),
            ("keru build in.csv -", ["-o", "--report", "--geo", "--help"]),
            # Two options on one line of --help ("-f FILE, --geo GEO  as for distance").
            ("keru near -", ["-f", "--geo", "--km", "--limit", "--json", "--help"]),
            ("keru nearest -", ["-f", "--geo", "--km", "--json", "--help"]),
            ("keru distance -", ["-f", "--geo", "--km", "--json", "--help"]),
            ("keru zip 90210 ", []),
        ]
        for line, expected in cases:
            self.assertEqual(sorted(self.complete(line)), sorted(expected), line)

    def test_keru_named_by_a_path_as_typed(self):
        # keru run as ~/bin/keru: its commands and states all the same.
        os.makedirs(os.path.join(self.dir, "bin"), exist_ok=True)
        link = os.path.join(self.dir, "bin", "keru")
        if not os.path.lexists(link):
            os.symlink(common.KERU, link)
        self.assertEqual(sorted(self.complete_words(["~/bin/keru", "ne"])), ["near", "nearest"])
        self.assertEqual(self.complete_words(["~/bin/keru", "city", "-f", self.small, ""]), ["CA", "GA", "NY"])

    def test_file_names(self):
        for line in ("keru check sm", "keru zip -f sm", "keru build small.csv -o sm", "keru diff sm",
                     "keru diff small.csv sm", "keru build small.csv --geo sm", "keru near --geo sm",
                     "keru nearest -f sm", "keru distance --km --geo sm"):
            self.assertEqual(sorted(self.complete(line)), ["small.csv", "small.dat"], line)

    def test_file_names_with_blanks_and_wildcards(self):
        # Each name one reply as it is: not split at its blank, and a name
        # with * not matched against the directory a second time.
        odd = os.path.join(self.dir, "odd")
        os.mkdir(odd)
        for name in ("my zips.csv", "*.csv", "plain.csv"):
            open(os.path.join(odd, name), "w").close()
        os.mkdir(os.path.join(odd, "sub dir"))
        cases = [
            ("keru check my", ["my zips.csv"]),
            ("keru build plain.csv -o my", ["my zips.csv"]),
            ("keru diff plain.csv su", ["sub dir"]),
            ("keru check ", ["*.csv", "my zips.csv", "plain.csv", "sub dir"]),
        ]
        for line, expected in cases:
            self.assertEqual(sorted(self.complete(line, cwd=odd)), expected, line)

    def test_states_of_the_data_file(self):
        bundled = self.complete("keru city ", cwd=os.path.dirname(common.BUNDLED_DAT))
        self.assertIn("NY", bundled)
        self.assertEqual(len(bundled), len(set(bundled)))
        self.assertEqual(self.complete("keru city n", cwd=os.path.dirname(common.BUNDLED_DAT))[:2], ["NC", "ND"])
        self.assertEqual(self.complete(f"keru city -f {self.small} "), ["CA", "GA", "NY"])
        self.assertEqual(self.complete(f"keru city --all -f {self.small} g"), ["GA"])
        self.assertEqual(self.complete(f"keru city -f {self.small} NY "), [])  # the prefix: nothing offered
        self.assertEqual(self.complete(f"keru city -f {self.hostile} "), ["CA", "NY"])
        self.assertEqual(self.complete("keru city -f /nonexistent "), [])
        # -f FILE as it was typed, in the quoting a file name needs or with
        # ~/ for the home directory: the states of that file.
        spaced = os.path.join(self.dir, "a dir")
        os.makedirs(spaced, exist_ok=True)
        subprocess.run(["cp", self.small, os.path.join(spaced, "it's.dat")], check=True)
        for typed in ['"' + spaced + "/it's.dat\"", "'" + spaced + "/it'\\''s.dat'", spaced.replace(" ", "\\ ") + "/it\\'s.dat",
                      "~/small.dat", '~/"a dir"/it\\\'s.dat']:
            self.assertEqual(self.complete_words(["keru", "city", "-f", typed, ""]), ["CA", "GA", "NY"], typed)


if __name__ == "__main__":
    unittest.main()
