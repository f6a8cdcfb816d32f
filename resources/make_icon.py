#!/usr/bin/env python3
"""Draws the program's icon: 32 by 32 pixels in the standard 16 colours,
a thin dark-red figure of two overlapping pages on a transparent ground.
Writes app.ico beside this script; run it again after changing the figure."""
import os
import struct

SIZE = 32
DARK_RED = 1  # index of (128, 0, 0) in the standard 16-colour palette
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

ink = [[False] * SIZE for _ in range(SIZE)]


def line(x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for s in range(steps + 1):
        x = x0 + (x1 - x0) * s // steps if steps else x0
        y = y0 + (y1 - y0) * s // steps if steps else y0
        ink[y][x] = True


def page(left, top, right, bottom):
    line(left, top, right - 5, top)          # top edge, up to the fold
    line(right - 5, top, right, top + 5)     # the folded corner
    line(right - 5, top, right - 5, top + 5)
    line(right - 5, top + 5, right, top + 5)
    line(right, top + 5, right, bottom)
    line(right, bottom, left, bottom)
    line(left, bottom, left, top)


page(3, 2, 19, 24)      # the page behind
page(12, 8, 28, 30)     # the page in front, with rows of text
for y in (15, 19, 23, 27):
    line(15, y, 25 if y != 27 else 21, y)

# Clear what the back page would draw through the front one.
for y in range(9, 30):
    for x in range(13, 28):
        if not (y in (15, 19, 23, 27) and 15 <= x <= (25 if y != 27 else 21)):
            ink[y][x] = False
page(12, 8, 28, 30)

xor = bytearray()
mask = bytearray()
for y in reversed(range(SIZE)):              # bitmaps are stored bottom-up
    for x in range(0, SIZE, 2):
        hi = DARK_RED if ink[y][x] else 0
        lo = DARK_RED if ink[y][x + 1] else 0
        xor.append(hi << 4 | lo)
    bits = 0
    for x in range(SIZE):
        bits = bits << 1 | (0 if ink[y][x] else 1)   # 1 = transparent
    mask += struct.pack(">I", bits)

header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                     len(xor) + len(mask), 0, 0, 16, 0)
palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
image = header + palette + bytes(xor) + bytes(mask)
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack(
    "<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16) + image

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "app.ico")
with open(out, "wb") as f:
    f.write(icon)
