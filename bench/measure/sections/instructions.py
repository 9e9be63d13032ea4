"""Instructions: the start-up rows under callgrind, the instructions counted
from exec to the first paint; steadier than time on a shared machine."""

import os
import shutil

from ..common.data import fresh_folder, large_data
from ..common.figures import fmt, fmt_range, fmt_ratio, number, ratio, target_col
from ..common.processes import read_text, run_limited
from ..common.section import VALGRIND, Rows, Section, interleaved
from ..common.table import Table, failure_note
from .startup import Startup

INSTRUCTION_RUNS = 3


class Instructions(Section):
    name = "instructions"
    title = "Instructions to the first paint"
    commands = (VALGRIND,)
    ROWS = {
        "bare": ("bare window (floor)", None),
        "first": ("pocitko, first run, no Data", "1.30"),
        "defaults": ("pocitko, Data with defaults", "1.30"),
        "large": ("pocitko, 100,000 messages", None),
    }

    def measure(self):
        self.rows = Rows(self.work)
        # The rows' folders are prepared as the start-up section prepares
        # them, here in this section's own folder.
        startup = Startup(self.bench)
        startup.work = self.work
        self.startup = startup
        startup.large = os.path.join(self.work, "large.Data")
        if not os.path.isdir(startup.large):
            large_data(startup.large)
        startup.defaults = os.path.join(self.work, "defaults.Data")
        shutil.rmtree(startup.defaults, ignore_errors=True)
        first = os.path.join(self.work, "seed")
        fresh_folder(first)
        if self.programs.pocitko:
            run_limited([self.programs.startwatch, "-t", "10", "-s", "300", "-C", first, self.programs.pocitko],
                        limit=60)
        if os.path.isdir(os.path.join(first, "Data")):
            shutil.copytree(os.path.join(first, "Data"), startup.defaults, symlinks=True)
        rows = [row for row in self.ROWS if row == "bare" or self.programs.pocitko]
        interleaved(rows, INSTRUCTION_RUNS, "instructions", self.once)

    def once(self, row):
        folder = self.startup.prepare(row)
        program = self.programs.barewindow if row == "bare" else self.programs.pocitko
        out = os.path.join(self.work, "callgrind.out")
        if os.path.exists(out):
            os.unlink(out)
        cmd = [self.programs.startwatch, "-t", "120", "-s", "0", "-e", "30", "-C", folder, "valgrind", "--tool=callgrind",
               f"--callgrind-out-file={out}", program]
        ok = run_limited(cmd, limit=300, out=os.path.join(self.work, "out"), err=self.rows.err(row))
        total = None
        for line in read_text(out).splitlines():
            if line.startswith("summary:") or line.startswith("totals:"):
                total = number(line.split(":", 1)[1].strip())
                break
        if ok and total:
            self.rows.add(row, {"ir": str(total)})
        else:
            self.rows.fail(row)

    def report(self):
        res = self.rows
        table = Table("Instructions to the first paint (callgrind)",
                      f"Xvfb {os.environ['DISPLAY']}, no window manager, QT_QPA_PLATFORM=xcb; {INSTRUCTION_RUNS} runs "
                      "per row, interleaved; medians; ratios against the bare window")
        table.head("%-29s %12s %18s %7s %-12s %s\n", "", "instructions", "(min-max)", "x", "target", "failed")
        failures = []
        floor = res.median("bare", "ir")
        for row, (label, target) in self.ROWS.items():
            if row != "bare" and not self.programs.pocitko:
                table.note_row(label, "pocitko not built")
                continue
            m = res.median(row, "ir")
            x = ratio(m, floor)
            table.row(label, fmt("%.1fM", m, 1e6), f"({fmt_range('%.1f', [v / 1e6 for v in res.column(row, 'ir') if v])})",
                      fmt_ratio(x) if row != "bare" else "", target_col(x, target), res.failed[row])
            if res.failed[row]:
                failures.append(failure_note(label, res.failed[row], INSTRUCTION_RUNS, res.err(row)))
        table.footer(*failures)
        table.footer("valgrind --tool=callgrind under startwatch -s 0: instructions (Ir) of the whole process from",
                     "exec to the first drawing into the mapped window that is its whole picture, when the",
                     "process is ended (callgrind writes its figures at the end); the same Data as start-up.")
