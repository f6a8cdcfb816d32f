#!/usr/bin/env python3
"""dumpdiff --shifts on a real pair: two builds of one small program.

    cli_compiled_test.py PATH/TO/dumpdiff C_COMPILER [unittest arguments]

The test writes a C program of a few hundred functions and a table of
pointers to them, builds it with the compiler the build uses, then builds it
again with one function added in the middle (and in the table): the code
after it moves, and every call into it and pointer to it changes, as between
two releases of a program. The listing of the two builds is parsed back and
applied to the first, which must give the second; so must the listing with
--merge. Skips only when no C compiler is found.
"""
import os
import shutil
import subprocess
import sys
import unittest

import cli_test
from cli_test import Folder
from cli_shifts_test import cheaper_joined, check_hunks, joined, parse_hunks

COMPILER = None

FUNCTIONS = 300
ADDED_AT = FUNCTIONS // 2


def program(with_added):
    """C source: FUNCTIONS functions (one more in the middle when asked), a
    table of pointers to them and a main that calls them through it."""
    parts = ["#include <stdio.h>\n#include <string.h>\n\n"]
    names = []
    for k in range(FUNCTIONS):
        if with_added and k == ADDED_AT:
            parts.append("long added_function(long x) {\n"
                         "  long sum = 0;\n"
                         "  for (long i = 0; i < (x & 63); ++i) sum += (i * 2654435761u) ^ (sum >> 3);\n"
                         "  return sum + (long)strlen(\"a function that the second build has\");\n"
                         "}\n\n")
            names.append("added_function")
        parts.append("long step%d(long x) {\n"
                     "  static const int table[] = {%s};\n"
                     "  long value = x * %d + %d;\n"
                     "  for (int i = 0; i < %d; ++i) value = (value ^ table[i %% %d]) * %d + (value >> %d);\n"
                     "  if (value %% %d == 0) printf(\"step %d: %%ld\\n\", value);\n"
                     "  return value;\n"
                     "}\n\n" % (k, ", ".join(str((k * 37 + i * 11) % 251) for i in range(3 + k % 7)),
                                k + 3, k * 7 + 1, 2 + k % 5, 3 + k % 7, 31 + 2 * (k % 13), 1 + k % 9,
                                97 + k, k))
        names.append("step%d" % k)
    parts.append("long (*const steps[])(long) = {%s};\n\n" % ", ".join(names))
    parts.append("int main(int argc, char **argv) {\n"
                 "  long value = argc;\n"
                 "  (void)argv;\n"
                 "  for (unsigned k = 0; k < sizeof steps / sizeof steps[0]; ++k) value = steps[k](value);\n"
                 "  printf(\"%ld\\n\", value);\n"
                 "  return 0;\n"
                 "}\n")
    return "".join(parts)


class CompiledPrograms(Folder):
    def setUp(self):
        super().setUp()
        if COMPILER is None:
            self.skipTest("no C compiler found")

    def build(self, name, source):
        self.write(name + ".c", source.encode())
        done = subprocess.run([COMPILER, "-O2", "-o", name, name + ".c"], cwd=self.dir,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_two_builds_one_with_a_function_added(self):
        a = self.build("a", program(False))
        b = self.build("b", program(True))
        self.assertNotEqual(a, b)
        code, out, err = self.dumpdiff("--shifts", "a", "b")
        self.assertEqual(code, 1, err)
        hunks = parse_hunks(out)
        check_hunks(a, b, hunks)
        # No insertion and deletion close together where one change is
        # cheaper: no two neighbours that cost less joined.
        self.assertIsNone(cheaper_joined(hunks))
        # The code moved and its pointers changed: more than the function's
        # own bytes differ, but most of the program is matched.
        self.assertGreater(len(hunks), 1)
        in_hunks = sum(n for _, n, _, _ in hunks)
        self.assertLess(in_hunks, len(a) // 2, "%d of %d bytes in hunks" % (in_hunks, len(a)))
        self.assertIn("; %d bytes matched" % (len(a) - in_hunks), err)
        # The other way round, on a few threads, and as a stream: the
        # same list turned round, the same list.
        code, out_back, _ = self.dumpdiff("--shifts", "b", "a")
        check_hunks(b, a, parse_hunks(out_back))
        self.assertIsNone(cheaper_joined(parse_hunks(out_back)))
        for args in [("--threads", "3"), ("--chunk-size", "4096")]:
            self.assertEqual(self.dumpdiff("--shifts", *args, "a", "b")[1], out, args)
        self.assertEqual(self.dumpdiff("--shifts", "a", "-", stdin_bytes=b)[1], out)
        # Joined: fewer hunks, still FILE1 made into FILE2.
        for gap in [8, 64, 4096]:
            with self.subTest(gap=gap):
                code, out_joined, _ = self.dumpdiff("--shifts", "--merge", str(gap), "a", "b")
                got = parse_hunks(out_joined)
                check_hunks(a, b, got)
                self.assertEqual(got, joined(hunks, gap))


def find_compiler(named):
    for candidate in [named, os.environ.get("CC"), "cc", "gcc", "clang"]:
        if candidate and shutil.which(candidate):
            return shutil.which(candidate)
    return None


if __name__ == "__main__":
    cli_test.DUMPDIFF = os.path.abspath(sys.argv.pop(1))
    COMPILER = find_compiler(sys.argv.pop(1) if len(sys.argv) > 1 else "")
    unittest.main()
