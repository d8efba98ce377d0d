"""Installing: every file under the prefix (chosen at configure time or at
install time, DESTDIR honoured), and the installed programs finding their
data from any directory, after the tree is moved, and in the XDG data
directories a user can drop a newer file into."""

import fnmatch
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import common  # noqa: E402


def cmake_install(*args, destdir=None, umask=0o022):
    env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
    if destdir:
        env["DESTDIR"] = destdir
    subprocess.run(["cmake", "--install", common.BUILD_DIR, *args], env=env, check=True,
                   stdout=subprocess.DEVNULL, preexec_fn=lambda: os.umask(umask))


def copyright_paragraphs(text):
    """The paragraphs of a machine-readable copyright file, each a dict of
    its fields, a continued field's lines joined by newlines."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                fields[name] += "\n" + line.strip()
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def copyright_licences(text, installed_file):
    """The copyright holders and licence names that the file's machine-readable
    copyright gives an installed file: those of the last Files paragraph whose
    patterns match it, as the format has readers take them."""
    matching = [p for p in copyright_paragraphs(text)
                if "Files" in p and any(fnmatch.fnmatchcase(installed_file, pattern) for pattern in p["Files"].split())]
    if not matching:
        return None, set()
    last = matching[-1]
    return last.get("Copyright", ""), set(last["License"].splitlines()[0].replace(" or ", " and ").split(" and "))


class Install(common.Scratch):
    def assert_installed_documents(self, prefix):
        """The manual pages are the source's, compressed; the copyright file
        carries the data's attribution and both licences."""
        for page in ("havrel.1", "keru.1"):
            with gzip.open(os.path.join(prefix, "share/man/man1", page + ".gz")) as f, \
                    open(os.path.join(common.SOURCE_DIR, "doc", page), "rb") as source:
                self.assertEqual(f.read(), source.read(), page)
        with open(os.path.join(prefix, "share/doc/havrel/copyright"), encoding="utf-8") as f:
            copyright = f.read()
        for text in ("(c) GeoNames", "License: CC-BY-4.0", "License: BSD-3-clause", "Dav Glass",
                     "https://creativecommons.org/licenses/by/4.0/"):
            self.assertIn(text, copyright)

    def test_copyright_gives_the_data_both_licences(self):
        """A reader of the copyright file takes, for each file, the last Files
        paragraph that names it: the data files hold GeoNames' data and Dav
        Glass's lists, so that paragraph must give both holders and both
        licences, and each licence its own text."""
        with open(os.path.join(common.SOURCE_DIR, "doc", "copyright"), encoding="utf-8") as f:
            text = f.read()
        texts = {p["License"].splitlines()[0] for p in copyright_paragraphs(text)
                 if "Files" not in p and "License" in p and "\n" in p["License"]}
        for installed_file in ("share/havrel/keru.dat", "share/havrel/keru.geo"):
            holders, licences = copyright_licences(text, installed_file)
            self.assertEqual(licences, {"CC-BY-4.0", "BSD-3-clause"}, installed_file)
            self.assertIn("GeoNames", holders, installed_file)
            self.assertIn("Dav Glass", holders, installed_file)
            self.assertLessEqual(licences, texts, installed_file)

    def test_readme_uninstall_removes_every_installed_file(self):
        """The README's commands that undo make install, pasted with DIR
        the prefix, leave no file of the layout and no directory of ours."""
        with open(os.path.join(common.SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        found = re.search(r"^    (cd DIR && rm -f .*?)\n\n", readme, re.M | re.S)
        self.assertIsNotNone(found, "no uninstall commands in README.md")
        prefix = os.path.join(self.scratch, "prefix")
        cmake_install("--prefix", prefix)
        self.assertEqual(common.files_under(prefix), common.LAYOUT)
        commands = re.sub(r"\\\n\s*", "", found.group(1)).replace("DIR", shlex.quote(prefix), 1)
        result = subprocess.run(["bash", "-c", commands], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(common.files_under(prefix), [])
        for directory in ("share/havrel", "share/doc/havrel"):
            self.assertFalse(os.path.exists(os.path.join(prefix, directory)), directory)

    def test_destdir_with_the_configured_prefix(self):
        stage = self.make_dir("stage")
        cmake_install(destdir=stage)
        prefix = os.environ["HAVREL_CONFIGURED_PREFIX"].lstrip("/")
        self.assertEqual(common.files_under(stage), [os.path.join(prefix, f) for f in common.LAYOUT])
        self.assert_finds_data(os.path.join(stage, prefix, "bin"), "staged under DESTDIR")

    def test_data_directories_open_to_every_user_under_a_closed_umask(self):
        """sudo make install under root's umask 027: keru.dat and the
        copyright stay readable by everyone, as their own modes say."""
        for where, destdir, prefix in (("prefix", None, os.path.join(self.scratch, "prefix")),
                                       ("DESTDIR", self.make_dir("stage"), "/opt/hv")):
            cmake_install("--prefix", prefix, destdir=destdir, umask=0o027)
            root = (destdir or "") + prefix
            for directory in ("share/havrel", "share/doc/havrel"):
                mode = os.stat(os.path.join(root, directory)).st_mode & 0o777
                self.assertEqual(oct(mode), oct(0o755), f"{where}: {directory}")

    def test_destdir_with_a_prefix_at_install_time(self):
        stage = self.make_dir("stage")
        cmake_install("--prefix", "/opt/hv", destdir=stage)
        self.assertEqual(common.files_under(stage), [os.path.join("opt/hv", f) for f in common.LAYOUT])

    def test_prefix_then_moved_then_data_from_the_user_directories(self):
        prefix = os.path.join(self.scratch, "prefix")
        cmake_install("--prefix", prefix)
        self.assertEqual(common.files_under(prefix), common.LAYOUT)
        self.assert_installed_documents(prefix)
        self.assert_finds_data(os.path.join(prefix, "bin"), "installed")
        # On PATH, called by name, and through a symbolic link elsewhere.
        found = self.run_program(["keru", "zip", "90210"], PATH=os.path.join(prefix, "bin") + ":/usr/bin:/bin")
        self.assertEqual(found.stdout, common.BEVERLY_HILLS)
        links = self.make_dir("links")
        for name in ("havrel", "keru"):
            os.symlink(os.path.join(prefix, "bin", name), os.path.join(links, name))
        self.assert_finds_data(links, "through symbolic links")

        moved = os.path.join(self.scratch, "somewhere", "else")
        os.makedirs(os.path.dirname(moved))
        os.rename(prefix, moved)
        self.assert_finds_data(os.path.join(moved, "bin"), "moved")

        # Without its own data file, the tree finds nothing (the environment
        # offers none) until one is put in a user's data directory.
        os.remove(os.path.join(moved, "share/havrel/keru.dat"))
        bin_dir = os.path.join(moved, "bin")
        self.assert_finds_no_data(bin_dir, "data file removed")
        for variable in ("XDG_DATA_HOME", "XDG_DATA_DIRS"):
            directory = self.make_dir(variable.lower(), "havrel")
            shutil.copy(common.BUNDLED_DAT, directory)
            result = self.run_program([os.path.join(bin_dir, "keru"), "zip", "90210"],
                                      **{variable: os.path.dirname(directory)})
            self.assertEqual(result.stdout, common.BEVERLY_HILLS, variable)
        local = self.make_dir("home", ".local", "share", "havrel")
        shutil.copy(common.BUNDLED_DAT, local)
        self.env["XDG_DATA_HOME"] = ""
        self.assert_finds_data(bin_dir, "in ~/.local/share/havrel")


if __name__ == "__main__":
    unittest.main()
