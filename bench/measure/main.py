"""The run: the settings read, the programs built, one Xvfb started, each
section run in turn, and everything it started stopped at the end."""

import shutil
import signal
import tempfile

from .common.build import Programs
from .common.settings import Fatal, Settings, say
from .common.xsession import Xvfb, set_environment
from .sections import SECTIONS


class Bench:
    def __init__(self, settings, work):
        self.settings = settings
        self.work = work
        self.programs = Programs(settings, work)
        self.xvfb = Xvfb(work)

    def run(self):
        self.programs.build()
        self.xvfb.start()
        set_environment(self.xvfb.display, self.work)
        for name in self.settings.sections:
            SECTIONS[name](self).run()


def leave(signum, frame):
    raise SystemExit(128 + signum)


def main(root):
    """root: the project's folder. The exit status: 0, or 1 when nothing
    could be measured."""
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, leave)
    try:
        settings = Settings(root, list(SECTIONS))
    except Fatal as e:
        say(f"bench: {e}")
        return 1
    work = tempfile.mkdtemp(prefix="pocitko-bench.")
    bench = Bench(settings, work)
    try:
        bench.run()
    except Fatal as e:
        say(f"bench: {e}")
        return 1
    finally:
        bench.xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0
