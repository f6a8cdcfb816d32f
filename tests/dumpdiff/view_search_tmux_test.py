#!/usr/bin/env python3
"""dumpdiff --view's search and map in a real terminal (tmux, as
view_tmux_test.py drives it): a search typed, repeated forward to "not
found" and back, in either file; the map's columns at 200, 120 and 80
columns against dumpdiff's own listing of the pair; without colour.

    view_search_tmux_test.py PATH/TO/dumpdiff [unittest arguments]
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import view_tmux_test as vt  # noqa: E402
from cli_compiled_test import program  # noqa: E402

SEPARATOR = 3   # " | " between panes side by side
HEIGHT = 30


def layout(width, digits=8):
    """(side by side, rows, the first row's line and the map's column of each
    pane), with offsets of DIGITS digits."""
    pane = digits + 68  # the offset, 16 bytes in hex, their 16 characters
    if width >= 2 * (pane + 1) + SEPARATOR:
        rows = HEIGHT - 3
        return True, rows, (1, 1), (pane, pane + 1 + SEPARATOR + pane)
    rows = (HEIGHT - 4) // 2
    return False, rows, (1, rows + 2), (pane, pane)


def hunks(listing):
    """Each hunk's bytes in each file, as [start, end) pairs, from --shifts' lines."""
    def span(text):
        ends = [int(t, 16) for t in text.split("-")]
        return (ends[0], ends[-1] + 1) if len(ends) == 2 else (ends[0], ends[0])
    return [(span(line.split()[0]), span(line.split()[1])) for line in listing]


def top_after_message(screen):
    """The top row's offsets, where a message may come before them."""
    m = re.search(r"top ([0-9a-f]+) ([0-9a-f]+)  ", vt.status(screen))
    return (int(m.group(1), 16), int(m.group(2), 16)) if m else None


def reverse_video(line):
    """Of each column of a line that capture-pane -e wrote, whether it is in
    reverse video."""
    cells, reverse = [], False
    for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
        if m.group(2) is not None:
            cells.append(reverse)
            continue
        for code in (m.group(1) or "0").split(";"):
            if code in ("", "0"):
                reverse = False
            elif code == "7":
                reverse = True
            elif code == "27":
                reverse = False
    # capture-pane leaves out a line's last blanks, even in reverse video:
    # the first of them is in the attributes that are on.
    return cells + [reverse] + [False] * 300


class ViewSearchAndMap(vt.ViewBase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        rng = random.Random(32)
        # 320 KiB, past the search's read of 256 KiB; "\x7fELF" at the start,
        # across the read size and in the last bytes; 3 bytes inserted at 0x1000,
        # 64 KiB rewritten at 0x20000, "ELF" planted in FILE2.
        size = 0x50000
        a = bytearray(rng.randrange(256) for _ in range(size))
        for at in (0, 0x40000 - 2, size - 4):
            a[at:at + 4] = b"\x7fELF"
        a = bytes(a)
        b = bytearray(a[:0x1000] + b"ins" + a[0x1000:0x20000] + bytes(rng.randrange(256) for _ in range(0x10000))
                      + a[0x30000:])
        b[0x33333:0x33336] = b"ELF"
        self.a, self.b = a, bytes(b)
        self.write("a", self.a)
        self.write("b", self.b)

    def matches(self, data, pattern):
        found, at = [], data.find(pattern)
        while at >= 0:
            found.append(at)
            at = data.find(pattern, at + 1)
        return found

    def wait_on_top(self, side, offset):
        """Until the match at OFFSET of file SIDE is on the top row, or,
        within the last screen of the file, on the screen."""
        rows = layout(self.term.width)[1]
        size = len((self.a, self.b)[side])
        reach = 16 if offset + 16 * rows < size else 16 * rows
        return self.term.wait_for(
            lambda s: vt.top_offsets(s) and vt.top_offsets(s)[side] <= offset < vt.top_offsets(s)[side] + reach
            and "searching" not in vt.status(s) and "comparing" not in vt.status(s),
            why="(match at %x on the top row)" % offset)

    def test_search_typed_and_repeated(self):
        self.term = vt.Tmux(self.dir, width=200, height=HEIGHT)
        self.view("--shifts", "a", "b")
        self.wait_started()
        expected = self.matches(self.a, b"\x7fELF")
        self.assertEqual(len(expected), 3)
        self.term.keys("/")
        self.term.wait_for("Search a")
        self.term.literal("7f 45 4c 46")
        self.term.keys("Enter")
        self.wait_on_top(0, expected[0])
        coloured = self.term.screen(colour=True)
        self.assertRegex(coloured, r"\x1b\[[0-9;]*43m", "the match marked, yellow")
        for offset in expected[1:]:
            self.term.keys("\\;")  # (a lone ";" is tmux's own separator of commands)
            screen = self.wait_on_top(0, offset)
            if offset > 0x1000 and offset + 16 * 27 < len(self.a):
                # The aligned mode: FILE2's pane at the aligned place, 3 bytes on.
                first, second = vt.top_offsets(screen)
                self.assertEqual(second - first, 3)
        self.term.keys("\\;")
        self.term.wait_for(lambda s: "not found" in vt.status(s))
        self.term.literal(",")
        self.wait_on_top(0, expected[1])
        # The other file, a text, from the start.
        self.term.keys("g")
        self.term.wait_for(lambda s: vt.top_offsets(s) == (0, 0))
        self.term.keys("/", "Tab")
        self.term.wait_for("Search b")
        self.term.literal('"ELF"')
        self.term.keys("Enter")
        self.wait_on_top(1, self.matches(self.b, b"ELF")[0])
        self.term.keys("\\;")
        screen = self.wait_on_top(1, self.matches(self.b, b"ELF")[1])
        # A pattern that cannot be taken says why, and the view stays.
        before = top_after_message(screen)
        self.term.keys("/")
        self.term.wait_for("Search b")
        self.term.literal("7g")
        self.term.keys("Enter")
        screen = self.term.wait_for(lambda s: "not a hex digit: 'g'" in vt.status(s))
        self.assertEqual(top_after_message(screen), before)
        self.term.keys("q")
        self.assert_restored(0)

    def map_column(self, screen, width, side):
        side_by_side, rows, first, map_x = layout(width)
        lines = screen.split("\n")
        return "".join(lines[first[side] + r].ljust(width)[map_x[side]] for r in range(rows))

    def expected_map(self, listing, side, size, rows):
        """Of each cell, the marks it may show: a cell holding a listed
        hunk's byte shows '+' or '#'; one with none within a slice of its
        ends shows ' '; the cells in between may show either."""
        slice_bytes = -(-size // 4096)
        spans = [h[side] for h in hunks(listing) if h[side][0] < h[side][1]]
        cells = []
        for r in range(rows):
            start, end = r * size // rows, (r + 1) * size // rows
            holds = any(s < end - slice_bytes and e > start + slice_bytes for s, e in spans)
            near = any(s < end + slice_bytes and e > start - slice_bytes for s, e in spans)
            cells.append("+#" if holds else " " if not near else " +#")
        return cells

    def check_map(self, width, no_colour=False):
        self.term = vt.Tmux(self.dir, width=width, height=HEIGHT, name="w%d" % width)
        self.term.width = width
        self.view("--shifts", "a", "b", env={"NO_COLOR": "1"} if no_colour else None)
        self.wait_started()
        self.term.keys("End")
        screen = self.term.wait_for(lambda s: "compared all" in vt.status(s) and "comparing" not in vt.status(s))
        listing = vt.listing("--shifts", "a", "b", cwd=self.dir)
        side_by_side, rows, first, map_x = layout(width)
        for side, data in ((0, self.a), (1, self.b)):
            column = self.map_column(screen, width, side)
            cells = self.expected_map(listing, side, len(data), rows)
            for r, (mark, allowed) in enumerate(zip(column, cells)):
                self.assertIn(mark, allowed, "row %d of FILE%d's map at %d columns: %r" % (r, side + 1, width, column))
            self.assertNotIn(".", column)
        # The rows shown are in reverse video: at the end, the last cell only.
        coloured = self.term.screen(colour=True).split("\n")
        reversed_cells = [reverse_video(coloured[first[0] + r])[map_x[0]] for r in range(rows)]
        self.assertEqual(reversed_cells, [False] * (rows - 1) + [True], "the view's place on the map")
        if no_colour:
            self.assertNotRegex("\n".join(coloured), r"\x1b\[[0-9;]*3[0-7]m", "no colour")
        self.term.keys("q")
        self.assert_restored(0)

    def test_map_at_200_columns(self):
        self.check_map(200)

    def test_map_at_120_columns(self):
        self.check_map(120)

    def test_map_at_80_columns(self):
        self.check_map(80)

    def test_map_without_colour(self):
        self.check_map(120, no_colour=True)

    def test_map_of_two_builds_of_a_program(self):
        """The pair of cli_compiled_test.py: one function added in the middle,
        the code after it moved, its calls and pointers changed."""
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None:
            self.skipTest("no C compiler")
        for name, added in (("a", False), ("b", True)):
            with open(os.path.join(self.dir, name + ".c"), "w") as f:
                f.write(program(added))
            subprocess.run([compiler, "-O2", "-o", name, name + ".c"], cwd=self.dir, check=True)
        with open(os.path.join(self.dir, "a"), "rb") as f:
            self.a = f.read()
        with open(os.path.join(self.dir, "b"), "rb") as f:
            self.b = f.read()
        self.check_map(200)


class ViewSearchPastFourGiB(vt.ViewBase):
    """A 5 GiB sparse pair, 6 bytes inserted in FILE2 before 4 GiB: "\x7fELF"
    across 2^32 in FILE1 and in FILE1's last bytes, found from the start in
    the aligned mode (FILE2's pane 6 bytes on), then in FILE2 and back."""
    SIZE = 5 << 30
    AT = (1 << 32) - 2

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = vt.Tmux(self.dir, width=200, height=HEIGHT)
        for name, size, marks in (("a", self.SIZE, [(self.AT, b"\x7fELF"), (self.SIZE - 4, b"\x7fELF")]),
                                  ("b", self.SIZE + 6, [(0x1000, b"INSERT"), (self.AT + 6, b"\x7fELF"),
                                                        (self.SIZE + 2, b"\x7fELF")])):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.truncate(size)
                for offset, data in marks:
                    f.seek(offset)
                    f.write(data)

    def on_top(self, side, offset, reach=16):
        return lambda s: (top_after_message(s) and top_after_message(s)[side] <= offset
                          < top_after_message(s)[side] + reach
                          and "searching" not in vt.status(s) and "comparing" not in vt.status(s))

    def test_found_past_four_gib(self):
        self.view("--shifts", "a", "b")
        self.wait_started()
        self.term.keys("/")
        self.term.wait_for("Search a")
        self.term.literal("7f454c46")
        self.term.keys("Enter")
        screen = self.term.wait_for(self.on_top(0, self.AT), why="(across 4 GiB)")
        first, second = top_after_message(screen)
        self.assertEqual(second - first, 6)
        self.term.keys("\\;")
        self.term.wait_for(self.on_top(0, self.SIZE - 4, 16 * 27), why="(the last bytes)")
        self.term.keys("/", "Tab")
        self.term.wait_for("Search b")
        self.term.literal("7f 45 4c 46")
        self.term.keys("Enter")
        self.term.wait_for(self.on_top(1, self.SIZE + 2, 16 * 27), why="(FILE2's last bytes)")
        self.term.literal(",")
        self.term.wait_for(self.on_top(1, self.AT + 6), why="(back in FILE2)")
        self.term.keys("q")
        self.assert_restored(0)


class ViewMapHundredGiB(vt.ViewBase):
    """A 100 GiB sparse pair (6 bytes inserted 4 KiB before FILE2's end):
    End, stopped with Esc once the comparison is well on its way; each map
    cell before where it came is compared and the same, each after it not
    compared yet."""
    SIZE = 100 << 30

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = vt.Tmux(self.dir, width=200, height=HEIGHT)
        for name, size, marks in (("a", self.SIZE, [(self.SIZE // 2, b"mark")]),
                                  ("b", self.SIZE + 6, [(self.SIZE // 2, b"mark"), (self.SIZE - 4096, b"INSERT")])):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.truncate(size)
                for offset, data in marks:
                    f.seek(offset)
                    f.write(data)

    def test_map_while_comparing(self):
        self.view("--shifts", "a", "b")
        self.wait_started()
        self.term.keys("End")
        progress = re.compile(r"comparing [0-9a-f]+ (\d+)%")
        self.term.wait_for(lambda s: progress.search(vt.status(s)) and int(progress.search(vt.status(s)).group(1)) >= 15,
                           why="(the comparison on its way)")
        self.term.keys("Escape")
        screen = self.term.wait_for(lambda s: re.search(r"stopped.*compared \d+%", vt.status(s)))
        reached = int(re.search(r"compared (\d+)%", vt.status(screen)).group(1))
        rows = layout(200, digits=10)[1]
        for side in (0, 1):
            column = self.map_column(screen, side)
            for r, mark in enumerate(column):
                if (r + 1) * 100 < reached * rows:
                    self.assertIn(mark, " ", "row %d of %r, %d%% compared" % (r, column, reached))
                elif r * 100 > (reached + 1) * rows:
                    self.assertEqual(mark, ".", "row %d of %r, %d%% compared" % (r, column, reached))
        self.term.keys("q")
        self.assert_restored(0)

    def map_column(self, screen, side):
        side_by_side, rows, first, map_x = layout(200, digits=10)
        lines = screen.split("\n")
        return "".join(lines[first[side] + r].ljust(200)[map_x[side]] for r in range(rows))


def load_tests(loader, tests, pattern):
    """The 5 GiB and 100 GiB pairs run only when named: each has a ctest entry
    of its own."""
    return loader.loadTestsFromTestCase(ViewSearchAndMap)


if __name__ == "__main__":
    vt.DUMPDIFF = os.path.abspath(sys.argv.pop(1))
    unittest.main()
