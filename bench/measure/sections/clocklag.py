"""Clock: how late after the system clock's second changes the clock panel
shows the new time; floor: a bare Qt window whose precise single-shot timer
aims at 1 ms past each second and sets a label."""

import os

from ..common.figures import all_ok, fmt, fmt_ratio, median, number, ratio, records, verdict_under
from ..common.processes import last_line, read_text, run_limited
from ..common.section import Section
from ..common.settings import say
from ..common.table import Table

class Clock(Section):
    name = "clocklag"
    title = "Clock"
    needs = ("clocklag",)

    def measure(self):
        folder = os.path.join(self.work, "run")
        os.makedirs(folder, exist_ok=True)
        seconds = self.settings.clock_seconds
        self.ok = {}
        for name, options in (("bare", ["--bare"]), ("form", [])):
            say(f"clocklag: {name}, {seconds} s")
            self.ok[name] = run_limited([self.programs.clocklag, "-d", str(seconds), *options], cwd=folder,
                                        limit=seconds + 30, out=self.out(name), err=self.err(name))

    def out(self, name):
        return os.path.join(self.work, f"{name}.out")

    def err(self, name):
        return os.path.join(self.work, f"{name}.err")

    def lags(self, name):
        return [number(r["lag_ms"]) for r in records(read_text(self.out(name)), "lag_ms")]

    def report(self):
        floor_m = median(self.lags("bare"))
        table = Table("Clock: from the change of the system clock's second to the panel's new text",
                      f"{self.settings.clock_seconds} s each, one after the other; the window shown and focused",
                      "target: median under 5 ms, worst under 20 ms")
        table.head("%-30s %8s %8s %8s %8s %7s %9s %9s  %-11s %s\n",
                   "", "median", "p90", "worst", "best", "ticks/s", "skipped", "median x", "target", "changes")
        for name, label in (("bare", "bare Qt timer + label (floor)"), ("form", "pocitko main window")):
            lags = self.lags(name)
            if not self.ok[name] or not lags:
                table.note_row(label, f"failed: {last_line(self.err(name))}")
                continue
            m = median(lags)
            ordered = sorted(lags)
            p90 = ordered[int(0.9 * (len(ordered) - 1))]
            ticks = (records(read_text(self.out(name)), "ticks") or [{}])[0]
            target = ""
            if name == "form":
                target = f"<5, <20 {all_ok(verdict_under(m, 5), verdict_under(ordered[-1], 20))}"
            table.row(label, fmt("%.2f", m), fmt("%.2f", p90), fmt("%.2f", ordered[-1]), fmt("%.2f", ordered[0]),
                      fmt_ratio(ratio(number(ticks.get("ticks")), number(ticks.get("seconds")))),
                      ticks.get("skipped", "-"), fmt_ratio(ratio(m, floor_m)), target, len(lags))
        table.footer("ms after the second changed (CLOCK_REALTIME), read right after the text was set;",
                     "skipped: seconds the clock never showed (their lag counts from their own start);",
                     "ticks/s: the clock timer's ticks a second; changes: the seconds measured; the first",
                     "1.5 s after the start not counted.")
