#!/usr/bin/env python3
"""Draws the program's three pictures and writes them as XPM.

    tools/draw_pictures.py [OUTPUT_DIR]      (default: resources/ beside this folder)

pocitko.xpm   the window icon: a glossy yellow question mark on a transparent ground
ball.xpm      the clickable ball: four coloured quarters, 16-colour palette
question.xpm  the about-program picture: the same question mark on opaque white
icons/pocitko-16.xpm, -22, -24
              the window icon drawn again at the small sizes of icon themes
              (the larger ones are the 24 and 32 pixel drawings enlarged in
              whole blocks when the program is built)

The drawings are computed, not painted by hand, so running the script again
gives the same files byte for byte.
"""

import math
import os
import sys

SIZE = 32

# Light falls from the upper left.
LIGHT = (-math.sqrt(0.5), -math.sqrt(0.5))


def pixel_centre(x, y):
    return x + 0.5, y + 0.5


def distance_to_segment(p, a, b):
    px, py = p
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


def distance_to_path(p, path):
    return min(distance_to_segment(p, path[i], path[i + 1]) for i in range(len(path) - 1))


def neighbours8(x, y):
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                yield x + dx, y + dy


def neighbours4(x, y):
    return (x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)


def inside(mask, x, y):
    return 0 <= y < len(mask) and 0 <= x < len(mask[y]) and mask[y][x]


def outward_normal(mask, x, y):
    """Direction from a filled pixel towards the empty pixels around it, or None."""
    nx = ny = 0.0
    for qx, qy in neighbours8(x, y):
        if not inside(mask, qx, qy):
            weight = 1.0 / math.hypot(qx - x, qy - y)
            nx += (qx - x) * weight
            ny += (qy - y) * weight
    length = math.hypot(nx, ny)
    if length == 0:
        return None
    return nx / length, ny / length


# --- the question mark ----------------------------------------------------

# The drawing at the small sizes: the 32 pixel drawing's lines made smaller
# by a scale around the middle column and moved down by a shift, and the
# stroke's and the dot's half widths in pixels, chosen so that each keeps a
# yellow inside and a black outline all round (the top row included).
# size: (scale, shift, stroke, dot)
SMALL = {16: (0.45, 0.9, 1.3, 1.3), 22: (0.64, 0.9, 1.9, 1.9), 24: (0.7, 0.8, 2.2, 2.2)}


def question_mark_path(size=SIZE):
    """Centre line of the hook: an arc from the left over the top to the right,
    then turning back down into a short upright stem in the middle."""
    cx, cy, radius = 16.0, 10.0, 6.5
    path = []
    for step in range(0, 29):
        # From 170 degrees (left, a little above the centre) clockwise to -40 degrees.
        angle = math.radians(170 - step * (210 / 28))
        path.append((cx + radius * math.cos(angle), cy - radius * math.sin(angle)))
    path += [(18.2, 15.8), (16.6, 17.2), (16.0, 18.5), (16.0, 19.5)]
    if size == SIZE:
        return path
    scale, shift = SMALL[size][:2]
    return [((x - SIZE / 2) * scale + size / 2, y * scale + shift) for x, y in path]


def question_mark_mask(size=SIZE):
    path = question_mark_path(size)
    stroke, dot_radius = SMALL[size][2:] if size != SIZE else (3.0, 2.9)
    hook = [[distance_to_path(pixel_centre(x, y), path) <= stroke for x in range(size)]
            for y in range(size)]
    dot_centre = (16.0, 28.5) if size == SIZE else (size / 2, 28.5 * SMALL[size][0] + SMALL[size][1])
    dot = [[math.hypot(*(a - b for a, b in zip(pixel_centre(x, y), dot_centre))) <= dot_radius
            for x in range(size)] for y in range(size)]
    return [[hook[y][x] or dot[y][x] for x in range(size)] for y in range(size)]


def draw_question_mark(background, shade_dark, shade_grey, size=SIZE):
    """Returns rows of colour names: yellow fill, black outline, white highlights on the
    upper left inside edge, two shades on the lower right inside edge."""
    mask = question_mark_mask(size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if not mask[y][x]:
                touching = any(inside(mask, qx, qy) for qx, qy in neighbours8(x, y))
                row.append("black" if touching else background)
                continue
            normal = outward_normal(mask, x, y)
            if normal is None:
                row.append("yellow")
                continue
            facing = normal[0] * LIGHT[0] + normal[1] * LIGHT[1]
            if facing > 0.55:
                row.append("white")
            elif facing < -0.8:
                row.append(shade_dark)
            elif facing < -0.3:
                row.append(shade_grey)
            else:
                row.append("yellow")
        rows.append(row)
    return rows


# --- the ball -------------------------------------------------------------

BALL_QUARTERS = {
    # (left, top): (colour, darker tone just inside the rim)
    (True, True): ("lime", "green"),
    (False, True): ("red", "maroon"),
    (True, False): ("blue", "navy"),
    (False, False): ("yellow", "olive"),
}

# Glint in the red quarter, columns 21 to 24, rows 6 to 9.
RED_GLINT = {
    (22, 6): "fuchsia", (23, 6): "fuchsia",
    (21, 7): "fuchsia", (22, 7): "white", (23, 7): "white", (24, 7): "grey",
    (21, 8): "fuchsia", (22, 8): "white", (23, 8): "grey", (24, 8): "fuchsia",
    (22, 9): "grey", (23, 9): "fuchsia",
}

# Streak in the blue quarter along the rim, from (5, 22) down to (10, 27).
BLUE_STREAK = {
    (5, 22): "grey",
    (6, 23): "white", (6, 22): "grey",
    (7, 24): "white", (7, 23): "grey",
    (8, 25): "white", (8, 24): "grey",
    (9, 26): "white", (9, 25): "grey",
    (10, 27): "grey",
}


def draw_ball():
    centre = SIZE / 2
    mask = [[math.hypot(*(c - centre for c in pixel_centre(x, y))) <= centre
             for x in range(SIZE)] for y in range(SIZE)]
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if not mask[y][x]:
                row.append("None")
                continue
            if any(not inside(mask, qx, qy) for qx, qy in neighbours4(x, y)):
                row.append("black")
                continue
            colour, dark = BALL_QUARTERS[(x < SIZE // 2, y < SIZE // 2)]
            near_rim = any(not inside(mask, px, py)
                           for qx, qy in neighbours4(x, y) for px, py in neighbours4(qx, qy))
            row.append(RED_GLINT.get((x, y)) or BLUE_STREAK.get((x, y))
                       or (dark if near_rim else colour))
        rows.append(row)
    return rows


# --- XPM output -----------------------------------------------------------

COLOURS = {
    "None": "None",
    "black": "#000000", "maroon": "#800000", "green": "#008000", "olive": "#808000",
    "navy": "#000080", "purple": "#800080", "teal": "#008080", "silver": "#C0C0C0",
    "grey": "#808080", "red": "#FF0000", "lime": "#00FF00", "yellow": "#FFFF00",
    "blue": "#0000FF", "fuchsia": "#FF00FF", "aqua": "#00FFFF", "white": "#FFFFFF",
    # The question marks' shades.
    "dark yellow": "#A0A000", "greyish olive": "#A0A080", "light olive": "#BFBF00",
}

KEYS = {
    "None": " ", "black": "#", "white": ".", "yellow": "y", "red": "r", "lime": "g",
    "blue": "b", "maroon": "R", "green": "G", "navy": "B", "olive": "o", "grey": "+",
    "silver": "s", "fuchsia": "m", "purple": "p", "teal": "t", "aqua": "a",
    "dark yellow": "d", "greyish olive": "e", "light olive": "l",
}


def xpm(name, rows):
    used = []
    for row in rows:
        for colour in row:
            if colour not in used:
                used.append(colour)
    order = sorted(used, key=lambda c: list(KEYS).index(c))
    lines = ["/* XPM */",
             f"static const char *const {name}[] = {{",
             "/* columns rows colours chars-per-pixel */",
             f'"{len(rows[0])} {len(rows)} {len(order)} 1 ",']
    lines += [f'"{KEYS[c]} c {COLOURS[c]}",' for c in order]
    lines.append("/* pixels */")
    body = ['"' + "".join(KEYS[c] for c in row) + '"' for row in rows]
    lines += [line + "," for line in body[:-1]] + [body[-1]]
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    pictures = {
        "pocitko": draw_question_mark("None", "dark yellow", "greyish olive"),
        "ball": draw_ball(),
        "question": draw_question_mark("white", "light olive", "silver"),
    }
    for size in sorted(SMALL):
        pictures[f"icons/pocitko-{size}"] = draw_question_mark("None", "dark yellow", "greyish olive", size)
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    for name, rows in pictures.items():
        with open(os.path.join(out, name + ".xpm"), "w", encoding="ascii", newline="\n") as f:
            f.write(xpm(name.replace("icons/", "").replace("-", "_") + "_xpm", rows))


if __name__ == "__main__":
    main()
