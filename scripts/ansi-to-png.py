#!/usr/bin/env python3
"""Draws a terminal capture with colours (tmux capture-pane -e) as a PNG,
through ImageMagick's convert, one text run per style, in DejaVu Sans Mono.

    ansi-to-png.py CAPTURE.ansi OUT.png
"""
import re
import subprocess
import sys
import tempfile

CELL_W, CELL_H, POINT = 8, 16, 13
FOREGROUND, BACKGROUND = "#d0d0d0", "#101010"
COLOURS = {30: "#101010", 31: "#e05050", 32: "#1cc806", 33: "#d0c040", 34: "#5080e0",
           35: "#c050c0", 36: "#40c0c0", 37: "#d0d0d0"}
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def runs(line):
    """(column, text, foreground, background, bold) for each run of one style."""
    fg, bg, bold, reverse = None, None, False, False
    column, out = 0, []
    at = 0
    for m in list(SGR.finditer(line)) + [None]:
        text = line[at:m.start()] if m else line[at:]
        if text:
            f, b = fg or FOREGROUND, bg or BACKGROUND
            if reverse:
                f, b = b, f
            out.append((column, text, f, b, bold))
            column += len(text)
        if not m:
            break
        at = m.end()
        codes = [int(c) for c in m.group(1).split(";") if c] or [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                fg, bg, bold, reverse = None, None, False, False
            elif c == 1:
                bold = True
            elif c == 7:
                reverse = True
            elif c == 27:
                reverse = False
            elif c == 22:
                bold = False
            elif c in COLOURS:
                fg = COLOURS[c]
            elif c == 39:
                fg = None
            elif 40 <= c <= 47:
                bg = COLOURS[c - 10]
            elif c == 49:
                bg = None
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                i += 2  # a 256-colour index: not used by the view
            i += 1
    return out


def main():
    source, target = sys.argv[1], sys.argv[2]
    lines = open(source, encoding="utf-8").read().rstrip("\n").split("\n")
    width = max(len(SGR.sub("", l)) for l in lines)
    draw = []
    for y, line in enumerate(lines):
        for column, text, fg, bg, bold in runs(line):
            x0, y0 = column * CELL_W, y * CELL_H
            if bg != BACKGROUND:
                draw.append("fill '%s' rectangle %d,%d %d,%d" % (bg, x0, y0, x0 + len(text) * CELL_W - 1,
                                                                   y0 + CELL_H - 1))
            if text.strip():
                draw.append("font '%s'" % ("DejaVu-Sans-Mono-Bold" if bold else "DejaVu-Sans-Mono"))
                draw.append("fill '%s'" % fg)
                # Each character in its own cell, as the terminal places them.
                for k, c in enumerate(text):
                    if c != " ":
                        escaped = c.replace("\\", "\\\\").replace("'", "\\'")
                        draw.append("text %d,%d '%s'" % (x0 + k * CELL_W, y0 + CELL_H - 4, escaped))
    size = (width * CELL_W, len(lines) * CELL_H)
    with tempfile.NamedTemporaryFile("w", suffix=".mvg", delete=False) as f:
        # An MVG picture of its own (ImageMagick's policy may refuse "@file" arguments).
        f.write("viewbox 0 0 %d %d\n" % size)
        f.write("fill '%s' rectangle 0,0 %d,%d\n" % (BACKGROUND, size[0], size[1]))
        f.write("font-size %d\n" % POINT)
        f.write("\n".join(draw) + "\n")
        mvg = f.name
    subprocess.run(["convert", "mvg:" + mvg, "-strip", "-define", "png:exclude-chunks=date,time", target],
                   check=True)


if __name__ == "__main__":
    main()
