#!/usr/bin/env python3
"""dumpdiff.exe under Wine on a sparse pair larger than 4 GiB.

Differences lie just below, across and just above 2^32 and at the end, and
the second file is longer: every line's offsets need more than 32 bits, on
the 32-bit build as on the 64-bit one. A byte at 0x10 equals in both files,
so reading 0x100000010 at a truncated offset shows as a missing run.
"""
import os
import unittest

import wine_console as wc
from wine_console import crlf_lines, dumpdiff, stderr_lines

SIZE = 5 << 30
TAIL = 16
SECOND_NAME = "大きい_큰.bin"

# offset: (byte of the first file, byte of the second); all other bytes are 0
BYTES = {
    0x10: (0x33, 0x33),
    0xFFFFFFF0: (0x55, 0x56),
    0xFFFFFFFF: (0x00, 0x11),
    0x100000000: (0x00, 0x22),
    0x100000010: (0x00, 0x33),
    0x100000011: (0x77, 0x77),
    SIZE - 1: (0x44, 0x00),
    SIZE + TAIL - 1: (None, 0x99),
}


def expected_lines():
    # The byte loop, over the only bytes that are not zero in either file.
    differing = sorted(p for p, (x, y) in BYTES.items() if p < SIZE and x != y)
    lines, i = [], 0
    while i < len(differing):
        j = i
        while j + 1 < len(differing) and differing[j + 1] == differing[j] + 1:
            j += 1
        lines.append("%08x-%08x %d" % (differing[i], differing[j], j - i + 1))
        i = j + 1
    lines.append("%08x-%08x %d only in %s" % (SIZE, SIZE + TAIL - 1, TAIL, SECOND_NAME))
    return lines


def make_sparse(path, size, which):
    with open(path, "wb") as f:
        f.truncate(size)
        for offset, pair in BYTES.items():
            if pair[which] is not None and offset < size:
                f.seek(offset)
                f.write(bytes([pair[which]]))


class Sparse(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wc.prepare_prefix()
        cls.dir = wc.fresh_folder("sparse")
        make_sparse(os.path.join(cls.dir, "first.bin").encode(), SIZE, 0)
        make_sparse(os.path.join(cls.dir, SECOND_NAME).encode("utf-8"), SIZE + TAIL, 1)

    @classmethod
    def tearDownClass(cls):
        wc.fresh_folder("sparse")  # the 5 GiB pair goes
        wc.end_prefix()

    def test_offsets_past_4_gib(self):
        self.assertEqual(expected_lines()[:4], ["fffffff0-fffffff0 1", "ffffffff-100000000 2",
                                                "100000010-100000010 1", "13fffffff-13fffffff 1"])
        code, out, err = dumpdiff(["first.bin", SECOND_NAME], self.dir, timeout=600)
        self.assertEqual(code, 1, err)
        self.assertEqual(crlf_lines(out), expected_lines())
        lines = stderr_lines(err)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("%d bytes compared" % SIZE, lines[0])
        self.assertTrue(lines[0].endswith("; %s is longer by %d bytes" % (SECOND_NAME, TAIL)), lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
