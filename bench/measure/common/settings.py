"""The run's settings, from the environment (listed in bench/run)."""

import os
import sys


def say(*words):
    """Progress, on standard error (the tables go to standard output)."""
    print(*words, file=sys.stderr, flush=True)


class Fatal(Exception):
    """Ends the run with a message: nothing can be measured."""


class NotMeasured(Exception):
    """Ends a section with a message in place of its table."""


def positive_setting(name, default):
    text = os.environ.get(name, str(default))
    if not text.isdigit() or int(text) < 1 or text.startswith("0"):
        raise Fatal(f'{name} must be a positive number, not "{text}"')
    return int(text)


class Settings:
    """root: the project's folder; sections: the names of every section, in
    their order, which BENCH_SECTIONS picks from."""

    def __init__(self, root, sections):
        self.root = root
        self.runs = positive_setting("BENCH_RUNS", 15)
        self.idle_runs = positive_setting("BENCH_IDLE_RUNS", 5)
        self.idle_seconds = positive_setting("BENCH_IDLE_SECONDS", 10)
        self.clock_seconds = positive_setting("BENCH_CLOCK_SECONDS", 20)
        self.paste_runs = positive_setting("BENCH_PASTE_RUNS", 5)
        self.soak_runs = positive_setting("BENCH_SOAK_RUNS", 1)
        self.build_dir = os.path.realpath(os.environ.get("BENCH_BUILD_DIR") or os.path.join(root, "build"))
        self.pocitko = os.environ.get("POCITKO") or None
        self.sections = (os.environ.get("BENCH_SECTIONS") or " ".join(sections)).split()
        for name in self.sections:
            if name not in sections:
                raise Fatal(f'no section "{name}" (sections: {" ".join(sections)})')
