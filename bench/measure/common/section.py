"""What every section is: its rows, each row's runs taken in turns, and the
run of the section from its checks to its table."""

import collections
import glob
import os
import shutil
import sys

from .figures import median, number
from .settings import NotMeasured, say
from .table import not_measured


class Rows:
    """A section's rows: a record of figures per run that succeeded, the
    runs that failed, and the file each row's errors go to."""

    def __init__(self, folder):
        self.folder = folder
        self.results = collections.defaultdict(list)
        self.failed = collections.Counter()

    def err(self, row):
        return os.path.join(self.folder, f"{row}.err")

    def add(self, row, record):
        self.results[row].append(record)

    def fail(self, row):
        self.failed[row] += 1

    def clear(self):
        self.results.clear()
        self.failed.clear()
        for path in glob.glob(os.path.join(self.folder, "*.err")):
            os.unlink(path)

    def column(self, row, key):
        return [number(r.get(key)) for r in self.results[row]]

    def median(self, row, key):
        return median(self.column(row, key))


def interleaved(rows, rounds, what, measure):
    """Runs measure(row) rounds times for every row, the starting row turning
    each round."""
    for r in range(rounds):
        say(f"{what}: round {r + 1} of {rounds}")
        for i in range(len(rows)):
            measure(rows[(r + i) % len(rows)])


# A command a section starts, with the Debian package that has it.
XCLIP = ("xclip", "xclip")
VALGRIND = ("valgrind", "valgrind")


class Section:
    """name: as BENCH_SECTIONS names it; title: the words before "not
    measured" when it cannot measure; needs: the benchmark programs it runs
    beyond startwatch and barewindow (their names in Programs, "paste"), and
    commands: the other commands it starts (XCLIP); both are checked before
    it measures."""

    name = ""
    title = ""
    needs = ()
    commands = ()

    def __init__(self, bench):
        self.bench = bench
        self.settings = bench.settings
        self.programs = bench.programs
        self.work = os.path.join(bench.work, self.name)
        os.makedirs(self.work, exist_ok=True)

    def missing(self):
        """Why the section cannot measure, or ""."""
        for name in self.needs:
            if not getattr(self.programs, name):
                return f"the benchmark program bench_{name} did not build"
        for command, package in self.commands:
            if not shutil.which(command):
                return f"{command} is not installed (Debian: {package})"
        return ""

    def run(self):
        why = self.missing()
        if why:
            not_measured(self.title, why)
            return
        try:
            self.measure()
        except NotMeasured as e:
            not_measured(self.title, e)
        else:
            self.report()
        sys.stdout.flush()

    def measure(self):
        raise NotImplementedError

    def report(self):
        raise NotImplementedError
