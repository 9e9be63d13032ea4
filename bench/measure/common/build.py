"""Building: the project's own build, the targets of "benchmarks" (the
program left out when POCITKO names another)."""

import os
import shutil
import subprocess

from .processes import read_text
from .settings import Fatal, say


class Programs:
    """The built programs, None for one that did not build."""

    BENCH = ("barewindow", "startwatch", "mainwindow", "clocklag", "keys", "save", "paste", "soak")

    def __init__(self, settings, work):
        self.settings = settings
        self.log = os.path.join(work, "build.log")
        self.note = ""
        self.pocitko = None
        for name in self.BENCH:
            setattr(self, name, None)

    def cmake(self, *args):
        with open(self.log, "ab") as log:
            return subprocess.call(["cmake", *args], stdin=subprocess.DEVNULL, stdout=log, stderr=log) == 0

    def configure(self):
        build = self.settings.build_dir
        if os.path.exists(os.path.join(build, "build.ninja")) or os.path.exists(os.path.join(build, "Makefile")):
            return True  # the build configures itself again when it must
        args = ["-S", self.settings.root, "-B", build]
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            if shutil.which("ninja"):
                args += ["-G", "Ninja"]
            args.append("-DCMAKE_BUILD_TYPE=Release")
        return self.cmake(*args)

    def build_type(self):
        for line in read_text(os.path.join(self.settings.build_dir, "CMakeCache.txt")).splitlines():
            if line.startswith("CMAKE_BUILD_TYPE:"):
                return line.partition("=")[2]
        return ""

    def errors(self):
        lines = read_text(self.log).splitlines()
        picked = []
        for i, line in enumerate(lines):
            if "error" in line or "Error" in line or "FAILED" in line:
                picked.extend(lines[i:i + 4])
        return "\n".join(picked[-20:])

    def log_tail(self):
        return "\n".join(read_text(self.log).splitlines()[-30:])

    def build(self):
        open(self.log, "wb").close()
        build = self.settings.build_dir
        if not self.configure():
            raise Fatal(f"the project does not configure in {build}:\n" + self.log_tail())
        targets = ["bench_" + name for name in self.BENCH]
        if not self.settings.pocitko:
            targets.append("pocitko")
        if not self.cmake("--build", build, "--target", *targets):
            # One that does not build leaves the others: each on its own, to
            # know which.
            targets = [t for t in targets if self.cmake("--build", build, "--target", t)]
        built = set(targets)
        for name in self.BENCH:
            path = os.path.join(build, "bench", name)
            if "bench_" + name in built and os.access(path, os.X_OK):
                setattr(self, name, path)
        if not self.barewindow or not self.startwatch:
            raise Fatal("the benchmark programs did not build:\n" + self.log_tail()
                        + "\n(startwatch needs libxcb1-dev and libxcb-damage0-dev)")
        missing = [f"bench_{n}" for n in self.BENCH[2:] if not getattr(self, n)]
        if missing:
            say(f"bench: not built: {' '.join(missing)}:\n{self.errors()}")
        self.find_program(built)

    def find_program(self, built):
        """The program measured: the one POCITKO names, or the one built."""
        build = self.settings.build_dir
        given = self.settings.pocitko
        if given:
            if os.path.isfile(given) and os.access(given, os.X_OK):
                self.pocitko = os.path.realpath(given)
                self.note = f"program: {self.pocitko} (given in POCITKO)"
            else:
                self.note = f"pocitko not built: {given} (given in POCITKO) is not an executable"
        elif "pocitko" in built and os.access(os.path.join(build, "pocitko"), os.X_OK):
            self.pocitko = os.path.join(build, "pocitko")
            self.note = f"program: {self.pocitko}"
        else:
            self.note = "pocitko not built: the build failed (messages on standard error)"
        if not self.pocitko:
            say(f"bench: pocitko not built:\n{self.errors()}")
        build_type = self.build_type()
        if self.pocitko and not given and build_type != "Release":
            self.note += f"; build type {build_type or 'unset'}, not Release: figures are not representative"
