"""Save: one "save and copy" with 1,000, 100,000 and 1,000,000 messages of
100 characters in the list; floor: the least crash-safe replace of a file of that size (write,
fsync, rename over the old one, fsync of the folder), in the same folder, and then the copy of
the message to the clipboard, which the command makes once the message is saved."""

import os
import shutil
import subprocess

from ..common.data import fresh_folder, make_large
from ..common.figures import all_ok, fmt, fmt_range, fmt_ratio, median, number, ratio, records, verdict
from ..common.processes import read_text, run_limited
from ..common.section import Section
from ..common.settings import say
from ..common.table import Table

SAVE_COUNTS = (1000, 100000, 1000000)


class Save(Section):
    name = "save"
    title = "Save"
    needs = ("save",)

    def measure(self):
        self.folder = os.path.join(self.work, "run")
        runs = self.settings.runs
        self.err = {}
        self.ok = {}
        self.runs = {}
        for count in SAVE_COUNTS:
            fresh_folder(self.folder)
            make_large(self.folder, count)
            say(f"save: {count:,} messages: {runs} runs")
            self.err[count] = os.path.join(self.work, f"err{count}")
            out = os.path.join(self.work, "out")
            self.ok[count] = run_limited([self.programs.save, "-r", str(runs)], cwd=self.folder, limit=1200, out=out,
                                         err=self.err[count])
            self.runs[count] = records(read_text(out), "save_ms")
        shutil.rmtree(self.folder, ignore_errors=True)

    def file_system(self):
        try:
            return subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", self.work], capture_output=True,
                                  text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            return subprocess.run(["stat", "-f", "-c", "%T", self.work], capture_output=True, text=True).stdout.strip()

    @staticmethod
    def column(runs, key):
        """The figures of one column of the runs; failed ones (-1) left out."""
        return [v for v in (number(r.get(key)) for r in runs) if v is not None and v >= 0]

    def report(self):
        timing = ""
        for count in SAVE_COUNTS:
            timing = timing or next((line[len("save: "):] for line in read_text(self.err[count]).splitlines()
                                     if line.startswith("save:")), "")
        table = Table("Save: one save and copy (Button5Click) with 1,000, 100,000 and 1,000,000 messages of 100 "
                      "characters",
                      f"{self.settings.runs} runs a size, the save and the floor taking turns; medians; {timing}",
                      f"file system of the data: {self.file_system()}",
                      "target: at most 1.1x the floor with the copy, the file and the folder synced in every run")
        table.head("%-48s %8s %14s %11s  %-12s %-7s %s\n", "", "ms", "(min-max)", "x", "target", "saved", "synced")
        for count in SAVE_COUNTS:
            runs = self.runs[count]
            if not self.ok[count]:
                said = [line for line in read_text(self.err[count]).splitlines()
                        if not line.startswith("save: timing")]
                table.note_row(f"{count:,} messages", "failed: " + " ".join(said[-3:]))
            replace = median(self.column(runs, "replace_ms"))
            # The command copies what it saved once the save is done, so the
            # least it can cost is the replace and then the copy: the copy's
            # own time in the same run, added.
            with_copy = [r + c for r, c in ((number(run.get("replace_ms")), number(run.get("copy_ms")))
                                            for run in runs) if r is not None and c is not None and r >= 0 and c >= 0]
            floor = median(with_copy)
            saved = sum(1 for r in runs if r.get("saved") == "1")
            synced = sum(1 for r in runs if r.get("synced") == "1")
            for key, label in (("replace", f"{count:,} messages: floor, the replace alone"),
                               ("floor", "  floor with the copy: the replace + the copy"),
                               ("save", "  pocitko save and copy"),
                               ("write", "  for reference: write + fsync, same bytes"),
                               ("join", "  apart: joining the items"),
                               ("file", "  apart: the store's atomic write"),
                               ("copy", "  apart: the copy to the clipboard alone")):
                values = with_copy if key == "floor" else self.column(runs, key + "_ms")
                m = median(values)
                # Against the replace alone; the save's row also against the
                # floor with the copy, which the target is for.
                x = "" if key == "replace" else fmt_ratio(ratio(m, replace))
                target = ""
                if key == "save":
                    r = ratio(m, floor)
                    x = f"{fmt_ratio(ratio(m, replace))} / {fmt_ratio(r)}"
                    target = f"<= 1.10 {all_ok(verdict(r, 1.1), 'ok' if runs and synced == len(runs) else 'OVER')}"
                table.row(label, fmt("%.2f", m), f"({fmt_range('%.1f', values)})", x, target,
                          f"{saved}/{len(runs)}" if key == "save" else "",
                          f"{synced}/{len(runs)}" if key == "save" else "")
        table.footer("save: the command's call, from the field's text to the list, Data/sms.txt and the",
                     "clipboard; floor, the replace alone: what a save that never leaves a cut file costs at",
                     "least: write(2) and fsync(2) of a new file beside it holding the bytes Data/sms.txt holds",
                     "after the save, rename(2) over an old file of that size, fsync(2) of the folder. Each",
                     "starts after sync(2). The floor with the copy adds the copy alone of the same run (below):",
                     "the command copies what it saved, once it is saved. x: against the replace alone, and for",
                     "the save also against the floor with the copy (the target's).",
                     "synced: runs in which fsync(2) or fdatasync(2) reached both the file Data/sms.txt is after",
                     "the save and the folder Data (bench/save defines both calls and notes the files given).",
                     "For reference and apart, measured on their own in the same runs: write + fsync of those",
                     "bytes to a new file, not renamed; formats::joinMessages of the list; datafiles::saveFile",
                     "of its bytes over a file of that size; QClipboard::setText of the message (Qt takes the",
                     "selection, then asks the X server whether it has it: a round trip the command pays too).")
