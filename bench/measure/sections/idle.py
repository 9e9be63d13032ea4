"""Idle: what the running program costs with nothing typed, its window shown
and focused (the field's cursor blinking as the desktop sets it); floor: the
same program with its clock stopped. The clock's share is the difference."""

import collections
import os
import statistics

from ..common.figures import all_ok, fmt, fmt_ratio, number, ratio, records, verdict
from ..common.processes import read_text, run_limited
from ..common.section import Rows, Section
from ..common.settings import say
from ..common.table import Table, failure_note

class Idle(Section):
    name = "idle"
    title = "Idle"
    needs = ("mainwindow",)
    ROWS = {
        "stopped": "clock stopped (floor)",
        "bench": "clock running (bench build)",
        "program": "pocitko",
        "anchor": "clock stopped + 1 ms QTimer",
    }

    def command(self, row):
        mainwindow = self.programs.mainwindow
        return {
            "stopped": [mainwindow, "--clock-stopped"],
            "bench": [mainwindow],
            "program": [self.programs.pocitko],
            "anchor": [mainwindow, "--clock-stopped", "--timer-ms", "1"],
        }[row]

    def measure(self):
        self.folder = os.path.join(self.work, "run")
        os.makedirs(self.folder, exist_ok=True)
        self.rows = Rows(self.work)
        self.threads = collections.defaultdict(list)
        rows = ["stopped", "bench", "program", "anchor"] if self.programs.pocitko else ["stopped", "bench", "anchor"]
        # The first start creates the Data folder with its defaults, which
        # every measured run then finds; not counted.
        say("idle: warm-up")
        run_limited([self.programs.startwatch, "-t", "10", "-s", "300", "-C", self.folder, "--", self.programs.mainwindow],
                    limit=30, err=os.path.join(self.work, "warmup.err"))
        rounds = self.settings.idle_runs
        for r in range(rounds):
            for i in range(len(rows)):
                row = rows[(r + i) % len(rows)]
                say(f"idle: round {r + 1} of {rounds}: {self.ROWS[row]}")
                self.once(row)

    def once(self, row):
        seconds = self.settings.idle_seconds
        out = os.path.join(self.work, "out")
        cmd = [self.programs.startwatch, "-t", "10", "-s", "1000", "-i", str(seconds), "-C", self.folder, "--",
               *self.command(row)]
        ok = run_limited(cmd, limit=seconds + 30, out=out, err=self.rows.err(row))
        got = [r for r in records(read_text(out)) if "idle_s" in r]
        if not ok or not got:
            self.rows.fail(row)
            return
        for r in got:
            s = float(r["idle_s"])
            # Rounded as printed, before the median.
            self.rows.add(row, {"wake": round(float(r["vcsw"]) / s, 3),
                                "cpu": round(float(r["cpu_ms"]) / (10 * s), 4),
                                "stat": round(float(r["stat_ms"]) / (10 * s), 4),
                                "focus": int(r["focus"])})
            self.threads[row].append(r.get("by_thread", ""))

    def report(self):
        res = self.rows
        floor_w = res.median("stopped", "wake")
        floor_c = res.median("stopped", "cpu")
        seconds = self.settings.idle_seconds
        table = Table(f"Idle: {seconds} s with nothing typed, the main window shown and focused",
                      f"{self.settings.idle_runs} runs per row, interleaved; medians; floor: the program with its clock stopped",
                      self.programs.note,
                      "target: the clock adds at most 2 wake-ups/s and 0.05% of one core")
        table.head("%-30s %8s %9s %8s %8s %9s %6s %6s  %-24s %s\n",
                   "", "wake/s", "CPU %", "(stat)", "+wake/s", "+CPU %", "wake x", "CPU x", "target", "focused")
        failures = []
        for row, label in self.ROWS.items():
            if row == "program" and not self.programs.pocitko:
                table.note_row(label, "pocitko not built")
                continue
            w = res.median(row, "wake")
            c = res.median(row, "cpu")
            dw = None if w is None or floor_w is None else float("%+.2f" % (w - floor_w))
            dc = None if c is None or floor_c is None else float("%+.4f" % (c - floor_c))
            target = ""
            if row in ("bench", "program"):
                target = f"<= +2 /s, <= +0.05% {all_ok(verdict(dw, 2), verdict(dc, 0.05))}"
            focused = sum(1 for r in res.results[row] if r["focus"] == 1)
            table.row(label, fmt("%.2f", w), fmt("%.4f", c), f"({fmt('%.3f', res.median(row, 'stat'))})",
                      "" if row == "stopped" else fmt("%+.2f", dw), "" if row == "stopped" else fmt("%+.4f", dc),
                      fmt_ratio(ratio(w, floor_w)), fmt_ratio(ratio(c, floor_c)), target,
                      f"{focused}/{len(res.results[row])}")
            if res.failed[row]:
                failures.append(failure_note(label, res.failed[row], self.settings.idle_runs, res.err(row)))
        table.footer(*failures)
        tick_ms = 1000 // os.sysconf("SC_CLK_TCK")
        table.footer("wake/s: voluntary context switches over all threads (/proc/PID/task/*/status), a second;",
                     "CPU %: of one core, from the process's CPU clock (ns); (stat): utime+stime from",
                     f"/proc/PID/stat, in whole clock ticks of {tick_ms} ms, so coarse over {seconds} s;",
                     "focused: runs in which the X input focus was on the window at the start and the end.",
                     "Wake-ups by thread, median run:")
        for row, label in self.ROWS.items():
            if self.threads[row]:
                print("    %-28s %s" % (label + ":", self.thread_medians(self.threads[row])))

    @staticmethod
    def thread_medians(lists):
        """The median count of each thread name over the runs, as "name n, ..."."""
        counts = {}
        for text in lists:
            for item in filter(None, text.split(",")):
                name, _, n = item.partition(":")
                counts.setdefault(name, []).append(number(n) or 0)
        return ", ".join("%s %g" % (name, statistics.median(v)) for name, v in counts.items())
