#!/usr/bin/env python3
"""dumpdiff --shifts (and --json) run as a user runs them.

    cli_shifts_test.py PATH/TO/dumpdiff [unittest arguments]

Every listing is parsed back and checked: the hunks tile both files and
applying them to FILE1 gives FILE2. Planted edits give their exact lines;
the edit cost of small pairs is compared with GNU diff's shortest script
over the files written one byte per line.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest

import cli_test
import tar_recipe
from cli_test import Folder, reference_runs, summary

KIND = {"changed", "inserted", "deleted"}


# --- reading the listing back ------------------------------------------------

def parse_side(text):
    """'START-END' or 'OFFSET' as (offset, length)."""
    if "-" in text:
        start, end = text.split("-")
        return int(start, 16), int(end, 16) - int(start, 16) + 1
    return int(text, 16), 0


def parse_hunks(out):
    hunks = []
    for line in out.splitlines():
        first, second, kind = line.split(" ")
        (i, n), (j, m) = parse_side(first), parse_side(second)
        assert kind in KIND, line
        assert kind == ("inserted" if n == 0 else "deleted" if m == 0 else "changed"), line
        hunks.append((i, n, j, m))
    return hunks


def check_hunks(a, b, hunks):
    """The checker: tiling, equal stretches, and FILE1 made into FILE2."""
    made = bytearray()
    i = j = 0
    for k, (hi, n, hj, m) in enumerate(hunks):
        assert n > 0 or m > 0, hunks[k]
        assert hi - i == hj - j and hi >= i, ("stretch lengths", hunks[k])
        assert k == 0 or hi > i, ("touches the hunk before", hunks[k])
        assert a[i:hi] == b[j:hj], ("stretch differs", hunks[k])
        made += a[i:hi] + b[hj:hj + m]
        i, j = hi + n, hj + m
    assert len(a) - i == len(b) - j and a[i:] == b[j:], "after the last hunk"
    made += a[i:]
    assert bytes(made) == b, "applying the hunks"


def cost(hunks):
    return sum(max(n, m) for _, n, _, m in hunks)


def cheaper_joined(hunks):
    """The first two neighbours that one changed hunk over both and the equal
    bytes between them would list for less, or None."""
    for (i, n, j, m), (i2, n2, j2, m2) in zip(hunks, hunks[1:]):
        if max(i2 + n2 - i, j2 + m2 - j) < max(n, m) + max(n2, m2):
            return (i, n, j, m), (i2, n2, j2, m2)
    return None


def hunk_line(i, n, j, m):
    side = lambda o, l: "%08x" % o if l == 0 else "%08x-%08x" % (o, o + l - 1)
    kind = "inserted" if n == 0 else "deleted" if m == 0 else "changed"
    return "%s %s %s\n" % (side(i, n), side(j, m), kind)


def plant(a, edits, rng):
    """FILE2 from FILE1 and (offset, removed, inserted) edits in order; the planted hunks.

    The new bytes are drawn from values that the bytes they replace and their
    neighbours do not hold, so that no shorter script exists."""
    b, hunks, at = bytearray(), [], 0
    for offset, removed, inserted in edits:
        b += a[at:offset]
        taken = set(a[max(0, offset - 1):offset + removed + 1])
        free = [x for x in range(256) if x not in taken]
        hunks.append((offset, removed, len(b), inserted))
        b += bytes(rng.choice(free) for _ in range(inserted))
        at = offset + removed
    b += a[at:]
    return bytes(b), hunks


def joined(hunks, gap):
    """The hunks with those at most GAP equal bytes apart joined into one."""
    out = []
    for i, n, j, m in hunks:
        if out and i - (out[-1][0] + out[-1][1]) <= gap:
            oi, _, oj, _ = out[-1]
            out[-1] = (oi, i + n - oi, oj, j + m - oj)
        else:
            out.append((i, n, j, m))
    return out


def shift_summary(hunks, a):
    """The summary line of a complete listing of HUNKS on FILE1 A."""
    plural = lambda count, one, many: "%d %s" % (count, one if count == 1 else many)
    kinds = [[h for h in hunks if h[1] > 0 and h[3] > 0], [h for h in hunks if h[1] == 0],
             [h for h in hunks if h[3] == 0]]
    text = plural(len(hunks), "hunk", "hunks") + ": %d changed" % len(kinds[0])
    if kinds[0]:
        text += " (%s of a, %d of b)" % (plural(sum(h[1] for h in kinds[0]), "byte", "bytes"),
                                        sum(h[3] for h in kinds[0]))
    for name, bytes_of, kind in (("inserted", 3, kinds[1]), ("deleted", 1, kinds[2])):
        text += ", %d %s" % (len(kind), name)
        if kind:
            text += " (%s)" % plural(sum(h[bytes_of] for h in kind), "byte", "bytes")
    text += "; %s matched" % plural(len(a) - sum(h[1] for h in hunks), "byte", "bytes")
    return summary(text)


def diff_cost(folder, a, b):
    """Added plus deleted lines of GNU diff --minimal over one byte per line."""
    for name, data in (("a.lines", a), ("b.lines", b)):
        folder.write(name, b"".join(b"%02x\n" % x for x in data))
    done = subprocess.run(["diff", "--minimal", "a.lines", "b.lines"], cwd=folder.dir,
                          stdout=subprocess.PIPE, check=False)
    lines = done.stdout.decode().splitlines()
    return sum(1 for line in lines if line[:2] in ("< ", "> "))


# --- the tests ---------------------------------------------------------------

class Shifts(Folder):
    def shifts(self, *args, **kwargs):
        code, out, err = self.dumpdiff("--shifts", *args, **kwargs)
        return code, out, err

    def test_planted_edits_exact_text_json_and_summary(self):
        rng = random.Random(1)
        a = rng.randbytes(300000)
        b, planted = plant(a, [(0, 0, 3), (1000, 16, 16), (70000, 0, 4096), (150000, 300, 0),
                               (200000, 10, 20), (299990, 10, 1)], rng)
        self.pair(a, b)
        code, out, err = self.shifts("a", "b")
        self.assertEqual(out, "".join(hunk_line(*h) for h in planted))
        self.assertEqual(code, 1)
        self.assertEqual(err, summary("6 hunks: 3 changed (36 bytes of a, 37 of b), 2 inserted "
                                      "(4099 bytes), 1 deleted (300 bytes); 299664 bytes matched"))
        code, out, err = self.shifts("--json", "a", "b")
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(objects, [{"kind": hunk_line(*h).split()[-1],
                                    "file1": {"offset": h[0], "length": h[1]},
                                    "file2": {"offset": h[2], "length": h[3]}} for h in planted])
        self.assertEqual(code, 1)

    def test_literal_lines(self):
        self.pair(b"0123456789abcdef" * 8, b"0123456789abcdef" * 2 + b"NEW" + b"0123456789abcdef" * 6)
        code, out, _ = self.shifts("a", "b")
        self.assertEqual((code, out), (1, "00000020 00000020-00000022 inserted\n"))
        code, out, _ = self.shifts("--json", "b", "a")
        self.assertEqual(out, '{"kind":"deleted","file1":{"offset":32,"length":3},'
                              '"file2":{"offset":32,"length":0}}\n')

    def test_identical_empty_and_one_empty(self):
        cases = [  # FILE1, FILE2, exit status, lines, summary
            (b"", b"", 0, "", "identical, 0 bytes compared"),
            (b"xyz" * 100, b"xyz" * 100, 0, "", "identical, 300 bytes compared"),
            (b"", b"xyz", 1, "00000000 00000000-00000002 inserted\n",
             "1 hunk: 0 changed, 1 inserted (3 bytes), 0 deleted; 0 bytes matched"),
            (b"q", b"", 1, "00000000-00000000 00000000 deleted\n",
             "1 hunk: 0 changed, 0 inserted, 1 deleted (1 byte); 0 bytes matched"),
        ]
        for a, b, status, lines, text in cases:
            with self.subTest(a=a[:6], b=b[:6]):
                self.pair(a, b)
                self.assertEqual(self.shifts("a", "b"), (status, lines, summary(text)))

    def test_hard_inputs(self):
        rng = random.Random(2)
        r1, r2 = rng.randbytes(65536), rng.randbytes(65536)
        zeros = bytes(1 << 20)
        record = lambda n: n.to_bytes(8, "little") + bytes(range(256)) * 15 + b"\x55" * 248
        records = b"".join(record(n) for n in range(300))
        text = b"".join(b"line %d of the text, and some words\n" % n for n in range(5000))
        base = rng.randbytes(1 << 20)
        moved_x, moved_y, moved_z = rng.randbytes(100000), rng.randbytes(20000), rng.randbytes(100000)
        ins = b"\x7f" + rng.randbytes(998) + b"\x7f"
        cases = [  # name, FILE1, FILE2, the exact lines
            ("zeros around an insertion", r1 + zeros + r2, r1 + zeros[:500000] + ins + zeros[500000:] + r2,
             hunk_line(65536 + 500000, 0, 65536 + 500000, 1000)),
            ("repeated records, one inserted and one deleted", records,
             records[:4096 * 100] + record(999) + records[4096 * 100:4096 * 200] + records[4096 * 201:],
             hunk_line(4096 * 100, 0, 4096 * 100, 4096) + hunk_line(4096 * 200, 4096, 4096 * 201, 0)),
            ("text with a line inserted", text,
             text[:text.index(b"line 2500 ")] + b"an inserted line\n" + text[text.index(b"line 2500 "):],
             hunk_line(text.index(b"line 2500 "), 0, text.index(b"line 2500 "), 17)),
            ("a file against itself with its start cut", base, base[12345:], hunk_line(0, 12345, 0, 0)),
            ("edit at byte 0", base, b"\x00\x01" + base[1:] if base[0] not in (0, 1) else b"\xfe\xff" + base[1:],
             None),
            ("edit at the last byte", base, base[:-1] + bytes([base[-1] ^ 1]),
             hunk_line(len(base) - 1, 1, len(base) - 1, 1)),
            ("a moved block", moved_x + moved_y + moved_z, moved_x + moved_z + moved_y,
             hunk_line(100000, 20000, 100000, 0) + hunk_line(220000, 0, 200000, 20000)),
            ("unrelated files", rng.randbytes(300000), rng.randbytes(200000),
             hunk_line(0, 300000, 0, 200000)),
        ]
        for name, a, b, lines in cases:
            with self.subTest(name):
                self.pair(a, b)
                code, out, _ = self.shifts("a", "b")
                self.assertEqual(code, 1)
                hunks = parse_hunks(out)
                check_hunks(a, b, hunks)
                if lines is not None:
                    self.assertEqual(out, lines)
                else:
                    self.assertEqual(cost(hunks), 2)

    def test_edit_cost_against_gnu_diff(self):
        """Insertions and deletions only, apart: as few bytes as diff's shortest script."""
        rng = random.Random(3)
        for pair in range(25):
            a = rng.randbytes(rng.randrange(200, 3000))
            edits, at = [], 0
            while True:
                at += rng.randrange(1, 400)
                length = rng.randrange(1, 60)
                if at + length >= len(a):
                    break
                edits.append((at, length, 0) if rng.random() < 0.5 else (at, 0, length))
                at += length + length + 1  # farther from the next edit than its length
            b, _ = plant(a, edits, rng)
            self.pair(a, b)
            code, out, _ = self.shifts("a", "b")
            hunks = parse_hunks(out)
            check_hunks(a, b, hunks)
            self.assertEqual(sum(n + m for _, n, _, m in hunks), diff_cost(self, a, b), "pair %d" % pair)

    def test_rows(self):
        a = bytes(range(64))
        b = a[:20] + b"\xaa\xbb" + a[20:40] + a[45:]
        self.pair(a, b)
        code, out, _ = self.shifts("--rows", "a", "b")
        self.assertEqual(code, 1)
        self.assertEqual(out,
                         "00000014 00000014-00000015 inserted\n"
                         "1 00000010  10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f\n"
                         "2 00000010  10 11 12 13 aa bb 14 15 16 17 18 19 1a 1b 1c 1d\n"
                         "                        ^^ ^^\n"
                         "00000028-0000002c 0000002a deleted\n"
                         "1 00000020  20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f\n"
                         "                                    ^^ ^^ ^^ ^^ ^^\n"
                         "2 00000020  1e 1f 20 21 22 23 24 25 26 27 2d 2e 2f 30 31 32\n")
        code, out, _ = self.shifts("--rows", "--color=always", "a", "b")
        self.assertIn("2 00000010  10 11 12 13 \x1b[32maa\x1b[0m \x1b[32mbb\x1b[0m 14 15", out)
        self.assertNotIn("^^", out)
        # At the end of a file: the line before the end, nothing marked.
        self.pair(a, a + b"++")
        code, out, _ = self.shifts("--rows", "a", "b")
        self.assertEqual(out, "00000040 00000040-00000041 inserted\n"
                              "1 00000030  30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f\n"
                              "2 00000040  2b 2b\n"
                              "            ^^ ^^\n")

    def test_window(self):
        rng = random.Random(4)
        a = rng.randbytes(1 << 20)
        b = a[:100000] + rng.randbytes(200000) + a[100000:]
        self.pair(a, b)
        code, out, _ = self.shifts("a", "b")
        self.assertEqual(out, hunk_line(100000, 0, 100000, 200000))
        # A block longer than the window: one changed hunk until the files
        # agree again within it, here only in the common tail.
        code, out, err = self.shifts("--window", "64K", "a", "b")
        hunks = parse_hunks(out)
        check_hunks(a, b, hunks)
        self.assertEqual(len(hunks), 1)
        i, n, j, m = hunks[0]
        self.assertEqual((i, j, m - n), (100000, 100000, 200000))
        self.assertEqual(code, 1)
        self.assertEqual(self.shifts("--window=65536", "a", "b")[1], out)

    def test_stream(self):
        rng = random.Random(5)
        a = rng.randbytes(3 << 20)
        b, planted = plant(a, [(10, 0, 7), (1 << 20, 5000, 0), (2 << 20, 3, 3)], rng)
        self.pair(a, b)
        expected = "".join(hunk_line(*h) for h in planted)
        for args, data in [(("-", "b"), a), (("a", "-"), b)]:
            with self.subTest(args):
                code, out, err = self.shifts(*args, stdin_bytes=data)
                self.assertEqual((code, out), (1, expected))
                self.assertIn("3 hunks", err)

    def test_quiet_max_threads_and_chunk_sizes(self):
        rng = random.Random(6)
        a = rng.randbytes(500000)
        b, planted = plant(a, [(100, 0, 1), (1000, 1, 0), (200000, 2, 2), (400000, 0, 9)], rng)
        self.pair(a, b)
        self.assertEqual(self.shifts("-s", "a", "b"), (1, "", ""))
        self.assertEqual(self.shifts("-s", "a", "a"), (0, "", ""))
        code, out, err = self.shifts("--max", "2", "a", "b")
        self.assertEqual((code, out), (1, hunk_line(*planted[0]) + hunk_line(*planted[1])))
        self.assertTrue(err.endswith("; stopped after 2 hunks (--max)\n"), err)
        expected = "".join(hunk_line(*h) for h in planted)
        for threads, chunk in [("1", "7"), ("3", "4096"), ("8", "1048576")]:
            with self.subTest(threads=threads, chunk=chunk):
                code, out, _ = self.shifts("--threads", threads, "--chunk-size", chunk, "a", "b")
                self.assertEqual((code, out), (1, expected))

    def test_the_same_list_for_every_thread_count_after_a_long_run(self):
        """Files that end in a run longer than the window: where the files agree
        again does not depend on --threads, and is where the write ends."""
        rng = random.Random(7)
        a = rng.randbytes(1 << 20) + bytes(40000000)
        write = b"\x01" + rng.randbytes(99998) + b"\x01"
        b = a[:0x101000] + write + a[0x101000 + len(write):]
        self.pair(a, b)
        expected = hunk_line(0x101000, len(write), 0x101000, len(write))
        for threads in ("1", "2", "4", "15"):
            with self.subTest(threads=threads):
                self.assertEqual(self.shifts("--threads", threads, "a", "b")[:2], (1, expected))
        self.assertEqual(self.shifts("-", "b", stdin_bytes=a)[:2], (1, expected))

    def test_one_member_removed_from_a_tar(self):
        """An archive made by Python's tarfile, many small members and links
        with headers alike, against the same archive without one member of
        18,663 bytes: that member's blocks are deleted, nothing more."""
        members = tar_recipe.tar_members(random.Random(8))
        a, b = tar_recipe.tar_bytes(members), tar_recipe.tar_bytes(members, tar_recipe.REMOVED)
        self.pair(a, b)
        code, out, _ = self.shifts("a", "b")
        hunks = parse_hunks(out)
        check_hunks(a, b, hunks)
        # The member's header and its 37 blocks, and the archive's end
        # padded to a record of 10240 bytes: 20480 bytes less. They are
        # deleted; what changes besides lies within one header (the next
        # member's name, size and checksum where the removed one's were).
        self.assertEqual(len(a) - len(b), 20480)
        self.assertEqual(sum(n for _, n, _, m in hunks if m == 0), 20480, out)
        changed = [(i, n) for i, n, _, m in hunks if m > 0]
        self.assertTrue(all(n == m for _, n, _, m in hunks if m > 0), out)
        self.assertLessEqual(changed[-1][0] + changed[-1][1] - changed[0][0], 512, out)

    def test_usage_errors(self):
        self.pair(b"a", b"b")
        cases = [
            (["--window", "1M"], "--window works only with --shifts"),
            (["--shifts", "--window", "1000"],
             "invalid --window value '1000' (a size in bytes from 64K to 1G; K, M and G multiply by 1024)"),
            (["--shifts", "--window", "2G"],
             "invalid --window value '2G' (a size in bytes from 64K to 1G; K, M and G multiply by 1024)"),
            (["--json", "--rows"], "--json and --rows cannot be combined"),
            (["--shifts=1"], "option '--shifts' takes no value"),
        ]
        for args, message in cases:
            with self.subTest(args):
                self.assertEqual(self.dumpdiff(*args, "a", "b"),
                                 (2, "", "dumpdiff: %s\nTry 'dumpdiff --help'.\n" % message))

    def test_help_names_the_options(self):
        code, out, _ = self.dumpdiff("--help")
        for option in ["--shifts", "--window SIZE", "--json"]:
            self.assertIn(option, out)


class ShiftsMerge(Folder):
    """--merge GAP with --shifts: hunks at most GAP equal bytes apart joined."""

    def shifts(self, *args, **kwargs):
        return self.dumpdiff("--shifts", *args, **kwargs)

    def pairs(self):
        rng = random.Random(8)
        a = rng.randbytes(200000)
        # Equal stretches of 20, 33, 40, 100 and 5000 bytes between the hunks,
        # and edits a few bytes apart, which the aligner splits.
        b, _ = plant(a, [(1000, 0, 5), (1020, 4, 0), (1057, 2, 2), (1099, 0, 1), (1200, 1, 0),
                         (6201, 30, 31), (90000, 0, 2), (90005, 3, 0), (90012, 1, 1),
                         (199990, 10, 3)], rng)
        yield "planted edits", a, b
        yield "a pointer-like change every 48 bytes", a, bytes(
            x ^ 0x5a if k % 48 < 4 and 50000 <= k < 60000 else x for k, x in enumerate(a))
        yield "an insertion and a deletion 40 bytes apart", a, a[:500] + b"\0\1\2" + a[500:540] + a[560:]
        yield "unrelated files", rng.randbytes(3000), rng.randbytes(5000)
        yield "identical files", a, a

    def test_joined_list_applies_and_gap_zero_is_no_merging(self):
        for name, a, b in self.pairs():
            self.pair(a, b)
            code, out, err = self.shifts("a", "b")
            hunks = parse_hunks(out)
            for gap in [0, 1, 20, 33, 40, 100, 4999, 5000, 1 << 40]:
                with self.subTest(name, gap=gap):
                    merged = self.shifts("--merge", str(gap), "a", "b")
                    if gap == 0:
                        self.assertEqual(merged, (code, out, err))
                    got = parse_hunks(merged[1])
                    check_hunks(a, b, got)
                    self.assertEqual(got, joined(hunks, gap))
                    self.assertEqual(merged[0], 1 if a != b else 0)
                    self.assertEqual(merged[2], shift_summary(got, a) if a != b else err)
                    # Text and JSON give the same hunks.
                    _, out_json, _ = self.shifts("--json", "--merge=%d" % gap, "a", "b")
                    self.assertEqual([(o["file1"]["offset"], o["file1"]["length"], o["file2"]["offset"],
                                       o["file2"]["length"]) for o in map(json.loads, out_json.splitlines())],
                                     got)

    def test_joined_kinds_lines_and_max(self):
        a = bytes(range(64))
        b = a[:20] + b"\xaa\xbb" + a[20:40] + a[45:]
        self.pair(a, b)
        # An insertion and a deletion 20 equal bytes apart: one changed hunk
        # over both and the bytes between, its two sides of different lengths.
        self.assertEqual(self.shifts("--merge", "19", "a", "b")[1],
                         "00000014 00000014-00000015 inserted\n00000028-0000002c 0000002a deleted\n")
        code, out, err = self.shifts("--merge", "20", "a", "b")
        self.assertEqual((code, out), (1, "00000014-0000002c 00000014-00000029 changed\n"))
        self.assertEqual(err, summary("1 hunk: 1 changed (25 bytes of a, 22 of b), 0 inserted, 0 deleted; "
                                      "39 bytes matched"))
        # Its lines are those of its start in both files, the whole joined
        # hunk marked.
        code, out, _ = self.shifts("--rows", "--merge", "20", "a", "b")
        self.assertEqual(out,
                         "00000014-0000002c 00000014-00000029 changed\n"
                         "1 00000010  10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f\n"
                         "                        ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^\n"
                         "1 00000020  20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f\n"
                         "            ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^\n"
                         "2 00000010  10 11 12 13 aa bb 14 15 16 17 18 19 1a 1b 1c 1d\n"
                         "                        ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^\n"
                         "2 00000020  1e 1f 20 21 22 23 24 25 26 27 2d 2e 2f 30 31 32\n"
                         "            ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^ ^^\n")
        # --max counts the joined hunks.
        _, a, b = next(self.pairs())
        self.pair(a, b)
        every = parse_hunks(self.shifts("--merge", "40", "a", "b")[1])
        self.assertGreater(len(every), 3)
        code, out, err = self.shifts("--merge", "40", "--max", "3", "a", "b")
        self.assertEqual((code, parse_hunks(out)), (1, every[:3]))
        self.assertTrue(err.endswith("; stopped after 3 hunks (--max)\n"), err)
        code, out, err = self.shifts("--merge", "40", "--max", str(len(every)), "a", "b")
        self.assertEqual((code, parse_hunks(out), err), (1, every, shift_summary(every, a)))
        self.assertEqual(self.shifts("-s", "--merge", "40", "a", "b"), (1, "", ""))

    def test_help_tells_of_merge_with_shifts(self):
        _, out, _ = self.dumpdiff("--help")
        self.assertRegex(out, r"--merge GAP +join runs at most GAP equal bytes apart \(with --shifts,\n +hunks")


class ShiftsProgress(Folder):
    """The progress line of --shifts: as in the same-offset mode."""

    run_on_terminal = cli_test.Progress.run_on_terminal

    def test_progress_on_a_terminal(self):
        code, out, err = self.run_on_terminal("--shifts")
        self.assertEqual((code, out), (0, b""))
        self.assertRegex(err, r"\rdumpdiff: [0-9.]+ [KM]?i?B, [0-9.]+ [KMG]?i?B/s *")
        *_, last_drawn, blanks, closing = err.replace("\r\n", "\n").split("\r")
        self.assertEqual(closing, "dumpdiff: identical, 60000 bytes compared\n")
        self.assertEqual(blanks, " " * len(blanks))
        code, _, err = self.run_on_terminal("--shifts", "--no-progress")
        self.assertEqual(code, 0)
        self.assertNotIn("\r", err.replace("\r\n", "\n"))


class Json(Folder):
    """--json in the same-offset mode: one object per run, the tail named."""

    def test_runs_and_tail(self):
        rng = random.Random(7)
        a = rng.randbytes(20000)
        b = bytearray(a)
        for i in [0, 1, 2, 500, 19999]:
            b[i] ^= 1
        b = bytes(b) + b"tail"
        self.write("a", a)
        self.write('b "x"', b)
        code, out, _ = self.dumpdiff("--json", "a", 'b "x"')
        expected = [{"kind": "differ", "offset": f, "length": l - f + 1, "count": c}
                    for f, l, c in reference_runs(a, b)]
        expected.append({"kind": "only_in", "file": 2, "name": 'b "x"', "offset": 20000,
                         "length": 4, "count": 4})
        self.assertEqual([json.loads(line) for line in out.splitlines()], expected)
        self.assertEqual(code, 1)
        self.assertEqual(self.dumpdiff("--json", "--merge", "600", "a", 'b "x"')[1].splitlines()[0],
                         '{"kind":"differ","offset":0,"length":501,"count":4}')


class ShiftsPastFourGiB(Folder):
    """A sparse pair past 4 GiB: an insertion below 2^32 and a deletion above."""

    def test_sparse_pair(self):
        size = 5 << 30
        self.write_sparse("a", size, [(0x80000000, b"mark"), (0x100000100, b"DELME"), (0x120000000, b"end")])
        self.write_sparse("b", size - 2, [(0x1000, b"\1\2\3"), (0x80000003, b"mark"), (0x11ffffffe, b"end")])
        code, out, err = self.dumpdiff("--shifts", "a", "b")
        self.assertEqual(out, "00001000 00001000-00001002 inserted\n"
                              "100000100-100000104 100000103 deleted\n")
        self.assertEqual(code, 1)
        self.assertEqual(err, summary("2 hunks: 0 changed, 1 inserted (3 bytes), 1 deleted (5 bytes); "
                                      "5368709115 bytes matched"))


class ShiftsLongRuns(Folder):
    """Writes into a run of zeros far longer than the window, at the default
    window: the files agree again at the shift they had, and one changed hunk
    lists the write (an insertion of its length agrees as far as the window
    lets either be measured, and would need a deletion as long where the run
    ends, half a gibibyte later); an insertion there is one inserted hunk."""

    def test_writes_into_a_gibibyte_of_zeros(self):
        size, at = 1 << 30, 1 << 29
        self.write_sparse("a", size, [])
        rng = random.Random(31)
        for length in (1, 5, 100, 4096):
            written = bytes(rng.randrange(1, 256) for _ in range(length))
            self.write_sparse("b", size, [(at, written)])
            for args in ((), ("--threads", "1")):
                with self.subTest(length=length, args=args):
                    code, out, err = self.dumpdiff("--shifts", *args, "a", "b")
                    self.assertEqual(out, hunk_line(at, length, at, length))
                    self.assertEqual(code, 1)
        # Inserted instead: as cheap as a write where the place is chosen,
        # told apart where the run ends, half a gibibyte on: one insertion.
        for length in (1000, 4096):
            inserted = bytes(rng.randrange(1, 256) for _ in range(length))
            self.write_sparse("c", size + length, [(at, inserted)])
            code, out, err = self.dumpdiff("--shifts", "a", "c")
            self.assertEqual(out, hunk_line(at, 0, at, length))
            code, out, err = self.dumpdiff("--shifts", "c", "a")
            self.assertEqual(out, hunk_line(at, length, at, 0))
        # FILE1 read as a stream: the same list.
        with open(os.path.join(self.dir, "a"), "rb") as stream:
            done = subprocess.run([cli_test.DUMPDIFF, "--shifts", "-", "b"], cwd=self.dir, stdin=stream,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(done.stdout.decode(), hunk_line(at, 4096, at, 4096))
        self.assertEqual(done.returncode, 1)
        # And the insertion: the run's start is far behind the stream's
        # window, but the written bytes were kept and the rest is FILE2's.
        with open(os.path.join(self.dir, "a"), "rb") as stream:
            done = subprocess.run([cli_test.DUMPDIFF, "--shifts", "-", "c"], cwd=self.dir, stdin=stream,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(done.stdout.decode(), hunk_line(at, 0, at, 4096))


if __name__ == "__main__":
    cli_test.DUMPDIFF = os.path.abspath(sys.argv.pop(1))
    quick = ["Shifts", "ShiftsMerge", "ShiftsProgress", "Json"]
    unittest.main(defaultTest=quick if len(sys.argv) == 1 else None)
