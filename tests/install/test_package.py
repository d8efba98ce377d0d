"""The Debian package: built by CPack as havrel_VERSION_ARCH.deb, section
utils, depending on the ncurses runtime the programs link, holding the
installed layout under /usr. Where the test runs as root it also installs
the package with apt-get, runs both programs, and removes it again.

The machine is shared: the install and removal are done under a lock that
every build tree's test takes, a package it did not install is never
touched, and a package left by a run that was killed half way is removed
by the next run (a marker file says it was ours)."""

import contextlib
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import common  # noqa: E402

LOCK = "/tmp/havrel-package-test.lock"
MARKER = "/var/tmp/havrel-package-test.installed"
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]


def output(*argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, check=True, **kw).stdout


def installed():
    """True while dpkg knows havrel in any state but purged."""
    status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", "havrel"], capture_output=True, text=True)
    return status.returncode == 0 and not status.stdout.endswith(" not-installed")


# A signal that comes while apt-get or dpkg runs waits until it has finished:
# a package manager killed half way leaves dpkg needing repair.
in_package_manager = False
signal_waiting = None


def interrupt(number, frame):
    global signal_waiting
    if in_package_manager:
        signal_waiting = number
    else:
        raise KeyboardInterrupt(f"signal {number}")


@contextlib.contextmanager
def signals_raise():
    """SIGINT, SIGTERM and SIGHUP (Ctrl+C, ctest's timeout, a closed
    terminal) unwind the test, so that its clean-up runs."""
    previous = {s: signal.signal(s, interrupt) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    try:
        yield
    finally:
        for s, handler in previous.items():
            signal.signal(s, handler)


def package_manager(*argv, env):
    """Runs apt-get or dpkg to its end in a session of its own, out of reach
    of the terminal's Ctrl+C; a signal meanwhile is acted on afterwards."""
    global in_package_manager, signal_waiting
    in_package_manager = True
    try:
        return subprocess.run(argv, env=env, capture_output=True, text=True, start_new_session=True)
    finally:
        in_package_manager = False
        if signal_waiting is not None:
            number, signal_waiting = signal_waiting, None
            raise KeyboardInterrupt(f"signal {number}")


def purge(env):
    """Removes havrel whatever state an earlier run left it in."""
    if package_manager(*APT, "purge", "havrel", env=env).returncode != 0:
        package_manager("dpkg", "--configure", "-a", env=env)  # what apt-get asks for after a kill
        package_manager(*APT, "purge", "havrel", env=env)
    if installed():
        package_manager("dpkg", "--purge", "havrel", env=env)


class Package(common.Scratch):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="havrel-package-")
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        # Under a umask that closes directories to others, as a packager's
        # may: the package must still be readable by every user.
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(common.BUILD_DIR, "CPackConfig.cmake"),
                        "-B", cls.out], env=env, check=True, capture_output=True, preexec_fn=lambda: os.umask(0o027))
        version = output(common.KERU, "--version").split()[1]
        arch = output("dpkg", "--print-architecture").strip()
        cls.deb = os.path.join(cls.out, f"havrel_{version}_{arch}.deb")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, True)

    def test_name_fields_and_contents(self):
        self.assertTrue(os.path.isfile(self.deb), os.listdir(self.out))
        self.assertEqual(output("dpkg-deb", "-f", self.deb, "Package", "Section").split(),
                         ["Package:", "havrel", "Section:", "utils"])
        # The package that holds the ncurses library havrel is linked with.
        ncurses = re.search(r"=> (\S*libncursesw?\.so\S*)", output("ldd", os.path.join(common.BUILD_DIR, "havrel")))
        self.assertIsNotNone(ncurses)
        owners = [subprocess.run(["dpkg", "-S", path], capture_output=True, text=True).stdout
                  for path in (ncurses.group(1), os.path.realpath(ncurses.group(1)))]
        owner = next(o for o in owners + ["(no package):"] if o).split(":")[0]
        depends = output("dpkg-deb", "-f", self.deb, "Depends")
        self.assertIn(owner, [d.split()[0] for d in depends.split(", ")], depends)

        listing = output("dpkg-deb", "-c", self.deb)
        files = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
        self.assertEqual(files, ["./usr/" + f for f in common.LAYOUT])
        self.assertIn("-rwxr-xr-x root/root", [l[:20] for l in listing.splitlines() if l.endswith("/bin/keru")])

    def test_directories_open_to_every_user(self):
        listing = output("dpkg-deb", "-c", self.deb).splitlines()
        directories = [line.split()[-1] for line in listing if line.startswith("d")]
        self.assertIn("./usr/share/havrel/", directories)
        for line in listing:
            if line.startswith("d"):
                self.assertEqual(line[:10], "drwxr-xr-x", line)

    def test_install_run_and_remove(self):
        if os.geteuid() != 0 or not shutil.which("apt-get"):
            self.skipTest("installing the package needs root and apt-get")
        env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
        env.pop("DESTDIR", None)
        with open(LOCK, "w") as lock, signals_raise():
            fcntl.flock(lock, fcntl.LOCK_EX)
            if os.path.exists(MARKER):  # left by a run that was killed
                purge(env)
                self.assertFalse(installed(), "cannot remove the havrel package an earlier run left")
                os.remove(MARKER)
            if installed():
                self.skipTest("a havrel package is installed on this machine already; it is left alone")
            with open(MARKER, "w"):
                pass
            try:
                result = package_manager(*APT, "install", "--no-install-recommends", self.deb, env=env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertTrue(installed())
                self.assert_finds_data("/usr/bin", "installed package")
                version = self.run_program(["/usr/bin/havrel", "--version"])
                if version.returncode == 0:
                    self.assertTrue(version.stdout.startswith(b"havrel "), version.stdout)
                listed = output("dpkg", "-L", "havrel").split()
                for path in common.LAYOUT:
                    self.assertIn("/usr/" + path, listed)
            finally:
                purge(env)
                if not installed():
                    os.remove(MARKER)
            left = subprocess.run(["dpkg", "-L", "havrel"], capture_output=True, text=True)
            self.assertEqual(left.stdout, "")
            for path in common.LAYOUT:
                self.assertFalse(os.path.lexists("/usr/" + path), path)


if __name__ == "__main__":
    unittest.main()
