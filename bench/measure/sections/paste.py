"""Paste: Ctrl+V of a large clipboard in the empty, focused message field, the
field's limit as the limit file gives it; floor: a bare QLineEdit with the
same limit, each in a process of its own."""

import os
import subprocess
import time

from ..common.data import CLIPBOARD_LINE, default_data, fresh_folder, write_bytes
from ..common.figures import fmt, fmt_range, fmt_ratio, number, ratio, records, verdict
from ..common.processes import last_line, read_text, run_limited, stop
from ..common.section import XCLIP, Rows, Section, interleaved
from ..common.settings import NotMeasured, say
from ..common.table import Table, failure_note

PASTE_SIZES_MB = (10, 100)
PASTE_LIMITS = (("160", b"160"), ("none", None))


class Paste(Section):
    name = "paste"
    title = "Paste"
    needs = ("paste",)
    commands = (XCLIP,)

    @staticmethod
    def label(size, limit, who, field_limit):
        file = "limit file 160" if limit == "160" else f"no limit file ({field_limit or '?'})"
        return f"{size} MB, {file}: {'pocitko' if who == 'form' else 'bare (floor)'}"

    def clipboard_file(self, size):
        """Lines of 100 bytes (UTF-8, LF ends), size million bytes in all."""
        path = os.path.join(self.work, f"clip{size}.txt")
        write_bytes(path, CLIPBOARD_LINE * (size * 1000000 // len(CLIPBOARD_LINE)))
        return path

    def serve(self, path):
        """xclip holding the clipboard with the file's text, once it answers."""
        log = open(os.path.join(self.work, "xclip.log"), "ab")
        server = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i", path],
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and server.poll() is None:
            asked = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                   capture_output=True, text=True)
            if "UTF8_STRING" in asked.stdout:
                return server
            time.sleep(0.1)
        stop(server)
        raise NotMeasured(f"xclip did not take the clipboard: {last_line(os.path.join(self.work, 'xclip.log'))}")

    def measure(self):
        self.rows = Rows(self.work)
        self.folder = os.path.join(self.work, "run")
        # The bare field's limit: what the program's field takes with each
        # limit file, as the program reports it; without a limit file the
        # program writes its default.
        self.field_limit = {"160": 160, "none": None}
        for size in PASTE_SIZES_MB:
            path = self.clipboard_file(size)
            server = self.serve(path)
            try:
                rows = [f"{size}-{limit}-{who}" for limit, _ in PASTE_LIMITS for who in ("form", "bare")]
                say(f"paste: {size} MB: warm-up")
                for row in rows:
                    self.once(row)
                for row in rows:
                    self.rows.results[row].clear()
                    self.rows.failed[row] = 0
                interleaved(rows, self.settings.paste_runs, f"paste: {size} MB", self.once)
            finally:
                stop(server)
            os.unlink(path)

    def once(self, row):
        _, limit, who = row.split("-")
        fresh_folder(self.folder)
        default_data(self.folder, dict(PASTE_LIMITS)[limit])
        os.sync()
        cmd = [self.programs.paste]
        if who == "bare":
            if self.field_limit[limit] is None:
                with open(self.rows.err(row), "a") as err:
                    err.write("the program's field limit is not known: its own run failed\n")
                self.rows.fail(row)
                return
            cmd += ["--bare", "-l", str(self.field_limit[limit])]
        out = os.path.join(self.work, "out")
        ok = run_limited(cmd, cwd=self.folder, limit=120, out=out, err=self.rows.err(row))
        got = records(read_text(out), "limit")
        if not ok or not got:
            self.rows.fail(row)
            return
        for r in got:
            if who == "form" and self.field_limit[limit] is None:
                self.field_limit[limit] = int(r["limit"])
            before, after = number(r.get("before_kb")), number(r.get("after_kb"))
            r["grown_kb"] = None if before is None or after is None else after - before
            self.rows.add(row, r)

    def report(self):
        res = self.rows
        runs = self.settings.paste_runs
        table = Table("Paste: Ctrl+V of a large clipboard served by xclip, into the empty focused field",
                      f"{runs} runs per row, interleaved; medians; floor: a bare QLineEdit with the program's limit",
                      "target: peak RSS and time at most 1.5x the bare field's; RSS back within 10 MB of its",
                      "level before the paste")
        table.head("%-42s %9s %13s %9s %10s %6s %6s  %-22s %s\n",
                   "", "paint ms", "(min-max)", "peak MiB", "+MiB after", "ms x", "peak x",
                   "target: time peak mem", "length")
        failures = []
        for size in PASTE_SIZES_MB:
            for limit, _ in PASTE_LIMITS:
                floor = f"{size}-{limit}-bare"
                floor_t = res.median(floor, "paint_ms")
                floor_p = res.median(floor, "peak_kb")
                for who in ("bare", "form"):
                    row = f"{size}-{limit}-{who}"
                    label = self.label(size, limit, who, self.field_limit[limit])
                    t = res.median(row, "paint_ms")
                    peak = res.median(row, "peak_kb")
                    grown = res.median(row, "grown_kb")
                    tx, px = (None, None) if who == "bare" else (ratio(t, floor_t), ratio(peak, floor_p))
                    target = ""
                    if who == "form":
                        grown_mb = None if grown is None else grown / 1024
                        verdicts = (verdict(tx, 1.5), verdict(px, 1.5), verdict(grown_mb, 10))
                        target = " ".join(v or "-" for v in verdicts)
                    lengths = sorted({r.get("length", "-") for r in res.results[row]})
                    table.row(label, fmt("%.1f", t), f"({fmt_range('%.0f', res.column(row, 'paint_ms'))})",
                              fmt("%.1f", peak, 1024), fmt("%+.1f", grown, 1024),
                              "" if who == "bare" else fmt_ratio(tx), "" if who == "bare" else fmt_ratio(px),
                              target, ",".join(lengths) or "-")
                    if res.failed[row]:
                        failures.append(failure_note(label, res.failed[row], runs, res.err(row)))
        table.footer(*failures)
        table.footer("paint: from the press of Ctrl+V (QTest::keyClick) to the field painted again, the",
                     "clipboard read included; peak: VmHWM, reset just before the key; +MiB after: VmRSS",
                     "500 ms after the paste less VmRSS just before it; length: the field's length after the",
                     "paste. The program's main window (bench/paste, in a folder of the limit file's Data)",
                     "and the bare field each run in a process of their own; the clipboard holds lines of",
                     "100 bytes, UTF-8 with a few accented letters (MB: a million bytes).")
