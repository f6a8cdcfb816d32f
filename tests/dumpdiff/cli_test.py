#!/usr/bin/env python3
"""dumpdiff run as a user runs it, checked against a byte-by-byte reference.

    cli_test.py PATH/TO/dumpdiff [unittest arguments]

The reference is a plain loop over the bytes of both files; the expected
lines are written from its runs in the documented format.
"""
import os
import platform
import pty
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

DUMPDIFF = None
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


# --- the reference ---------------------------------------------------------

def reference_runs(a, b, merge=0):
    """[first, last, count] of each run of differing bytes in the common length."""
    runs = []
    for i in range(min(len(a), len(b))):
        if a[i] == b[i]:
            continue
        if runs and i - runs[-1][1] - 1 <= merge:
            runs[-1][1] = i
            runs[-1][2] += 1
        else:
            runs.append([i, i, 1])
    return runs


def reference_lines(a, b, names=("a", "b"), merge=0, most=None):
    lines = ["%08x-%08x %d" % tuple(run) for run in reference_runs(a, b, merge)]
    if len(a) != len(b):
        longer = names[0] if len(a) > len(b) else names[1]
        lines.append("%08x-%08x %d only in %s" % (min(len(a), len(b)), max(len(a), len(b)) - 1,
                                                  abs(len(a) - len(b)), longer))
    if most is not None:
        lines = lines[:most]
    return "".join(line + "\n" for line in lines)


def reference_rows(a, b, colour):
    """The rows view: each 16-byte line of the common length with a difference."""
    common = min(len(a), len(b))
    text = ""
    for offset in range(0, common, 16):
        cells = range(offset, min(offset + 16, common))
        differing = [i for i in cells if a[i] != b[i]]
        if not differing:
            continue
        address = "%08x" % offset
        lines = []
        for data in (a, b):
            parts = []
            for i in cells:
                cell = "%02x" % data[i]
                parts.append("\x1b[32m%s\x1b[0m" % cell if colour and i in differing else cell)
            lines.append(" ".join(parts))
        text += address + "  " + lines[0] + "\n"
        text += " " * (len(address) + 2) + lines[1] + "\n"
        if not colour:
            marks = [" "] * (len(address) + 2 + 48)
            for i in differing:
                column = len(address) + 2 + 3 * (i - offset)
                marks[column:column + 2] = "^^"
            text += "".join(marks).rstrip() + "\n"
    return text


# --- running the program ---------------------------------------------------

def run(args, cwd=None, stdin_bytes=None, user=None, timeout=120):
    command = [DUMPDIFF] + list(args)
    if user is not None:
        command = ["setpriv", "--reuid=" + user, "--regid=nogroup", "--clear-groups"] + command
    done = subprocess.run(command, cwd=cwd, input=stdin_bytes,
                          stdin=None if stdin_bytes is not None else subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def feed(pipe, data):
    """Writes data to a pipe that the reader may close early; leaves it open."""
    try:
        pipe.write(data)
        pipe.flush()
    except (BrokenPipeError, ValueError):
        pass


class Folder(unittest.TestCase):
    """Each test gets a folder of its own, removed at the end."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dumpdiff-cli-")
        os.chmod(self.dir, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def write_sparse(self, name, size, marks):
        """A sparse file of `size` bytes, zeros but for the (offset, bytes) marks."""
        path = self.write(name, b"")
        os.truncate(path, size)
        with open(path, "r+b") as f:
            for offset, data in marks:
                f.seek(offset)
                f.write(data)
        return path

    def pair(self, a, b):
        self.write("a", a)
        self.write("b", b)

    def dumpdiff(self, *args, **kwargs):
        return run(args, cwd=self.dir, **kwargs)


def summary(text):
    return "dumpdiff: " + text + "\n"


def changed(data, offsets, value=None):
    data = bytearray(data)
    for i in offsets:
        data[i] = value if value is not None else data[i] ^ 0x5a
    return bytes(data)


BASE = bytes(range(256)) * 40  # 10240 bytes


# --- the tests ---------------------------------------------------------------

class OutputFormat(Folder):
    CASES = [
        # name, FILE1, FILE2, exit status, summary line
        ("identical", BASE, BASE, 0, "identical, 10240 bytes compared"),
        ("both empty", b"", b"", 0, "identical, 0 bytes compared"),
        ("first empty", b"", b"xyz", 1, "0 runs, 0 bytes differ, 0 bytes compared; b is longer by 3 bytes"),
        ("second empty", b"q", b"", 1, "0 runs, 0 bytes differ, 0 bytes compared; a is longer by 1 byte"),
        ("first byte", BASE, changed(BASE, [0]), 1, "1 run, 1 byte differs, 10240 bytes compared"),
        ("last byte", BASE, changed(BASE, [10239]), 1, "1 run, 1 byte differs, 10240 bytes compared"),
        ("runs", BASE, changed(BASE, [5, 6, 7, 100, 4095, 4096, 9000]), 1,
         "4 runs, 7 bytes differ, 10240 bytes compared"),
        ("every byte", BASE, bytes(x ^ 0xff for x in BASE), 1,
         "1 run, 10240 bytes differ, 10240 bytes compared"),
        ("longer by one", BASE, BASE + b"!", 1,
         "0 runs, 0 bytes differ, 10240 bytes compared; b is longer by 1 byte"),
        ("shorter and differing", changed(BASE, [17]) + b"tail", BASE[:5000], 1,
         "1 run, 1 byte differs, 5000 bytes compared; a is longer by 5244 bytes"),
    ]

    def test_lines_status_and_summary(self):
        for name, a, b, status, text in self.CASES:
            with self.subTest(name):
                self.pair(a, b)
                code, out, err = self.dumpdiff("a", "b")
                self.assertEqual(out, reference_lines(a, b))
                self.assertEqual(code, status)
                self.assertEqual(err, summary(text))

    def test_literal_lines(self):
        # The documented form itself, written out by hand once.
        self.pair(b"\0" * 0x1e250, b"\0" * 0x1e240 + b"\1" * 16 + b"extra")
        code, out, _ = self.dumpdiff("a", "b")
        self.assertEqual(code, 1)
        self.assertEqual(out, "0001e240-0001e24f 16\n0001e250-0001e254 5 only in b\n")

    def test_names_as_given(self):
        os.mkdir(os.path.join(self.dir, "sub folder"))
        self.write("sub folder/long name.bin", b"abc")
        self.write("b", b"a")
        code, out, err = self.dumpdiff("./sub folder/long name.bin", "b")
        self.assertEqual((code, out), (1, "00000001-00000002 2 only in ./sub folder/long name.bin\n"))
        self.assertIn("./sub folder/long name.bin is longer by 2 bytes", err)


class Options(Folder):
    A = bytes(random.Random(7).randrange(256) for _ in range(50000))
    B = changed(A, [3, 4, 10, 12, 13, 30, 4000, 4001, 4003, 49999])

    def test_max(self):
        tail = self.B + b"0123"
        for most in [1, 2, 3, 7, 8, 9, 100]:
            for second in (self.B, tail):
                with self.subTest(max=most, tail=second is tail):
                    self.pair(self.A, second)
                    code, out, err = self.dumpdiff("--max", str(most), "a", "b")
                    self.assertEqual(out, reference_lines(self.A, second, most=most))
                    self.assertEqual(code, 1)
                    self.assertEqual(err.count("\n"), 1)

    def test_merge(self):
        for gap in [0, 1, 2, 5, 3000, 100000]:
            with self.subTest(gap=gap):
                self.pair(self.A, self.B + b"x")
                code, out, _ = self.dumpdiff("--merge=%d" % gap, "a", "b")
                self.assertEqual(out, reference_lines(self.A, self.B + b"x", merge=gap))
                self.assertEqual(code, 1)

    def test_merge_with_max(self):
        self.pair(self.A, self.B)
        code, out, _ = self.dumpdiff("--merge", "2", "--max=2", "a", "b")
        self.assertEqual((code, out), (1, reference_lines(self.A, self.B, merge=2, most=2)))

    def test_quiet_prints_nothing(self):
        for flag in ["-s", "--quiet", "--silent"]:
            for second, status in [(self.A, 0), (self.B, 1), (self.A + b"x", 1), (self.A[:-1], 1)]:
                with self.subTest(flag=flag, status=status, length=len(second)):
                    self.pair(self.A, second)
                    self.assertEqual(self.dumpdiff(flag, "--rows", "a", "b"), (status, "", ""))

    def test_quiet_and_max_stop_early(self):
        # Standard input never ends: only a program that stops at the first
        # difference, or at the last line --max asks for, can end. It gets
        # far more than it reads ahead, so that no read of it waits.
        self.write("a", b"\1" * 10000000)
        stream = b"\0" * 4096 + b"\1" * 4096 + b"\0" * 10 + b"\1" * (8 << 20)
        for threads in ["1", "2", "4"]:
            for option, out in [("-s", ""), ("--quiet", ""), ("--max=1", "00000000-00000fff 4096\n")]:
                with self.subTest(threads=threads, option=option):
                    process = subprocess.Popen(
                        [DUMPDIFF, "--threads", threads, "--chunk-size", "4096", option, "a", "-"],
                        cwd=self.dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL)
                    feeder = threading.Thread(target=feed, args=(process.stdin, stream))
                    feeder.start()
                    try:
                        code = process.wait(timeout=20)
                    except subprocess.TimeoutExpired:
                        code = "still running"
                        process.kill()
                        process.wait()
                    feeder.join()
                    process.stdin.close()
                    self.assertEqual(code, 1)
                    self.assertEqual(process.stdout.read().decode(), out)
                    process.stdout.close()

    def test_help_and_version(self):
        code, out, err = self.dumpdiff("--help")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("Usage: dumpdiff [OPTIONS] FILE1 FILE2\n"))
        for option in ["--quiet", "--max", "--merge", "--rows", "--color", "--threads",
                       "--chunk-size", "--no-progress", "--version"]:
            self.assertIn(option, out)
        with open(os.path.join(REPO, "CMakeLists.txt")) as f:
            version = re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read()).group(1)
        self.assertEqual(self.dumpdiff("--version"), (0, "dumpdiff %s\n" % version, ""))

    def test_default_threads_follow_the_affinity_mask(self):
        # nproc counts the processors this process may run on; the help says
        # how many threads the comparison takes by default, and a scan that
        # waits for standard input shows how many it started.
        env = {k: v for k, v in os.environ.items() if not k.startswith("OMP_")}
        self.write("a", BASE * 20)  # many chunks: the thread count is not cut down
        masks = [None] + [m for m in (["0"], ["0", "1"]) if set(map(int, m)) <= os.sched_getaffinity(0)]
        for mask in masks:
            pin = ["taskset", "-c", ",".join(mask)] if mask else []
            with self.subTest(mask=mask):
                usable = int(subprocess.run(pin + ["nproc"], env=env, stdout=subprocess.PIPE,
                                            check=True).stdout)
                help_text = subprocess.run(pin + [DUMPDIFF, "--help"], stdout=subprocess.PIPE,
                                           check=True).stdout.decode()
                self.assertIn("default: one per processor it may run on, here %d)" % usable,
                              " ".join(help_text.split()))
                # /proc/PID/task/*/syscall names the calls by their numbers,
                # which are x86-64's here.
                if platform.machine() == "x86_64":
                    self.assert_workers_started(pin, min(usable, len(BASE * 20) // 4096))

    def assert_workers_started(self, pin, expected):
        """A scan of `a` against a silent standard input starts `expected` threads."""
        process = subprocess.Popen(pin + [DUMPDIFF, "--no-progress", "--chunk-size", "4096", "a", "-"],
                                   cwd=self.dir, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            tasks = "/proc/%d/task" % process.pid
            deadline = time.monotonic() + 30
            seen = None
            # Every worker is started before the calling thread waits for the
            # first result, and that waits for the read of standard input. The
            # calling thread can also be in a futex for a moment while it
            # starts them (a lock of the allocator's, under load), so a count
            # short of the expected one is not yet an answer; one past it is.
            while time.monotonic() < deadline:
                calls = {}
                for task in os.listdir(tasks):
                    try:
                        with open(os.path.join(tasks, task, "syscall")) as f:
                            calls[task] = f.read().split()
                    except OSError:
                        pass
                workers = len(calls) - 1
                self.assertLessEqual(workers, expected, "more threads than the scan should start")
                main = calls.get(str(process.pid), [])
                reading_stdin = any(c[:2] == ["0", "0x0"] for c in calls.values())
                if main[:1] == ["202"] and reading_stdin:
                    seen = workers
                    if workers == expected:
                        return
                time.sleep(0.01)
            self.fail("the scan started %s threads waiting for standard input, not %d" % (seen, expected))
        finally:
            process.stdin.close()
            process.wait(timeout=60)

    def test_operands_after_double_dash(self):
        self.write("-s", b"abc")
        self.write("b", b"abd")
        self.assertEqual(self.dumpdiff("--", "-s", "b")[:2], (1, "00000002-00000002 1\n"))


class UsageErrors(Folder):
    CASES = [
        ([], "missing operand"),
        (["a"], "missing operand after 'a'"),
        (["a", "b", "c"], "extra operand 'c'"),
        (["-", "-"], "standard input ('-') can be only one of the two files"),
        (["a", "b", "--max"], "option '--max' requires an argument"),
        (["--max", "-1", "a", "b"], "invalid --max value '-1' (a whole number from 1)"),
        (["--max=0", "a", "b"], "invalid --max value '0' (a whole number from 1)"),
        (["--max", "18446744073709551616", "a", "b"],
         "invalid --max value '18446744073709551616' (a whole number from 1)"),
        (["--max", "12x", "a", "b"], "invalid --max value '12x' (a whole number from 1)"),
        (["--max", " 1", "a", "b"], "invalid --max value ' 1' (a whole number from 1)"),
        (["--merge=", "a", "b"], "invalid --merge value '' (a whole number)"),
        (["--merge", "+3", "a", "b"], "invalid --merge value '+3' (a whole number)"),
        (["--threads", "0", "a", "b"], "invalid --threads value '0' (a whole number from 1 to 1024)"),
        (["--threads=1025", "a", "b"],
         "invalid --threads value '1025' (a whole number from 1 to 1024)"),
        (["--chunk-size", "0", "a", "b"],
         "invalid --chunk-size value '0' (a whole number from 1 to 268435456)"),
        (["--color=sometimes", "a", "b"], "invalid --color value 'sometimes' (auto, always or never)"),
        (["--rows=yes", "a", "b"], "option '--rows' takes no value"),
        (["--bogus", "a", "b"], "unknown option '--bogus'"),
        (["-x", "a", "b"], "unknown option '-x'"),
        (["--max5", "a", "b"], "unknown option '--max5'"),
    ]

    def test_usage_errors(self):
        self.pair(b"1", b"2")
        for args, message in self.CASES:
            with self.subTest(args=args):
                self.assertEqual(self.dumpdiff(*args),
                                 (2, "", "dumpdiff: %s\nTry 'dumpdiff --help'.\n" % message))

    def test_largest_values_are_taken(self):
        self.pair(b"12", b"21")
        for args in (["--max=18446744073709551615"], ["--merge", "18446744073709551615"],
                     ["--threads", "1024"], ["--chunk-size=268435456"], ["--color"]):
            with self.subTest(args=args):
                self.assertEqual(self.dumpdiff(*args, "a", "b")[:2], (1, "00000000-00000001 2\n"))


class Rows(Folder):
    A = bytes(range(16)) * 5 + b"\x10\x11\x12"  # 83 bytes: the last line has 3 cells
    B = changed(A, [3, 17, 18, 31, 40, 82])

    def test_marks_and_colour(self):
        for options, colour in [([], False), (["--color=never"], False), (["--color"], False),
                                (["--color=auto"], False), (["--color=always"], True)]:
            for second, tail in [(self.B, ""), (self.B + b"++", "00000053-00000054 2 only in b\n")]:
                with self.subTest(options=options, tail=bool(tail)):
                    self.pair(self.A, second)
                    code, out, _ = self.dumpdiff("--rows", *options, "a", "b")
                    self.assertEqual(code, 1)
                    self.assertEqual(out, reference_rows(self.A, second, colour) + tail)

    def test_literal_rows(self):
        # The documented example, and the blank cells past the common length.
        a = bytes(range(16)) * 2 + b"\x20\x21"
        self.pair(a, changed(a, [19], 0xff)[:33])
        code, out, _ = self.dumpdiff("--rows", "a", "b")
        self.assertEqual(code, 1)
        self.assertEqual(out,
                         "00000010  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
                         "          00 01 02 ff 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
                         "                   ^^\n"
                         "00000021-00000021 1 only in a\n")
        self.pair(b"\0" * 18, b"\0" * 17 + b"\1")
        self.assertEqual(self.dumpdiff("--rows", "--color=always", "a", "b")[1],
                         "00000010  00 \x1b[32m00\x1b[0m\n"
                         "          00 \x1b[32m01\x1b[0m\n")


class StandardInput(Folder):
    def test_dash_as_either_file(self):
        a, b = BASE, changed(BASE, [1, 2, 3000]) + b"end"
        self.pair(a, b)
        for args, stdin, names, first, second in [
                (["-", "b"], a, ("-", "b"), a, b),
                (["a", "-"], b, ("a", "-"), a, b),
                (["b", "-"], a, ("b", "-"), b, a),
                (["-", "a"], b, ("-", "a"), b, a)]:
            for threads in ["1", "4"]:
                with self.subTest(args=args, threads=threads):
                    code, out, err = self.dumpdiff("--threads", threads, "--chunk-size", "1000",
                                                   *args, stdin_bytes=stdin)
                    self.assertEqual(out, reference_lines(first, second, names))
                    self.assertEqual(code, 1)
        code, out, err = self.dumpdiff("-", "a", stdin_bytes=a)
        self.assertEqual((code, out, err), (0, "", summary("identical, 10240 bytes compared")))
        self.assertEqual(self.dumpdiff("-", "a", stdin_bytes=b"")[:2],
                         (1, "00000000-000027ff 10240 only in a\n"))


class Troubles(Folder):
    def expect_trouble(self, args, message, **kwargs):
        code, out, err = self.dumpdiff(*args, **kwargs)
        self.assertEqual((code, err), (2, "dumpdiff: %s\n" % message))
        return out

    def test_files_that_cannot_be_compared(self):
        self.pair(b"abc", b"abd")
        os.mkdir(os.path.join(self.dir, "folder"))
        for args, message in [
                (["missing", "b"], "missing: no such file"),
                (["a", "missing"], "missing: no such file"),
                (["a", "no/such/folder/x"], "no/such/folder/x: no such file"),
                (["folder", "b"], "folder: is a directory"),
                (["a", "."], ".: is a directory"),
                (["/proc/self/mem", "a"], "/proc/self/mem: read error: Input/output error")]:
            with self.subTest(args=args):
                self.assertEqual(self.expect_trouble(args, message), "")

    def test_unreadable_file(self):
        self.pair(b"abc", b"abd")
        os.chmod(os.path.join(self.dir, "a"), 0)
        # root reads any file: then the program runs as nobody, who may
        # reach the folder and b but not a.
        user = "nobody" if os.geteuid() == 0 else None
        self.expect_trouble(["b", "a"], "a: permission denied", user=user)
        self.expect_trouble(["-s", "a", "b"], "a: permission denied", user=user)

    def test_file_changes_length_during_the_comparison(self):
        # FILE2 is a FIFO: dumpdiff has opened FILE1 and measured it when the
        # FIFO opens; the length changes before the first byte is compared.
        original = bytes(random.Random(3).randrange(256) for _ in range(300000))
        for change in ["shrink", "grow", "shrink to nothing"]:
            with self.subTest(change):
                big = self.write("big", original)
                fifo = os.path.join(self.dir, "fifo")
                os.mkfifo(fifo)
                process = subprocess.Popen([DUMPDIFF, "--threads", "1", "big", "fifo"],
                                           cwd=self.dir, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    with open(fifo, "wb") as feed:
                        if change == "grow":
                            with open(big, "ab") as f:
                                f.write(b"more")
                        else:
                            os.truncate(big, 1000 if change == "shrink" else 0)
                        feed.write(original)
                except BrokenPipeError:
                    pass
                out, err = process.communicate(timeout=60)
                os.unlink(fifo)
                self.assertEqual((process.returncode, err.decode()),
                                 (2, "dumpdiff: big: changed length during the comparison\n"))

    def test_output_that_cannot_be_written(self):
        self.pair(b"abc", b"abd")
        with open("/dev/full", "wb") as full:
            done = subprocess.run([DUMPDIFF, "a", "b"], cwd=self.dir, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (2, "dumpdiff: standard output: No space left on device\n"))


class SameOutputForEveryWay(Folder):
    """Thread counts and chunk sizes change how the work is split, never the output."""

    def pairs(self):
        rng = random.Random(11)
        for size in [1, 4095, 4097, 65536, 100003]:
            a = rng.randbytes(size)
            yield "unrelated %d" % size, a, rng.randbytes(size)
            sparse = bytearray(a)
            for _ in range(size // 500 + 1):
                start = rng.randrange(size)
                for i in range(start, min(size, start + rng.choice([1, 2, 15, 16, 17, 300]))):
                    sparse[i] ^= 1 + rng.randrange(255)
            yield "sparse %d" % size, a, bytes(sparse) + b"tail" * rng.randrange(2)

    # merge gap, thread count, chunk size
    WAYS = [("0", t, c) for t in ["1", "3", "8"] for c in ["7", "4096", "65536", "1048576"]] + [
        ("3", "1", "7"), ("3", "8", "4096"), ("3", "3", "65536")]

    def test_threads_and_chunk_sizes(self):
        for name, a, b in self.pairs():
            self.pair(a, b)
            expected = {merge: reference_lines(a, b, merge=int(merge)) for merge in ["0", "3"]}
            for merge, threads, chunk in self.WAYS:
                with self.subTest(name, merge=merge, threads=threads, chunk=chunk):
                    code, out, _ = self.dumpdiff("--threads", threads, "--chunk-size", chunk,
                                                 "--merge", merge, "a", "b")
                    self.assertEqual(out, expected[merge])
                    self.assertEqual(code, 1)
            rows = reference_rows(a, b, False)
            if len(a) != len(b):
                rows += reference_lines(a, b).splitlines(True)[-1]
            for threads, chunk in [("1", "7"), ("8", "4096"), ("3", "65536")]:
                with self.subTest(name, rows=True, threads=threads, chunk=chunk):
                    code, out, _ = self.dumpdiff("--rows", "--threads", threads, "--chunk-size",
                                                 chunk, "a", "b")
                    self.assertEqual(out, rows)


class Progress(Folder):
    """The progress line: on a terminal only, and erased at the end."""

    def run_on_terminal(self, *options):
        # A scan of about 1.5 s: standard input arrives in pieces. Standard
        # error is a terminal; standard output is a pipe.
        self.write("a", b"\0" * 60000)
        master, slave = pty.openpty()
        process = subprocess.Popen([DUMPDIFF, *options, "--chunk-size", "1000", "a", "-"],
                                   cwd=self.dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=slave)
        os.close(slave)
        for _ in range(15):
            process.stdin.write(b"\0" * 4000)
            process.stdin.flush()
            time.sleep(0.1)
        process.stdin.close()
        out = process.stdout.read()
        process.stdout.close()
        code = process.wait(timeout=60)
        seen = b""
        while select.select([master], [], [], 0.5)[0]:
            try:
                piece = os.read(master, 65536)
            except OSError:
                break
            if not piece:
                break
            seen += piece
        os.close(master)
        return code, out, seen.decode()

    def test_progress_on_a_terminal(self):
        code, out, err = self.run_on_terminal()
        self.assertEqual((code, out), (0, b""))
        drawn = re.findall(r"\rdumpdiff: ([0-9.]+ [KM]?i?B), ([0-9.]+ [KMG]?i?B)/s *", err)
        self.assertTrue(drawn, repr(err))
        # Erased before the summary: blanks over the whole of the last line
        # drawn, back to its start.
        # (The terminal writes each line end as "\r\n".)
        *_, last_drawn, blanks, closing = err.replace("\r\n", "\n").split("\r")
        self.assertEqual(closing, "dumpdiff: identical, 60000 bytes compared\n")
        self.assertTrue(last_drawn.startswith("dumpdiff: "), repr(err))
        self.assertEqual(blanks, " " * len(blanks))
        self.assertGreaterEqual(len(blanks), len(last_drawn))

    def test_no_progress(self):
        for option in ["--no-progress", "-s"]:
            with self.subTest(option):
                code, _, err = self.run_on_terminal(option)
                self.assertEqual(code, 0)
                self.assertNotIn("\r", err.replace("\r\n", "\n"))

    def test_never_when_standard_error_is_not_a_terminal(self):
        self.write("a", b"\0" * 60000)
        process = subprocess.Popen([DUMPDIFF, "--chunk-size", "1000", "a", "-"], cwd=self.dir,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        for _ in range(10):
            process.stdin.write(b"\0" * 6000)
            process.stdin.flush()
            time.sleep(0.1)
        out, err = process.communicate(timeout=60)
        self.assertEqual((process.returncode, out, err),
                         (0, b"", b"dumpdiff: identical, 60000 bytes compared\n"))


class PastFourGiB(Folder):
    """A sparse pair of 5 GiB with differences around 2^32."""

    def test_sparse_pair(self):
        size = 5 << 30
        self.write_sparse("a", size, [])
        self.write_sparse("b", size + 3, [(0xfffffffe, b"\0\1\2"), (0x100000010, b"\7"),
                                         (0x13ffffff0, b"\0" * 15 + b"\1")])
        code, out, err = self.dumpdiff("a", "b")
        self.assertEqual(out, "ffffffff-100000000 2\n"
                              "100000010-100000010 1\n"
                              "13fffffff-13fffffff 1\n"
                              "140000000-140000002 3 only in b\n")
        self.assertEqual(code, 1)
        self.assertEqual(err, summary("3 runs, 4 bytes differ, 5368709120 bytes compared; "
                                      "b is longer by 3 bytes"))


if __name__ == "__main__":
    # Without test names: everything but the slow 5 GiB scan, which ctest
    # runs as an entry of its own (cli_test.py DUMPDIFF PastFourGiB).
    DUMPDIFF = os.path.abspath(sys.argv.pop(1))
    quick = [name for name, value in list(globals().items())
             if isinstance(value, type) and issubclass(value, Folder) and value is not Folder
             and value is not PastFourGiB]
    unittest.main(defaultTest=quick)
