"""Figures: the measured programs print them as key=value fields, a record a
line ("map_ms=41.20 paint_ms=44.93 rss_kb=27676 ..."). A missing figure is
None everywhere, and prints as "-". Here: reading them, their medians, and
the numbers, ratios and verdicts as every table prints them."""

import statistics


def fields(line):
    """The key=value fields of one line, as a dict of strings."""
    out = {}
    for word in line.split():
        key, eq, value = word.partition("=")
        if eq:
            out[key] = value
    return out


def records(text, first_key=None):
    """The field dicts of the lines of a program's output; only the lines
    whose first field is first_key when it is given."""
    out = []
    for line in text.splitlines():
        f = fields(line)
        if f and (first_key is None or line.split()[0].partition("=")[0] == first_key):
            out.append(f)
    return out


def number(value):
    try:
        return float(value)
    except (TypeError, ValueError):
        return None


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(pattern, value, divisor=1):
    """The number in a %-format ("%.1f"), divided first; "-" when missing."""
    return "-" if value is None else pattern % (value / divisor)


def fmt_range(pattern, values):
    """min-max, each in the format ("%.0f" gives "38-45"); "-" without any."""
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return f"{pattern % min(values)}-{pattern % max(values)}"


def ratio(a, b):
    """a / b to two decimals, as printed; None when either is missing."""
    if a is None or b is None or b == 0:
        return None
    return float("%.2f" % (a / b))


def fmt_ratio(r):
    return fmt("%.2f", r)


def verdict(value, target):
    """"ok" when the value is at most the target, "OVER" when not, "" without it."""
    if value is None or target is None:
        return ""
    return "ok" if value <= target else "OVER"


def verdict_under(value, limit):
    """"ok" when the value is below the limit, "OVER" when not, "" without it."""
    if value is None:
        return ""
    return "ok" if value < limit else "OVER"


def all_ok(*verdicts):
    """"" when one is missing, else "OVER" when one is over, else "ok"."""
    if any(v == "" for v in verdicts):
        return ""
    return "OVER" if "OVER" in verdicts else "ok"


def target_col(r, target):
    """The target column of a row: "<= 1.30 ok"; "" for a row without one."""
    if target is None:
        return ""
    return f"<= {target} {verdict(r, float(target))}".rstrip()
