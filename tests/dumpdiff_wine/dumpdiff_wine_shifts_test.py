#!/usr/bin/env python3
"""dumpdiff.exe --shifts and --json under Wine.

A small pair with planted edits (the text and JSON lines exactly, with the
Windows line ends, from files and from a pipe), and a sparse pair past
4 GiB with an insertion below 2^32 and a deletion above it: the offsets of
both files need more than 32 bits on the 32-bit build as on the 64-bit one.
"""
import json
import os
import random
import unittest

import wine_console as wc
from wine_console import crlf_lines, dumpdiff, stderr_lines

SIZE = 5 << 30


def make_sparse(path, size, marks):
    with open(path, "wb") as f:
        f.truncate(size)
        for offset, data in marks:
            f.seek(offset)
            f.write(data)


class Shifts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wc.prepare_prefix()
        cls.dir = wc.fresh_folder("shifts")

    @classmethod
    def tearDownClass(cls):
        wc.fresh_folder("shifts")  # the 5 GiB pair goes
        wc.end_prefix()

    def test_planted_edits(self):
        rng = random.Random(1)
        a = rng.randbytes(3 << 20)
        # New bytes unlike their neighbours, so that each hunk is the only
        # shortest one.
        filler = next(x for x in range(256) if x not in (a[99], a[100]))
        changed = bytes([a[2 << 20] ^ 0xff, a[(2 << 20) + 1] ^ 0xff])
        b = (a[:100] + bytes([filler]) * 7 + a[100:1 << 20] + a[(1 << 20) + 4096:2 << 20] + changed +
             a[(2 << 20) + 2:])
        assert a[(1 << 20) - 1] != a[(1 << 20) + 4095] and a[1 << 20] != a[(1 << 20) + 4096]
        for name, data in (("a.bin", a), ("b.bin", b)):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        expected = ["00000064 00000064-0000006a inserted",
                    "00100000-00100fff 00100007 deleted",
                    "00200000-00200001 001ff007-001ff008 changed"]
        code, out, err = dumpdiff(["--shifts", "a.bin", "b.bin"], self.dir)
        self.assertEqual((code, crlf_lines(out)), (1, expected), err)
        self.assertEqual(stderr_lines(err), ["dumpdiff: 3 hunks: 1 changed (2 bytes of a.bin, 2 of b.bin), "
                                             "1 inserted (7 bytes), 1 deleted (4096 bytes); "
                                             "3141630 bytes matched"])
        code, out, _ = dumpdiff(["--shifts", "--json", "-", "b.bin"], self.dir, stdin_file="a.bin")
        self.assertEqual(code, 1)
        self.assertEqual([json.loads(line) for line in crlf_lines(out)],
                         [{"kind": "inserted", "file1": {"offset": 100, "length": 0},
                           "file2": {"offset": 100, "length": 7}},
                          {"kind": "deleted", "file1": {"offset": 1 << 20, "length": 4096},
                           "file2": {"offset": (1 << 20) + 7, "length": 0}},
                          {"kind": "changed", "file1": {"offset": 2 << 20, "length": 2},
                           "file2": {"offset": (2 << 20) - 4089, "length": 2}}])

    def test_sparse_pair_past_4_gib(self):
        make_sparse(os.path.join(self.dir, "first.bin"), SIZE,
                    [(0x80000000, b"mark"), (0x100000100, b"DELME"), (0x120000000, b"end")])
        make_sparse(os.path.join(self.dir, "second.bin"), SIZE - 2,
                    [(0x1000, b"\1\2\3"), (0x80000003, b"mark"), (0x11ffffffe, b"end")])
        code, out, err = dumpdiff(["--shifts", "first.bin", "second.bin"], self.dir, timeout=600)
        self.assertEqual(code, 1, err)
        self.assertEqual(crlf_lines(out), ["00001000 00001000-00001002 inserted",
                                           "100000100-100000104 100000103 deleted"])
        self.assertEqual(stderr_lines(err), ["dumpdiff: 2 hunks: 0 changed, 1 inserted (3 bytes), "
                                             "1 deleted (5 bytes); 5368709115 bytes matched"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
