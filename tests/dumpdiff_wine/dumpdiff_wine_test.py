#!/usr/bin/env python3
"""dumpdiff.exe under Wine, run from the Linux side as a user's shell runs it.

What differs on Windows: names outside the ANSI code page (932 here) that
come in through the wide command line and go out as UTF-8 on a pipe, "\\r\\n"
line ends, standard input as a stream (a pipe or a redirected file),
Windows' own faults (a file that another process holds without sharing, or
cuts short mid-comparison), reads at offsets from several threads, and files
that others may open, rename and delete while dumpdiff compares them. Every expectation comes from a plain byte loop over the
fixtures (wine_console.run_lines) or from the documented layout.
"""
import os
import random
import re
import subprocess
import threading
import unittest

import wine_console as wc
from wine_console import crlf_lines, dumpdiff, run_lines, stderr_lines

UNICODE_NAME = "比較_비교.bin"  # Japanese and Korean letters: outside code page 932
ASTRAL_NAME = "𠀋_😀.bin"  # letters past U+FFFF: surrogate pairs in UTF-16
MISSING_NAME = "無い_없음_𠀋.bin"
FOLDER_NAME = "フォルダ_폴더"


def counted(n):
    return "%d byte%s" % (n, "" if n == 1 else "s")


def write(folder, name, data):
    with open(os.path.join(folder, name).encode("utf-8"), "wb") as f:
        f.write(data)


def changed(data, positions):
    out = bytearray(data)
    for p in positions:
        out[p] ^= 0x5A
    return bytes(out)


def setUpModule():
    wc.prepare_prefix()


def tearDownModule():
    wc.end_prefix()


class CommandLine(unittest.TestCase):
    """Runs, tails, exit codes and messages, names in and out."""

    @classmethod
    def setUpClass(cls):
        cls.dir = wc.fresh_folder("command_line")
        rng = random.Random(10)
        base = bytes(rng.randrange(256) for _ in range(4099))
        cls.files = {
            "base.bin": base,
            "same.bin": base,
            "changed.bin": changed(base, [0, 1, 2, 3, 1000, 2047, 2048, 4098]),
            "longer.bin": base + b"\x00" * 16,
            UNICODE_NAME: changed(base, [7, 4000]) + b"tail!",
            ASTRAL_NAME: changed(base, [4098]) + b"\xff",
        }
        for name, data in cls.files.items():
            write(cls.dir, name, data)
        os.mkdir(os.path.join(cls.dir, FOLDER_NAME).encode("utf-8"))

    def expected(self, first, second, first_data=None, second_data=None):
        a = self.files[first] if first_data is None else first_data
        b = self.files[second] if second_data is None else second_data
        return run_lines(a, b, first, second), a, b

    def check_summary(self, err, a, b, name_a, name_b):
        lines = stderr_lines(err)
        self.assertEqual(len(lines), 1, lines)
        common = min(len(a), len(b))
        if a == b:
            self.assertEqual(lines[0], "dumpdiff: identical, %s compared" % counted(common))
            return
        self.assertTrue(lines[0].startswith("dumpdiff: "), lines)
        self.assertIn(" %s compared" % counted(common), lines[0])
        if len(a) != len(b):
            longer = name_a if len(a) > len(b) else name_b
            self.assertTrue(lines[0].endswith("; %s is longer by %s" % (longer, counted(abs(len(a) - len(b))))),
                            lines)

    def test_comparisons(self):
        # (first, second, the file whose bytes standard input holds when a
        # name is "-", whether that file is redirected rather than piped)
        cases = [
            ("base.bin", "same.bin", None, False),
            ("base.bin", "changed.bin", None, False),
            ("base.bin", "longer.bin", None, False),
            ("longer.bin", "base.bin", None, False),
            ("base.bin", UNICODE_NAME, None, False),
            (UNICODE_NAME, "base.bin", None, False),
            (ASTRAL_NAME, UNICODE_NAME, None, False),
            ("base.bin", "-", "changed.bin", False),
            ("-", "base.bin", UNICODE_NAME, False),
            ("base.bin", "-", "same.bin", False),
            ("-", ASTRAL_NAME, "changed.bin", True),
        ]
        for first, second, piped, redirected in cases:
            with self.subTest(first=first, second=second, piped=piped, redirected=redirected):
                stdin = self.files[piped] if piped else None
                lines, a, b = self.expected(first, second,
                                            stdin if first == "-" else None,
                                            stdin if second == "-" else None)
                if redirected:
                    code, out, err = dumpdiff([first, second], self.dir, stdin_file=piped)
                else:
                    code, out, err = dumpdiff([first, second], self.dir, stdin)
                self.assertEqual(code, 0 if a == b else 1, err)
                self.assertEqual(crlf_lines(out), lines, err)
                self.check_summary(err, a, b, first, second)

    def test_troubles(self):
        # (arguments, the one line on standard error)
        cases = [
            (["base.bin", MISSING_NAME], "dumpdiff: %s: no such file" % MISSING_NAME),
            ([MISSING_NAME, UNICODE_NAME], "dumpdiff: %s: no such file" % MISSING_NAME),
            ([FOLDER_NAME, "base.bin"], "dumpdiff: %s: is a directory" % FOLDER_NAME),
            (["base.bin", FOLDER_NAME], "dumpdiff: %s: is a directory" % FOLDER_NAME),
            (["-s", "base.bin", MISSING_NAME], "dumpdiff: %s: no such file" % MISSING_NAME),
            (["base.bin", FOLDER_NAME + "\\" + MISSING_NAME],
             "dumpdiff: %s\\%s: no such file" % (FOLDER_NAME, MISSING_NAME)),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = dumpdiff(args, self.dir)
                self.assertEqual(code, 2, (out, err))
                self.assertEqual(out, b"", err)
                self.assertEqual(stderr_lines(err), [message])

    def test_view_is_a_usage_error_that_names_the_viewer(self):
        code, out, err = dumpdiff(["--view", "base.bin", "same.bin"], self.dir)
        self.assertEqual(code, 2)
        self.assertEqual(out, b"")
        self.assertEqual(stderr_lines(err), [
            "dumpdiff: --view is not part of the Windows build: use dumpview.exe to see two files",
            "Try 'dumpdiff --help'."])

    def test_default_threads_follow_the_affinity_mask(self):
        # A Wine process may run on the processors of its Linux process; the
        # default thread count that --help tells is their number, as nproc
        # counts them.
        env = {k: v for k, v in os.environ.items() if not k.startswith("OMP_")}
        for mask in ("0", "0,1"):
            with self.subTest(mask=mask):
                pin = ["taskset", "-c", mask]
                usable = int(subprocess.run(pin + ["nproc"], env=env, stdout=subprocess.PIPE,
                                            check=True).stdout)
                done = subprocess.run(pin + wc.WINE + [wc.DUMPDIFF, "--help"], env=wc.ENV,
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=wc.RUN_BOUND)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("default: one per processor it may run on, here %d)" % usable,
                              " ".join(done.stdout.decode("utf-8").split()))

    def test_threads_and_chunks_read_at_offsets(self):
        # A larger random pair, read by positional reads from several threads:
        # the same lines for every thread count and chunk size.
        rng = random.Random(4096)
        size = (1 << 20) + 123
        a = rng.randbytes(size)
        positions = set(rng.sample(range(size), 150))
        for edge in (4096, 65536, 1 << 19, 1 << 20):  # runs across chunk edges
            positions.update(range(edge - 3, edge + 2))
        b = changed(a, sorted(positions)) + rng.randbytes(77)
        write(self.dir, "big_a.bin", a)
        write(self.dir, "big_b.bin", b)
        lines = run_lines(a, b, "big_a.bin", "big_b.bin")
        for options in ([], ["--threads", "1"], ["--threads", "4", "--chunk-size", "4096"],
                        ["--threads=3", "--chunk-size=1000"]):
            with self.subTest(options=options):
                code, out, err = dumpdiff(options + ["big_a.bin", "big_b.bin"], self.dir)
                self.assertEqual(code, 1, err)
                self.assertEqual(crlf_lines(out), lines)


class Rows(unittest.TestCase):
    """--rows in the viewer's layout: marks on a pipe, green cells with colour."""

    @classmethod
    def setUpClass(cls):
        cls.dir = wc.fresh_folder("rows")
        cls.a = bytes(range(40))
        cls.b = changed(cls.a, [0x13, 0x14, 0x1F, 0x25]) + b"abc"
        write(cls.dir, "rows_a.bin", cls.a)
        write(cls.dir, UNICODE_NAME, cls.b)

    def rows(self):
        """(offset, first cells, second cells, differing indexes) per row with a difference."""
        common = min(len(self.a), len(self.b))
        out = []
        for offset in range(0, common, 16):
            n = min(16, common - offset)
            differs = [i for i in range(n) if self.a[offset + i] != self.b[offset + i]]
            if differs:
                out.append((offset, ["%02x" % c for c in self.a[offset:offset + n]],
                            ["%02x" % c for c in self.b[offset:offset + n]], differs))
        return out

    def row_lines(self, colour):
        # The address, two blanks, the cells one blank apart; the second line
        # indented as far; no line ends in blanks.
        def cells(texts, differs):
            return " ".join("\x1b[32m%s\x1b[0m" % t if colour and i in differs else t
                            for i, t in enumerate(texts))
        lines = []
        for offset, first, second, differs in self.rows():
            lines.append("%08x  %s" % (offset, cells(first, differs)))
            lines.append("          %s" % cells(second, differs))
            if not colour:
                marks = [" "] * (10 + 3 * 16)
                for i in differs:
                    marks[10 + 3 * i:12 + 3 * i] = "^^"
                lines.append("".join(marks).rstrip())
        return lines + ["%08x-%08x %d only in %s" % (len(self.a), len(self.b) - 1, len(self.b) - len(self.a),
                                                     UNICODE_NAME)]

    def test_rows(self):
        # (options, coloured)
        cases = [
            (["--rows"], False),  # a pipe: no colour
            (["--rows", "--color=never"], False),
            (["--rows", "--color=auto"], False),
            (["--rows", "--color"], False),
            (["--rows", "--color=always"], True),
        ]
        for options, colour in cases:
            with self.subTest(options=options):
                code, out, err = dumpdiff(options + ["rows_a.bin", UNICODE_NAME], self.dir)
                self.assertEqual(code, 1, err)
                self.assertEqual(crlf_lines(out), self.row_lines(colour))


class Sharing(unittest.TestCase):
    """Other Windows processes and dumpdiff's hold on the files."""

    @classmethod
    def setUpClass(cls):
        cls.dir = wc.fresh_folder("sharing")

    def hold(self, name, sharing):
        holder = wc.start(wc.HOLDER, ["hold", name, sharing], self.dir, stdin=subprocess.PIPE)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        return holder

    def release(self, holder):
        holder.stdin.close()
        self.assertEqual(holder.wait(timeout=wc.RUN_BOUND), 0)
        holder.stdout.close()
        holder.stderr.close()

    def test_a_file_held_without_sharing_cannot_be_opened(self):
        held = "握る_잡기.bin"
        write(self.dir, held, b"held bytes")
        write(self.dir, "other.bin", b"held bytes")
        holder = self.hold(held, "none")
        try:
            for args in ([held, "other.bin"], ["other.bin", held]):
                with self.subTest(args=args):
                    code, out, err = dumpdiff(args, self.dir)
                    self.assertEqual(code, 2)
                    self.assertEqual(out, b"")
                    lines = stderr_lines(err)
                    self.assertEqual(len(lines), 1, lines)
                    # The reason is Windows' own words (in Japanese here), as
                    # UTF-8: nothing lost to the ANSI code page on the way.
                    self.assertRegex(lines[0], "^dumpdiff: %s: [^?]+$" % re.escape(held))
                    self.assertNotIn("no such file", lines[0])
        finally:
            self.release(holder)
        # Once let go, the same pair compares.
        code, out, err = dumpdiff([held, "other.bin"], self.dir)
        self.assertEqual((code, out), (0, b""), err)

    def test_the_harness_sees_a_reader_that_does_not_share(self):
        # The check below can fail under Wine: a reader that shares only
        # reading keeps the file from being opened for writing and renamed.
        write(self.dir, "reader.bin", b"x" * 100)
        holder = self.hold("reader.bin", "read")
        try:
            code, out, _ = wc.run(wc.HOLDER, ["take", "reader.bin", "reader_renamed.bin"], self.dir)
            self.assertEqual(code, 1, out)
            self.assertTrue(os.path.exists(os.path.join(self.dir, "reader.bin")))
        finally:
            self.release(holder)

    def test_the_harness_starts_wine_with_its_heap_below_the_reserved_range(self):
        # Wine maps the shared user data at 0x7ffe0000 inside a range it
        # reserves from 0x7ff00000; a process whose heap the kernel has
        # put there ends with exit status 1 before the program runs. The
        # harness starts Wine without address randomization: the heap comes
        # right after the loader's image, below that range, every time.
        write(self.dir, "heap.bin", b"x")
        holder = self.hold("heap.bin", "read")
        try:
            with open("/proc/%d/personality" % holder.pid) as f:
                self.assertTrue(int(f.read(), 16) & 0x0040000, "address randomization is on")  # ADDR_NO_RANDOMIZE
            with open("/proc/%d/maps" % holder.pid) as f:
                heaps = [line.split()[0].split("-") for line in f if line.rstrip().endswith("[heap]")]
            self.assertEqual(len(heaps), 1, heaps)
            self.assertLessEqual(int(heaps[0][1], 16), 0x7ff00000, heaps)
        finally:
            self.release(holder)

    def compare_while(self, name, a, b, action):
        """Runs `dumpdiff NAME -` with B fed slowly on standard input and calls
        ACTION while dumpdiff is in the middle of the comparison; returns
        (exit status, stdout, stderr)."""
        write(self.dir, name, a)
        proc = wc.start(wc.DUMPDIFF, [name, "-"], self.dir, stdin=subprocess.PIPE)
        try:
            half = 2 << 20  # far more than a pipe holds: it returns once dumpdiff has read most of it
            feeder = threading.Thread(target=proc.stdin.write, args=(b[:half],))
            feeder.start()
            feeder.join(wc.START_BOUND)
            self.assertFalse(feeder.is_alive(), "dumpdiff did not read its standard input")
            self.assertIsNone(proc.poll(), "dumpdiff ended before its input did")
            action()
            self.assertIsNone(proc.poll(), "dumpdiff ended before its input did")
            out, err = proc.communicate(b[half:], timeout=wc.RUN_BOUND)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        return proc.returncode, out, err

    def test_others_can_write_rename_and_delete_a_file_being_compared(self):
        rng = random.Random(77)
        size = 3 << 20
        a = rng.randbytes(size)
        b = changed(a, [5, 1 << 20, size - 1])
        taken = "取る_가져가기.bin"
        path = os.path.join(self.dir, taken).encode("utf-8")
        renamed = os.path.join(self.dir, "renamed.bin").encode("utf-8")

        def take():
            code, out, _ = wc.run(wc.HOLDER, ["take", taken, "renamed.bin"], self.dir)
            self.assertEqual((code, out.strip()), (0, b"done"))
            self.assertFalse(os.path.exists(path))

        code, out, err = self.compare_while(taken, a, b, take)
        self.assertEqual(code, 1, err)
        self.assertEqual(crlf_lines(out), run_lines(a, b, taken, "-"))
        self.assertTrue(wc.wait_until(lambda: not os.path.exists(renamed)), "the deleted file stayed")

    def test_a_file_cut_short_by_another_process(self):
        # Cut past the point dumpdiff has reached: its reads end early.
        rng = random.Random(78)
        a = rng.randbytes(3 << 20)
        cut = "縮む_줄다.bin"

        def shrink():
            code, out, _ = wc.run(wc.HOLDER, ["shrink", cut, str((5 << 20) // 2)], self.dir)
            self.assertEqual((code, out.strip()), (0, b"done"))

        code, out, err = self.compare_while(cut, a, a, shrink)
        self.assertEqual(code, 2, err)
        self.assertEqual(stderr_lines(err), ["dumpdiff: %s: changed length during the comparison" % cut])

if __name__ == "__main__":
    unittest.main(verbosity=2)
