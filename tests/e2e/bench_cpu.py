"""Benchmark, not a test: the CPU havrel uses while it waits, in tmux.

The form polls in loops that never block (the main loop, the help window,
the waits for a held button's release); the console lets each of them
sleep on the terminal's input instead. This prints the share of one core
used, and the wake-ups a second, over a few seconds in each of those states.

    HAVREL_BIN=build/havrel python3 tests/e2e/bench_cpu.py [seconds]
"""

import os
import sys
import time
import unittest

import harness


def cpu_and_wakeups(pid):
    """CPU time in seconds (the scheduler's nanoseconds, not clock ticks)
    and the voluntary context switches so far: each is one wake-up."""
    with open("/proc/%d/schedstat" % pid) as f:
        cpu = int(f.read().split()[0]) / 1e9
    with open("/proc/%d/status" % pid) as f:
        wakeups = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
    return cpu, wakeups


def measure(t, pid, seconds):
    (cpu, wakeups), start = cpu_and_wakeups(pid), time.monotonic()
    time.sleep(seconds)
    (cpu_end, wakeups_end), elapsed = cpu_and_wakeups(pid), time.monotonic() - start
    return 100.0 * (cpu_end - cpu) / elapsed, (wakeups_end - wakeups) / elapsed


class Bench(unittest.TestCase):
    seconds = 3.0

    def test_waiting_states(self):
        t = harness.havrel(self)
        t.wait_cursor(37, 12)
        pid = t.program_pid()
        t.wait_for(lambda: t.display("#{mouse_any_flag}") == "1", "mouse reporting")
        results = [("idle form", measure(t, pid, self.seconds))]

        t.type("00501")
        t.wait_text(14, "HOLTSVILLE", column=37)
        t.press(46, 18)  # Next held: the release wait
        t.wait_text(14, "NEW YORK", column=37)
        results.append(("left button held on Next", measure(t, pid, self.seconds)))
        t.release(46, 18)

        t.press(70, 24, "middle")  # the wait for the middle button's release
        t.wait_text(14, " " * 18, column=37)
        results.append(("middle button held", measure(t, pid, self.seconds)))
        t.release(70, 24, "middle")

        t.keys("F1")
        t.wait_text(5, "Havrel Help", column=35)
        results.append(("help window open", measure(t, pid, self.seconds)))
        t.keys("Escape")

        for name, (percent, wakeups) in results:
            print("%-28s %7.3f %% of a core %7.1f wake-ups/s" % (name, percent, wakeups))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        Bench.seconds = float(sys.argv.pop(1))
    harness.main()
