"""Start-up: time from start to the main window shown and painted, and the
memory held once it has settled; floor: a bare Qt window with one line edit."""

import glob
import os
import shutil

from ..common.data import copy_data, fresh_folder, large_data
from ..common.figures import fmt, fmt_range, fmt_ratio, ratio, records, target_col
from ..common.processes import read_text, run_limited
from ..common.section import Rows, Section, interleaved
from ..common.settings import say
from ..common.table import Table, failure_note

THEME_ENV = ["QT_QPA_PLATFORMTHEME=gtk3", "GTK_THEME=Adwaita:dark"]

# What the tables of starts (this section's and the hostile files') print of
# a row after its label: the heads, the figures (start_columns) and what
# they mean, under the table.
START_HEADS = ("start ms", "(min-max)", "first ms", "whole", "map ms", "RSS MiB")
START_NOTE = ("start: exec to the first drawing into the mapped window (X DAMAGE) after which the",
              "window's picture is its settled picture, taken 300 ms later (a blank or half-drawn frame",
              "does not count); first: exec to its first drawing at all; whole: runs in which that first",
              "drawing was already the settled picture; each start just after a wall-clock second, so",
              "that the clock does not change before the settled picture; map: exec to the window being",
              "mapped; RSS: VmRSS 300 ms after the first drawing.")


def start_columns(rows, row):
    """The row's medians under START_HEADS, as printed."""
    results = rows.results[row]
    whole = sum(1 for r in results if r.get("whole") == "1")
    return (fmt("%.1f", rows.median(row, "paint_ms")), f"({fmt_range('%.0f', rows.column(row, 'paint_ms'))})",
            fmt("%.1f", rows.median(row, "first_ms")), f"{whole}/{len(results)}",
            fmt("%.1f", rows.median(row, "map_ms")), fmt("%.1f", rows.median(row, "rss_kb"), 1024))


def theme_installed():
    """Whether Qt's GTK platform theme is installed (Debian: qt6-gtk-platformtheme)."""
    return bool(glob.glob("/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so")
                or os.path.isfile("/usr/lib/qt6/plugins/platformthemes/libqgtk3.so"))


class Startup(Section):
    name = "startup"
    title = "Start-up"
    # Row: label, time target, memory target (ratios to the row's floor),
    # the floor, the environment. The rows "dark GTK" run under the GTK
    # platform theme with a dark GTK theme, as desktops with a dark mode
    # start Qt programs, against a bare window under the same theme; "no GDK
    # GL, AT" is that bare window with the two parts of GTK left out that the
    # program leaves out (for comparison only).
    ROWS = {
        "bare": ("bare window (floor)", None, None, "bare", []),
        "first": ("pocitko, first run, no Data", "1.15", "1.15", "bare", []),
        "defaults": ("pocitko, Data with defaults", "1.15", "1.15", "bare", []),
        "large": ("pocitko, 100,000 messages", "1.40", "1.50", "bare", []),
        "gtkbare": ("dark GTK: bare window (floor)", None, None, "gtkbare", THEME_ENV),
        "gtklean": ("dark GTK: bare, no GDK GL, AT", None, None, "gtkbare", THEME_ENV + ["GDK_GL=disable", "NO_AT_BRIDGE=1"]),
        "gtk": ("dark GTK: pocitko, defaults", "1.30", "1.30", "gtkbare", THEME_ENV),
    }
    BARE = ("bare", "gtkbare", "gtklean")

    def measure(self):
        self.theme_note = ""
        self.labels = {row: figures[0] for row, figures in self.ROWS.items()}
        rows = []
        for row in self.ROWS:
            if row.startswith("gtk") and not theme_installed():
                self.theme_note = "the dark GTK rows need qt6-gtk-platformtheme, which is not installed"
                continue
            if row in self.BARE or self.programs.pocitko:
                rows.append(row)
        self.rows = Rows(self.work)
        self.large = os.path.join(self.work, "large.Data")
        large_data(self.large)
        self.defaults = os.path.join(self.work, "defaults.Data")

        # Warm-up, not counted: fills the caches, and the first run in an
        # empty folder leaves the Data with its defaults that the "defaults"
        # row uses.
        say("startup: warm-up")
        for row in rows:
            self.once(row)
            if row == "first":
                first = os.path.join(self.work, "first", "Data")
                if os.path.isdir(first):
                    shutil.copytree(first, self.defaults, symlinks=True)
                else:
                    self.labels["defaults"] = "pocitko, Data not created!"
                    say("startup: the first run created no Data folder")
        self.rows.clear()
        interleaved(rows, self.settings.runs, "startup", self.once)

    def prepare(self, row):
        """Puts the row's working folder in its starting state."""
        folder = os.path.join(self.work, row)
        if row in self.BARE:
            os.makedirs(folder, exist_ok=True)
        elif row == "first":
            fresh_folder(folder)
        elif row in ("defaults", "gtk"):
            fresh_folder(folder)
            if os.path.isdir(self.defaults):
                copy_data(self.defaults, folder)
        elif row == "large":
            os.makedirs(os.path.join(folder, "Data"), exist_ok=True)
            for name in os.listdir(self.large):
                shutil.copy(os.path.join(self.large, name), os.path.join(folder, "Data", name))
        # The harness's own writes reach the disk now, so that a save of the
        # program's (a first run writes its default files, synced) does not
        # pay for flushing them.
        os.sync()
        return folder

    def once(self, row):
        folder = self.prepare(row)
        program = self.programs.barewindow if row in self.BARE else self.programs.pocitko
        out = os.path.join(self.work, "out")
        cmd = [self.programs.startwatch, "-a", "-t", "10", "-s", "300", "-C", folder, "env", *self.ROWS[row][4], program]
        if run_limited(cmd, limit=60, out=out, err=self.rows.err(row)):
            for record in records(read_text(out)):
                self.rows.add(row, record)
        else:
            self.rows.fail(row)

    def report(self):
        res = self.rows
        runs = self.settings.runs
        table = Table("Start-up: start to the main window shown and painted",
                      f"Xvfb {os.environ['DISPLAY']}, no window manager, QT_QPA_PLATFORM=xcb, QT_QPA_PLATFORMTHEME unset;",
                      f"dark GTK rows: {' '.join(THEME_ENV)}",
                      f"{runs} runs per row, interleaved; medians; ratios against the row's bare window",
                      self.programs.note, self.theme_note)
        table.head("%-29s %8s %10s %8s %6s %7s %7s   %7s %-12s %6s %-12s %s\n",
                   "", *START_HEADS, "start x", "target", "RSS x", "target", "failed")
        failures = []
        for row, (_, time_target, mem_target, floor, _) in self.ROWS.items():
            label = self.labels[row]
            if row.startswith("gtk") and self.theme_note:
                continue
            if row not in self.BARE and not self.programs.pocitko:
                table.note_row(label, "pocitko not built")
                continue
            tx = ratio(res.median(row, "paint_ms"), res.median(floor, "paint_ms"))
            mx = ratio(res.median(row, "rss_kb"), res.median(floor, "rss_kb"))
            table.row(label, *start_columns(res, row), fmt_ratio(tx), target_col(tx, time_target), fmt_ratio(mx),
                      target_col(mx, mem_target), res.failed[row])
            if res.failed[row]:
                failures.append(failure_note(label, res.failed[row], runs, res.err(row)))
        table.footer(*failures)
        table.footer(*START_NOTE)
