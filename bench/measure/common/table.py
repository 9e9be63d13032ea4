"""Tables. Every section prints one: Table() with its title and the lines
that say what was measured; head() with the table's %-format, a conversion
a column, and the column heads, which row() then uses for each row;
note_row() for a row with a note in place of its figures; footer() for the
lines under it. A section that cannot measure prints not_measured() in
place of its table."""

from .processes import last_line


class Table:
    def __init__(self, title, *lines):
        self.fmt = None
        print()
        print(title)
        for line in lines:
            if line:
                print("  " + line)
        print()

    def head(self, fmt, *heads):
        self.fmt = fmt
        self.row(*heads)

    def row(self, *values):
        print(self.fmt % tuple(values), end="")

    def note_row(self, label, note):
        first = self.fmt.split("s ", 1)[0] + "s"  # the first column's conversion
        print(f"{first} %s" % (label, note))

    @staticmethod
    def footer(*lines):
        lines = [line for line in lines if line is not None]
        if lines:
            print()
            for line in lines:
                print("  " + line)


def not_measured(title, why):
    print()
    print(f"{title}: not measured: {why}")


def failure_note(label, failed, runs, err):
    return f"{label}: {failed} of {runs} runs failed; {last_line(err)}"
