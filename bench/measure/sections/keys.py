"""Keys: time per typed character in the message field holding long texts,
the change handler and the repaint included; floor: a bare QLineEdit of the
same size and font with a textChanged handler that sets one QLabel."""

import os

from ..common.figures import fmt, fmt_ratio, number, ratio, records, target_col, verdict_under
from ..common.processes import read_text, run_limited
from ..common.section import Section
from ..common.settings import say
from ..common.table import Table

class Keys(Section):
    name = "keys"
    title = "Keys"
    needs = ("keys",)
    SIZES = (160, 32766, 65535)

    def measure(self):
        folder = os.path.join(self.work, "run")
        os.makedirs(folder, exist_ok=True)
        runs = self.settings.runs
        say(f"keys: {runs} rounds of 20 keys per size and field ({runs * 4} at 160)")
        self.err = os.path.join(self.work, "err")
        out = os.path.join(self.work, "out")
        self.ok = run_limited([self.programs.keys, "-s", ",".join(map(str, self.SIZES)), "-k", "20", "-r", str(runs)],
                              cwd=folder, limit=900, out=out, err=self.err)
        self.figures = {(r.get("size"), r.get("who")): r for r in reversed(records(read_text(out), "size"))}

    def report(self):
        runs = self.settings.runs
        table = Table("Keys: one typed character (press and release, the handlers, the repaint)",
                      f"Backspace and letters by turns, the length at or just under the size; {runs} rounds",
                      f"({runs * 4} at 160) of 20 keys per size and field, the two fields taking turns; medians",
                      "target: at most 1.15x the bare field at every size, and under 1 ms at 160 characters")
        if not self.ok:
            print("  failed: " + "".join(line + " " for line in read_text(self.err).splitlines()[-3:]))
        table.head("%-10s %10s %10s %7s   %10s %10s %7s  %-24s %9s %s\n",
                   "chars", "pocitko ms", "bare ms", "x", "(key only)", "(bare)", "(x)", "target", "keys", "focused")
        for size in self.SIZES:
            form = self.figures.get((str(size), "form"))
            bare = self.figures.get((str(size), "bare"))
            if not form or not bare:
                table.note_row(str(size), "not measured")
                continue
            fm, bm = number(form.get("total_ms")), number(bare.get("total_ms"))
            fk, bk = number(form.get("key_ms")), number(bare.get("key_ms"))
            x = ratio(fm, bm)
            target = target_col(x, "1.15")
            if size == 160:
                target += f", <1 ms {verdict_under(fm, 1)}"
            focused = "yes" if form.get("focus") == "1" and bare.get("focus") == "1" else "no"
            table.row(size, fmt("%.3f", fm), fmt("%.3f", bm), fmt_ratio(x), fmt("%.3f", fk), fmt("%.3f", bk),
                      fmt_ratio(ratio(fk, bk)), target, f"{form.get('keys', '-')}+{bare.get('keys', '-')}", focused)
        table.footer("ms from the key press to the field painted again (events processed until its",
                     "paint event); key only: to the handlers done, before the repaint. Both fields in one",
                     "process on the program's application object; keys: measured in each field;",
                     "focused: each field had the focus in its active window in every round.")
