"""Hostile files: start-up as in the start-up section, with one data file that
no save of the program would leave: very large, or a few MB of one byte
that the formats give a meaning of its own (and, beside them, one plain
line as long as the 0x1A file, which is one message). No targets: the
figures show what such a file costs against the bare window and against
the usual Data."""

import collections
import os

from ..common.data import MESSAGE_BASE, copy_data, default_data, fresh_folder, repeated, write_bytes
from ..common.figures import fmt_ratio, ratio, records
from ..common.processes import read_text, run_limited
from ..common.section import Rows, Section, interleaved
from ..common.settings import say
from ..common.table import Table, failure_note
from .startup import START_HEADS, START_NOTE, start_columns

FLOOD_MB = 2


class Hostile(Section):
    name = "hostile"
    title = "Hostile files"
    ROWS = {
        "bare": "bare window (floor)",
        "defaults": "pocitko, Data with defaults",
        "messages50": "messages: 50 MB, 100-char lines",
        "button1m": "button text: 1 MB",
        "limit1m": "limit: a million digits",
        "nul": f"messages: {FLOOD_MB} MB of NUL",
        "sub": f"messages: {FLOOD_MB} MB of 0x1A",
        "cr": f"messages: {FLOOD_MB} MB of lone CR",
        "line": f"messages: one line, {FLOOD_MB} MB of letters",
    }

    @staticmethod
    def make(row, folder):
        """The Data folder of a row: the defaults, then the row's own file."""
        data = default_data(folder)
        flood = FLOOD_MB * 1024 * 1024
        if row == "messages50":
            # 514,007 lines of 100 characters and CR LF: 50 MiB.
            lines = (MESSAGE_BASE[i % 97:i % 97 + 100] + b"\r\n" for i in range(1, 514008))
            write_bytes(os.path.join(data, "sms.txt"), b"".join(lines))
        elif row == "button1m":
            write_bytes(os.path.join(data, "sms2.txt"), repeated(b"Ahoj, Bixel :) ", 1024 * 1024))
        elif row == "limit1m":
            write_bytes(os.path.join(data, "sms1.txt"), repeated(b"1234567890", 1000000))
        elif row == "nul":
            write_bytes(os.path.join(data, "sms.txt"), b"\0" * flood)
        elif row == "sub":
            write_bytes(os.path.join(data, "sms.txt"), b"\x1a" * flood)
        elif row == "cr":
            write_bytes(os.path.join(data, "sms.txt"), b"\r" * flood)
        elif row == "line":
            # Beside the 0x1A file, which is one message as long as the
            # file: the same length in plain letters.
            write_bytes(os.path.join(data, "sms.txt"), repeated(b"abcdefghij", flood))

    def measure(self):
        rows = list(self.ROWS) if self.programs.pocitko else ["bare"]
        self.rows = Rows(self.work)
        say("hostile: writing the files")
        for row in rows:
            if row != "bare":
                self.make(row, os.path.join(self.work, row))
                os.rename(os.path.join(self.work, row, "Data"), os.path.join(self.work, row + ".Data"))
        say("hostile: warm-up")
        for row in rows:
            self.once(row)
        self.rows.clear()
        interleaved(rows, self.settings.runs, "hostile", self.once)

    def once(self, row):
        """One start; the record gets the size of the window painted first,
        as created, so that an error box in the main window's place shows."""
        folder = os.path.join(self.work, "run")
        fresh_folder(folder)
        program = self.programs.barewindow
        if row != "bare":
            copy_data(os.path.join(self.work, row + ".Data"), folder)
            program = self.programs.pocitko
        os.sync()
        out = os.path.join(self.work, "out")
        log = os.path.join(self.work, "log")
        if os.path.exists(log):
            os.unlink(log)
        # Started just after a second, as in the start-up section: the
        # clock's change would otherwise be the settled picture.
        ok = run_limited([self.programs.startwatch, "-a", "-v", "-t", "120", "-s", "300", "-C", folder, program],
                         limit=180, out=out, err=log)
        lines = read_text(log).splitlines()
        if ok:
            painted = next((line[len("painted window "):] for line in lines if line.startswith("painted window ")), "")
            size = next((w[3] for w in map(str.split, lines) if len(w) > 3 and w[1] == "create" and w[2] == painted),
                        "?")
            for record in records(read_text(out)):
                record["window"] = size
                self.rows.add(row, record)
        else:
            self.rows.fail(row)
            # Not the window events of -v: what went wrong.
            words = ("create", "map", "damage", "X")
            said = [line for line in lines if not (line[:9].strip().replace(".", "").isdigit()
                                                     and line[9:].split()[:1] and line[9:].split()[0] in words)]
            with open(self.rows.err(row), "a") as err:
                err.write((said[-1] if said else "") + "\n")

    def report(self):
        res = self.rows
        runs = self.settings.runs
        floor_t = res.median("bare", "paint_ms")
        floor_m = res.median("bare", "rss_kb")
        base_t = res.median("defaults", "paint_ms")
        table = Table("Hostile files: start to the main window shown and painted, one data file hostile",
                      f"Xvfb {os.environ['DISPLAY']}, no window manager, QT_QPA_PLATFORM=xcb, QT_QPA_PLATFORMTHEME unset",
                      f"{runs} runs per row, interleaved; medians; ratios against the bare window and against",
                      "pocitko with the default Data; no targets",
                      self.programs.note)
        table.head("%-36s %9s %13s %8s %6s %7s %7s   %8s %9s %6s  %-9s %s\n",
                   "", *START_HEADS, "start x", "x default", "RSS x", "window", "failed")
        failures = []
        for row, label in self.ROWS.items():
            if row != "bare" and not self.programs.pocitko:
                table.note_row(label, "pocitko not built")
                continue
            t = res.median(row, "paint_ms")
            rss = res.median(row, "rss_kb")
            # The size painted first in most runs, and how many runs painted another.
            sizes = collections.Counter(r["window"] for r in res.results[row]).most_common()
            window = "-"
            if sizes:
                others = sum(n for _, n in sizes[1:])
                window = f"{sizes[0][0]} (+{others} other)" if others else sizes[0][0]
            xd = fmt_ratio(ratio(t, base_t)) if row not in ("bare", "defaults") else ""
            table.row(label, *start_columns(res, row), fmt_ratio(ratio(t, floor_t)), xd,
                      fmt_ratio(ratio(rss, floor_m)), window, res.failed[row])
            if res.failed[row]:
                failures.append(failure_note(label, res.failed[row], runs, res.err(row)))
        table.footer(*failures)
        table.footer(*START_NOTE,
                     "window: the size of the window painted first, as created (the main window or an error box).",
                     f"The other two files hold their defaults; the flood files are {FLOOD_MB} MiB, the 50 MB file",
                     "514,007 lines of 100 characters.")
