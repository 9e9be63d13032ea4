"""Soak: long use of the main window in one process (bench/soak): 1,000
messages typed and saved, all deleted every 100, ten pastes of a 1 MiB
clipboard; what it holds at the end beside what it held after 50 saves."""

import os

from ..common.data import CLIPBOARD_LINE, default_data, fresh_folder, repeated, write_bytes
from ..common.figures import fmt, records, verdict
from ..common.processes import read_text, run_limited
from ..common.section import XCLIP, Rows, Section
from ..common.settings import say
from ..common.table import Table, failure_note

SOAK_MESSAGES = 1000
SOAK_CHARACTERS = 150
SOAK_EVERY = 100
SOAK_PASTES = 10
SOAK_CLIPBOARD = 1 << 20


class Soak(Section):
    name = "soak"
    title = "Soak"
    needs = ("soak",)
    commands = (XCLIP,)

    def measure(self):
        self.rows = Rows(self.work)
        self.folder = os.path.join(self.work, "run")
        self.clipboard = os.path.join(self.work, "clip.txt")
        write_bytes(self.clipboard, repeated(CLIPBOARD_LINE, SOAK_CLIPBOARD))
        for r in range(self.settings.soak_runs):
            say(f"soak: run {r + 1} of {self.settings.soak_runs}")
            self.once()

    def once(self):
        fresh_folder(self.folder)
        default_data(self.folder, b"160")
        cmd = [self.programs.soak, "-n", str(SOAK_MESSAGES), "-c", str(SOAK_CHARACTERS), "-d", str(SOAK_EVERY),
               "-p", str(SOAK_PASTES), "-f", self.clipboard]
        out = os.path.join(self.work, "out")
        ok = run_limited(cmd, cwd=self.folder, limit=1800, out=out, err=self.rows.err("soak"))
        got = records(read_text(out), "saves")
        if not ok or not got:
            self.rows.fail("soak")
            return
        self.rows.add("soak", got[0])

    def report(self):
        res = self.rows
        runs = self.settings.soak_runs
        table = Table(f"Soak: {SOAK_MESSAGES:,} messages of {SOAK_CHARACTERS} characters typed and saved, all deleted "
                      f"every {SOAK_EVERY},",
                      f"{SOAK_PASTES} pastes of a 1 MiB clipboard served by xclip; {runs} run(s); medians",
                      "target: RSS at the end within 2 MB of RSS after the first 50 saves")
        table.head("%-42s %10s %10s %10s %10s  %-8s %s\n", "", "RSS@50 MiB", "end MiB", "grown MiB", "peak MiB",
                   "target", "minutes")
        grown = res.median("soak", "grown_kb")
        table.row("pocitko", fmt("%.1f", res.median("soak", "rss50_kb"), 1024),
                  fmt("%.1f", res.median("soak", "rss_kb"), 1024), fmt("%+.2f", grown, 1024),
                  fmt("%.1f", res.median("soak", "hwm_kb"), 1024),
                  verdict(None if grown is None else abs(grown) * 1024, 2e6) or "-",
                  fmt("%.1f", res.median("soak", "ms"), 60000))
        failures = []
        if res.failed["soak"]:
            failures.append(failure_note("pocitko", res.failed["soak"], runs, res.err("soak")))
        table.footer(*failures)
        table.footer("bench/soak runs the main window in one process, in a folder with the limit file 160: each",
                     "message typed key by key (events processed after each key), saved with Button5; every",
                     f"{SOAK_EVERY} messages Ctrl+V of the clipboard (xclip started to serve it, as each save",
                     "takes the clipboard) into the field (cut to the limit), \"Vymaž\" (Button2), and \"Všetky\"",
                     "(Button6) answered \"Áno\". RSS@50: VmRSS 500 ms after the 50th save; end: VmRSS 500 ms",
                     "after the last step; peak: VmHWM of the whole run (MB: a million bytes, MiB shown).")
