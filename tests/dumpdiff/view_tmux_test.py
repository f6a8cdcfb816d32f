#!/usr/bin/env python3
"""dumpdiff --view in a real terminal: tmux on a private socket at a fixed
size, driven with send-keys and read with capture-pane.

    view_tmux_test.py PATH/TO/dumpdiff [unittest arguments]

Every step waits for the screen to show what the next one needs (polling
capture-pane within a generous bound), never for a fixed time. What the
view shows is checked against dumpdiff's own listings of the same pair.
"""
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

DUMPDIFF = None
WAIT = 60.0  # seconds: the bound on any one wait, far above what a step takes


class Tmux:
    def __init__(self, folder, width=160, height=30, name="tmux"):
        self.socket = os.path.join(folder, name + ".sock")
        self.folder = folder
        self.width, self.height = width, height

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=check)

    def start(self, script, env=None):
        """Runs SCRIPT (shell text) in a new session's only pane."""
        path = os.path.join(self.folder, "run.sh")
        with open(path, "w") as f:
            f.write(script)
        environment = {"LANG": "C.UTF-8", "TERM": "tmux-256color", "PATH": os.environ["PATH"],
                       "HOME": self.folder}
        environment.update(env or {})
        assignments = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in environment.items())
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "env -i %s bash %s" % (assignments, shlex.quote(path)))
        self.tmux("set-option", "-g", "remain-on-exit", "on")

    def screen(self, colour=False):
        args = ["capture-pane", "-p"] + (["-e"] if colour else [])
        return self.tmux(*args).stdout

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def literal(self, text):
        self.tmux("send-keys", "-l", text)

    def wait_for(self, what, colour=False, why=""):
        """Polls the screen until WHAT (a text, a regex or a function of the
        screen) holds; returns the screen, or fails with the last one."""
        deadline = time.monotonic() + WAIT
        test = what if callable(what) else (lambda s: re.search(what, s) is not None) \
            if isinstance(what, re.Pattern) else (lambda s: what in s)
        while True:
            screen = self.screen(colour)
            # A capture may catch a frame half written: the screen that holds
            # must hold again, unchanged, in the capture after it.
            if test(screen):
                time.sleep(0.02)
                if self.screen(colour) == screen:
                    return screen
                continue
            if time.monotonic() > deadline:
                raise AssertionError("waited %gs for %s %s; the screen:\n%s" % (WAIT, what, why, screen))
            time.sleep(0.02)

    def resize(self, width, height):
        self.tmux("resize-window", "-x", str(width), "-y", str(height))

    def cursor(self):
        """(visible, x, y) of the pane's cursor."""
        flag, x, y = self.tmux("display-message", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").stdout.split()
        return flag == "1", int(x), int(y)

    def wait_for_cursor(self, test, why=""):
        deadline = time.monotonic() + WAIT
        while True:
            cursor = self.cursor()
            if test(cursor):
                return cursor
            if time.monotonic() > deadline:
                raise AssertionError("waited %gs for the cursor %s: %s" % (WAIT, why, cursor))
            time.sleep(0.02)

    def alternate_on(self):
        return self.tmux("display-message", "-p", "#{alternate_on}").stdout.strip()

    def flags(self):
        """The pane's modes that a program sets with escapes: the cursor
        shown, and the mouse reported (standard, button or any motion)."""
        text = self.tmux("display-message", "-p",
                         "#{cursor_flag} #{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}").stdout
        cursor, mouse = text.split()
        return {"cursor shown": cursor == "1", "mouse reported": mouse != "000"}

    def tty(self):
        return self.tmux("display-message", "-p", "#{pane_tty}").stdout.strip()

    def tty_settings(self):
        """stty -a of the pane's terminal, read from outside it."""
        return subprocess.run(["stty", "-a", "-F", self.tty()], capture_output=True, text=True,
                              check=True).stdout

    def close(self):
        self.tmux("kill-server", check=False)


# --- the pair, and what the listings say of it -------------------------------

def planted_pair(rng, size, edits):
    """FILE1 random, FILE2 with (offset, removed, inserted) edits applied."""
    a = bytes(rng.randrange(256) for _ in range(size))
    b, at = bytearray(), 0
    for offset, removed, inserted in edits:
        b += a[at:offset] + bytes(rng.randrange(256) for _ in range(inserted))
        at = offset + removed
    b += a[at:]
    return a, bytes(b)


def listing(*args, cwd=None):
    done = subprocess.run([DUMPDIFF, "--no-progress", *args], capture_output=True, text=True, cwd=cwd)
    assert done.returncode in (0, 1), done.stderr
    return [line for line in done.stdout.splitlines() if line]


STATUS = re.compile(r"^top ([0-9a-f]+) ([0-9a-f]+)  .*$", re.M)
SHOWN = re.compile(r"(hunk|run) (\d+)/(\d+)\+? (.*?)  (?:compared|comparing)")


def status(screen):
    lines = screen.rstrip("\n").split("\n")
    return lines[-2] if len(lines) >= 2 else ""


def shown_difference(screen):
    """(number, the listing's line) of the difference that the status line names."""
    m = SHOWN.search(status(screen))
    return (int(m.group(2)), m.group(4)) if m else None


def top_offsets(screen):
    m = STATUS.search(screen)
    return (int(m.group(1), 16), int(m.group(2), 16)) if m else None


class ViewBase(unittest.TestCase):
    """What each view test does: a pane running the view, the waits."""

    def tearDown(self):
        self.term.close()
        self.tmp.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def view(self, *args, env=None, before="", after=""):
        """Starts the view in the pane, with the terminal's settings written
        to stty.before and stty.after around it and its exit status shown."""
        command = " ".join(shlex.quote(a) for a in [DUMPDIFF, "--view", *args])
        self.term.start(
            "cd %s\ntrap 'echo' INT\n%s\necho BEFORE-VIEW\nstty -a > stty.before\n"
            "bash -c 'echo $$ > view.pid; exec %s'\necho \"EXIT=$?\"\nstty -a > stty.after\n%s\necho DONE\n"
            "sleep 600\n" % (shlex.quote(self.dir), before, command.replace("'", "'\\''"), after), env=env)

    def wait_started(self):
        return self.term.wait_for(lambda s: STATUS.search(s) and "compared" in status(s), why="(start-up)")

    def assert_restored(self, exit_status):
        screen = self.term.wait_for("DONE", why="(the view to end)")
        self.assertIn("EXIT=%d" % exit_status, screen)
        self.assertIn("BEFORE-VIEW", screen, "the screen as it was before the view")
        self.assertEqual(self.term.alternate_on(), "0")
        self.assertEqual(self.term.flags(), {"cursor shown": True, "mouse reported": False})
        with open(os.path.join(self.dir, "stty.before")) as f1, open(os.path.join(self.dir, "stty.after")) as f2:
            self.assertEqual(f1.read(), f2.read(), "stty -a before and after the view")

    def press_and_wait_difference(self, key, expect_number):
        self.term.keys(key)
        return self.term.wait_for(lambda s: (shown_difference(s) or (0,))[0] == expect_number
                                  and "comparing" not in status(s), why="(difference %d)" % expect_number)

class View(ViewBase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir)
        rng = random.Random(24)
        self.edits = [(0x100, 0, 8), (0x1200, 16, 0), (0x4000, 5, 9), (0x9000, 0, 3), (0xfff0, 2, 2)]
        self.a, self.b = planted_pair(rng, 0x10000, self.edits)
        self.write("a", self.a)
        self.write("b", self.b)

    # --- the tests ------------------------------------------------------------

    def test_start_up_gaps_and_colours(self):
        self.view("--shifts", "a", "b")
        screen = self.wait_started()
        lines = screen.split("\n")
        self.assertTrue(lines[0].startswith("a "), lines[0])
        self.assertIn("| b", lines[0])
        self.assertTrue(lines[1].startswith("00000000  %02x %02x" % (self.a[0], self.a[1])), lines[1])
        # The 8 bytes inserted at 0x100: gap cells in FILE1's pane, the bytes in FILE2's.
        self.term.keys("n")
        first_hunk = listing("--shifts", "a", "b", cwd=self.dir)[0]
        screen = self.term.wait_for(lambda s: shown_difference(s) == (1, first_hunk))
        row = [l for l in screen.split("\n") if l.startswith("00000100")][0]
        self.assertIn("00000100  " + "-- " * 8, row)
        coloured = self.term.screen(colour=True)
        self.assertRegex(coloured, r"\x1b\[[0-9;]*32m", "differing bytes in green")
        # The README's picture of the view: this screen, when asked for.
        if os.environ.get("VIEW_SCREENSHOT"):
            with open(os.environ["VIEW_SCREENSHOT"], "w", encoding="utf-8") as f:
                f.write(coloured)
        self.term.keys("q")
        self.assert_restored(0)

    def test_no_colour(self):
        self.view("--shifts", "a", "b", env={"NO_COLOR": "1"})
        self.wait_started()
        self.term.keys("n")
        self.term.wait_for(lambda s: (shown_difference(s) or (0,))[0] == 1)
        coloured = self.term.screen(colour=True)
        self.assertNotRegex(coloured, r"\x1b\[[0-9;]*3[0-7]m", "no colour")
        self.assertRegex(coloured, r"\x1b\[[0-9;]*7m", "differing bytes in reverse video")
        self.term.keys("q")
        self.assert_restored(0)

    def walk(self, expected, kind):
        """Next difference from the start to the end, then back: every
        difference the listing names, in order, with its line. Each step
        waits for the screen that it expects (a capture may catch a screen
        half drawn); a wrong one shows when the wait runs out."""
        def landed(k, line):
            def test(s):
                top = top_offsets(s)
                return (shown_difference(s) == (k, line) and "comparing" not in status(s) and top is not None
                        and top[0] <= int(line.split("-")[0].split(" ")[0], 16))
            return test
        for k, line in enumerate(expected, 1):
            self.term.keys("n")
            self.term.wait_for(landed(k, line), why="(forward to %d: %s)" % (k, line))
        self.term.keys("n")
        self.term.wait_for("no more differences")
        for k in range(len(expected) - 1, 0, -1):
            self.term.keys("N")
            screen = self.term.wait_for(landed(k, expected[k - 1]), why="(back to %d: %s)" % (k, expected[k - 1]))
        self.assertEqual(status(screen).split("/")[1].split(" ")[0], str(len(expected)))

    def test_walk_aligned_matches_the_listing(self):
        expected = listing("--shifts", os.path.join(self.dir, "a"), os.path.join(self.dir, "b"))
        self.assertEqual(len(expected), len(self.edits))
        self.view("--shifts", "a", "b")
        self.wait_started()
        self.walk(expected, "hunk")
        self.term.keys("q")
        self.assert_restored(0)

    def test_walk_with_merge_matches_the_listing(self):
        # Hunks at most 0x3000 equal bytes apart as one: 5 hunks become 3.
        for mode in (["--shifts"], []):
            with self.subTest(mode=mode):
                self.term.close()
                self.term = Tmux(self.dir, name="merge%d" % len(mode))
                expected = listing(*mode, "--merge", "12288", "a", "b", cwd=self.dir)
                if mode:
                    self.assertEqual(len(expected), 3)
                self.view(*mode, "--merge", "12288", "a", "b")
                screen = self.wait_started()
                self.assertIn("merge 12288", status(screen))
                self.walk(expected, "hunk")
                self.term.keys("q")
                self.assert_restored(0)

    def test_walk_same_offsets_matches_the_listing(self):
        # A pair whose lengths agree, plus a tail: the runs and the tail line.
        a, b = bytearray(self.a), bytearray(self.a)
        for offset in (0, 0x10, 0x7ff, 0x800, 0xffff):
            b[offset] ^= 0x5a
        b += b"tail"
        self.write("b", bytes(b))
        expected = listing(os.path.join(self.dir, "a"), os.path.join(self.dir, "b"))
        expected = [line.replace(os.path.join(self.dir, "b"), "b") for line in expected]
        self.view("a", "b")
        self.wait_started()
        self.walk(expected, "run")
        self.term.keys("q")
        self.assert_restored(0)

    def test_go_to_offsets_in_either_file_and_toggle(self):
        self.view("--shifts", "a", "b")
        self.wait_started()
        # FILE1's 0x5000 is past the hunks at 0x100 (+8), 0x1200 (-16) and
        # 0x4000 (+4): FILE2 holds it at 0x4ffc.
        self.term.keys("o")
        self.term.wait_for("Go to offset in a")
        self.term.literal("5000")
        self.term.keys("Enter")
        # The top row holds it, and FILE2's pane the bytes aligned with it.
        on_top = lambda side, x: lambda s: top_offsets(s) and top_offsets(s)[side] <= x < top_offsets(s)[side] + 16
        screen = self.term.wait_for(on_top(0, 0x5000))
        first, second = top_offsets(screen)
        self.assertEqual(first - second, 4)
        self.assertEqual(self.b[second:second + 16], self.a[first:first + 16])
        # The same place from FILE2's side: Tab switches the file typed for.
        self.term.keys("o", "Tab")
        self.term.wait_for("Go to offset in b")
        self.term.literal("109")
        self.term.keys("Enter")
        # FILE2's 0x109 is FILE1's 0x101 (after the 8 inserted bytes), on the row of column 0x100.
        screen = self.term.wait_for(lambda s: top_offsets(s) == (0x100, 0x100))
        self.term.keys("O")
        self.term.wait_for("Go to offset in b")
        self.term.literal("9003")
        self.term.keys("Enter")
        screen = self.term.wait_for(on_top(1, 0x9003))
        # The toggle keeps FILE1's offset of the top row, and the toggle
        # back the very row it left.
        before = top_offsets(screen)
        first = before[0]
        self.term.keys("s")
        screen = self.term.wait_for("same offsets")
        self.assertEqual(top_offsets(screen), (first - first % 16, first - first % 16))
        self.term.keys("s")
        screen = self.term.wait_for(lambda s: "aligned" in status(s) and top_offsets(s) == before)
        self.term.keys("q")
        self.assert_restored(0)

    def test_shift_jis_characters_and_the_help(self):
        text = "ファイルの比較".encode("cp932")
        self.write("a", b"AB" + text + b"CDEFGHIJKLMNOPQ\x82" + b"\xa0XYZ")
        self.write("b", b"AB" + text + b"CDEFGHIJKLMNOPQ\x82" + b"\xa1XYZ")
        self.view("--charset", "cp932", "a", "b")
        screen = self.wait_started()
        # Each double-byte character in two columns; the one whose lead byte
        # ends the first row takes the next line's first byte.
        lines = screen.split("\n")
        self.assertTrue(lines[1].split("| ")[0].rstrip().endswith("  AB\u30d5\u30a1\u30a4\u30eb\u306e\u6bd4\u8f03"),
                        lines[1])
        self.assertTrue(lines[2].split("| ")[0].rstrip().endswith("  CDEFGHIJKLMNOPQ\u3042"), lines[2])
        self.assertTrue(lines[2].rstrip().endswith("  CDEFGHIJKLMNOPQ\u3043"), lines[2])
        self.assertTrue(lines[3].split("| ")[0].rstrip().endswith("   XYZ"), lines[3])
        self.term.keys("?")
        self.term.wait_for("dumpdiff --view: keys")
        self.term.keys("x")
        self.term.wait_for(lambda s: "compared" in status(s))
        self.term.keys("q")
        self.assert_restored(0)

    def test_resize_wide_narrow_wide(self):
        self.view("--shifts", "a", "b")
        self.wait_started()
        self.term.resize(80, 30)
        screen = self.term.wait_for(lambda s: re.search(r"^b\s*$", s, re.M) is not None, why="(stacked)")
        lines = screen.split("\n")
        self.assertTrue(lines[0].startswith("a") and "| b" not in lines[0])
        self.term.resize(40, 30)
        self.term.wait_for("too small")
        self.term.resize(160, 30)
        self.term.wait_for(lambda s: "| b" in s.split("\n")[0], why="(side by side)")
        self.term.keys("q")
        self.assert_restored(0)

    def test_ctrl_c_restores_the_terminal(self):
        self.view("--shifts", "a", "b")
        self.wait_started()
        self.term.keys("C-c")
        self.assert_restored(130)

    def test_a_killed_view_restores_the_terminal(self):
        for name, number in (("TERM", 15), ("HUP", 1)):
            with self.subTest(signal=name):
                self.term.close()
                self.term = Tmux(self.dir, name=name)
                self.view("--shifts", "a", "b")
                self.wait_started()
                with open(os.path.join(self.dir, "view.pid")) as f:
                    pid = int(f.read())
                os.kill(pid, number)
                self.assert_restored(128 + number)

    def test_a_file_cut_short_while_viewed(self):
        self.view("a", "b")
        self.wait_started()
        os.truncate(os.path.join(self.dir, "b"), 0x100)
        self.term.keys("End")
        self.term.wait_for("b: changed length")
        self.term.keys("q")
        screen = self.term.wait_for("DONE")
        self.assertIn("dumpdiff: b: changed length", screen)
        self.assert_restored(2)


# Two builds in folders whose long names agree up to the last ones, as a
# user's two releases do: at 80 columns the names do not fit.
LONG_FOLDER = "builds/native-module/releases/%s-nightly/x86_64-linux-gnu/lib"
LONG_NAMES = (LONG_FOLDER % "2026-11-30" + "/libnative-module.so.4.12.0",
              LONG_FOLDER % "2026-12-07" + "/libnative-module.so.4.13.0")


class StatusAndPrompts(ViewBase):
    """The status line, the headings, the offset prompt and the help screen
    at 80 columns."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir, width=80, height=24)
        rng = random.Random(30)
        self.edits = [(0x100, 0, 8), (0x1200, 16, 0), (0x4000, 5, 9)]
        self.a, self.b = planted_pair(rng, 0x10000, self.edits)
        for name, data in zip(LONG_NAMES, (self.a, self.b)):
            os.makedirs(os.path.join(self.dir, os.path.dirname(name)), exist_ok=True)
            self.write(name, data)
        self.write("a", self.a)
        self.write("b", self.b)

    def prompt_line(self, screen):
        return screen.rstrip("\n").split("\n")[-1]

    def test_long_names_at_80_and_200_columns(self):
        hunks = listing("--shifts", *LONG_NAMES, cwd=self.dir)
        self.assertEqual(len(hunks), len(self.edits))
        self.view("--shifts", *LONG_NAMES)
        screen = self.wait_started()
        # One pane above the other; each heading ends with its own file's name.
        lines = screen.split("\n")
        headings = [l for l in lines if l.startswith("...")]
        self.assertEqual(len(headings), 2, screen)
        for heading, name in zip(headings, LONG_NAMES):
            self.assertTrue(name.endswith(heading.strip()[3:]), heading)
            self.assertIn(os.path.basename(name), heading)
        # Each difference: its number, its kind and the progress in 80 columns.
        for k, hunk in enumerate(hunks, 1):
            kind = hunk.split(" ")[-1]
            self.term.keys("n")
            screen = self.term.wait_for(
                lambda s: re.search(r"hunk %d/%d\b.* %s  compared all$" % (k, len(hunks), kind), status(s))
                and top_offsets(s) is not None, why="(hunk %d, %s)" % (k, kind))
            self.assertLessEqual(len(status(screen)), 80)
        # At 200 columns the hunk is whole as the listing writes it, and
        # what is left of the names is their files' names.
        self.term.resize(200, 24)
        screen = self.term.wait_for(lambda s: shown_difference(s) == (len(hunks), hunks[-1]),
                                    why="(the last hunk whole)")
        line = status(screen)
        self.assertNotIn("builds/", line)
        self.assertIn("libnative-module.so.4.12.0 | libnative-module.so.4.13.0", line)
        self.term.resize(80, 24)
        self.wait_started()
        self.term.keys("q")
        self.assert_restored(0)

    def test_the_prompt_says_why_and_shows_the_cursor(self):
        self.view("a", "b")
        self.wait_started()
        self.assertFalse(self.term.cursor()[0], "no cursor outside the prompt")
        label = "Go to offset in a (hex, Tab: other file): "
        self.term.keys("o")
        screen = self.term.wait_for(label.rstrip())
        visible, x, y = self.term.wait_for_cursor(lambda c: c[0], why="(shown in the prompt)")
        self.assertEqual((x, y), (len(label), self.term.height - 1))
        # A key that is no digit is refused, and the prompt says so.
        self.term.literal("xyz")
        screen = self.term.wait_for("'z' is not a hexadecimal digit")
        self.assertTrue(self.prompt_line(screen).startswith(label + "   'z'"), self.prompt_line(screen))
        self.term.literal("12")
        screen = self.term.wait_for(lambda s: self.prompt_line(s) == label + "12")
        self.term.wait_for_cursor(lambda c: c == (True, len(label) + 2, self.term.height - 1),
                                  why="(after the digits)")
        # Ctrl-U erases what is typed.
        self.term.keys("C-u")
        self.term.wait_for(lambda s: self.prompt_line(s) == label.rstrip())
        self.term.wait_for_cursor(lambda c: c == (True, len(label), self.term.height - 1), why="(erased)")
        # Past the end of the 64 KiB file: not taken, and said.
        self.term.literal("10000")
        self.term.keys("Enter")
        screen = self.term.wait_for("past the end: the last offset is ffff")
        # The label shortens to leave the note room; the digits stay.
        self.assertEqual(self.prompt_line(screen), "Go to offset in a: 10000   past the end: the last offset is ffff")
        # Backspace takes the last digit back: 0x1000 is inside.
        self.term.keys("BSpace")
        self.term.wait_for(lambda s: self.prompt_line(s) == label + "1000")
        self.term.keys("Enter")
        self.term.wait_for(lambda s: "next/prev diff" in self.prompt_line(s) and top_offsets(s) == (0x1000, 0x1000))
        self.term.wait_for_cursor(lambda c: not c[0], why="(hidden after the prompt)")
        # Enter with nothing typed keeps the prompt open and says what it wants.
        self.term.keys("O")
        self.term.wait_for("Go to offset in b")
        self.term.keys("Enter")
        self.term.wait_for("type a hexadecimal offset, or Esc")
        self.term.keys("Escape")
        self.term.wait_for(lambda s: "next/prev diff" in self.prompt_line(s))
        self.term.keys("q")
        self.assert_restored(0)

    def help_words(self, screen):
        return " ".join(screen.split())

    def test_the_help_scrolls_and_nothing_is_cut(self):
        # All of the help on a terminal large enough for it.
        self.term = Tmux(self.dir, width=200, height=60)
        self.view("a", "b")
        self.wait_started()
        self.term.keys("?")
        whole = self.term.wait_for("any other key closes it")
        whole_lines = [l.rstrip() for l in whole.rstrip("\n").split("\n")]
        self.assertEqual(whole_lines[0], "dumpdiff --view: keys")
        self.assertNotIn("lines 1-", whole)
        self.term.keys("x")
        self.wait_started()
        # At 80x12 it scrolls a line at a time; read it all, line by line.
        self.term.resize(80, 12)
        self.term.keys("?")
        screen = self.term.wait_for(re.compile(r"^lines 1-11 of (\d+)", re.M))
        count = int(re.search(r"^lines 1-11 of (\d+)", screen, re.M).group(1))
        self.assertGreater(count, 11)
        read = []
        for first in range(1, count - 11 + 2):
            screen = self.term.wait_for(re.compile(r"^lines %d-%d of %d" % (first, first + 10, count), re.M))
            lines = screen.rstrip("\n").split("\n")
            self.assertTrue(all(len(l) <= 80 for l in lines))
            read.append(lines[0])
            if first + 10 < count:
                self.term.keys("Down")
        read += lines[1:11]
        self.assertEqual(self.help_words("\n".join(read)), self.help_words("\n".join(whole_lines)))
        # Down at the end stays; Home, End, Page Down and Page Up move.
        self.term.keys("Down")
        self.term.keys("Home")
        self.term.wait_for(re.compile(r"\Adumpdiff --view: keys\n(.*\n)*lines 1-11 of %d" % count))
        self.term.keys("NPage")
        self.term.wait_for(re.compile(r"^lines 11-21 of %d" % count, re.M))
        self.term.keys("PPage")
        self.term.wait_for(re.compile(r"^lines 1-11 of %d" % count, re.M))
        self.term.keys("End")
        self.term.wait_for(re.compile(r"closes it\.\s*\nlines %d-%d of %d" % (count - 10, count, count)))
        # Any other key closes it.
        self.term.keys("x")
        self.wait_started()
        self.term.resize(200, 60)
        self.wait_started()
        self.term.keys("q")
        self.assert_restored(0)

    def test_the_too_small_message_wraps(self):
        self.view("a", "b")
        self.wait_started()
        self.term.resize(30, 10)
        screen = self.term.wait_for("too small")
        text = " ".join(screen.split())
        self.assertIn("The terminal is too small (30x10): the view needs 76 columns and 6 lines.", text)
        self.assertIn("press q to quit", text)
        self.assertTrue(all(len(l) <= 30 for l in screen.split("\n")))
        self.term.resize(80, 24)
        self.wait_started()
        self.term.keys("q")
        self.assert_restored(0)


class ViewPastFourGiB(ViewBase):
    """A 5 GiB sparse pair with 6 bytes inserted past 2^32: End (stopped once
    with Esc, then let run), back to the start, and the hunk; the process's
    peak memory from /proc under the view's bound."""
    BOUND = 64 << 20
    SIZE = 5 << 30
    AT = 0x100000100

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir)
        for name, size, marks in (("a", self.SIZE, [(0x80000000, b"mark"), (0x120000000, b"end")]),
                                  ("b", self.SIZE + 6, [(0x80000000, b"mark"), (self.AT, b"INSERT"),
                                                        (0x120000006, b"end")])):
            path = os.path.join(self.dir, name)
            with open(path, "wb") as f:
                f.truncate(size)
                for offset, data in marks:
                    f.seek(offset)
                    f.write(data)

    def test_end_and_back(self):
        # AddressSanitizer keeps freed blocks in a quarantine of its own; without
        # it the sanitized build's peak is the program's, plus the shadow's share.
        self.view("--shifts", "a", "b", env={"ASAN_OPTIONS": "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"})
        self.wait_started()
        # End and Esc at once: the jump to the end of 5 GiB takes a tenth of a
        # second at the least, and Esc comes 25 ms after End (the view's
        # escape delay), so it always stops the jump. (Waiting for the
        # jump's status line first would race it: its percentage changes
        # faster than a settled screen can be captured, and on a fast
        # machine the jump ends before one is.)
        self.term.keys("End", "Escape")
        self.term.wait_for("stopped")
        self.term.keys("End")
        screen = self.term.wait_for(lambda s: "compared all" in status(s) and "comparing" not in status(s))
        first, second = top_offsets(screen)
        self.assertEqual(second - first, 6, "past the insertion")
        rows = [l for l in screen.split("\n") if re.match(r"^[0-9a-f]{9}  ", l)]
        last = rows[-1]
        # The last row: FILE1's last bytes beside FILE2's, nine-digit offsets.
        end_a = int(last.split()[0], 16) + len(last.split("|")[0][11:59].split())
        self.assertEqual(end_a, self.SIZE)
        self.assertTrue(last.split("| ")[1].startswith("%09x" % (self.SIZE + 6 - (self.SIZE - int(last.split()[0], 16)))))
        self.term.keys("Home")
        self.term.wait_for(lambda s: top_offsets(s) == (0, 0))
        self.term.keys("n")
        self.term.wait_for(lambda s: shown_difference(s) == (1, "100000100 100000100-100000105 inserted"))
        with open(os.path.join(self.dir, "view.pid")) as f:
            pid = int(f.read())
        with open("/proc/%d/status" % pid) as f:
            peak = int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1)) * 1024
        print("\npeak memory after End and back: %.1f MiB" % (peak / 2**20), file=sys.stderr)
        self.assertLess(peak, self.BOUND)
        self.term.keys("q")
        self.assert_restored(0)


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def green_cells(line):
    """The characters of a captured line (capture-pane -e), each with
    whether it is drawn in green."""
    cells, green, i = [], False, 0
    while i < len(line):
        m = SGR.match(line, i)
        if m:
            for p in (m.group(1) or "0").split(";"):
                if p in ("0", "39"):
                    green = False
                elif p == "32":
                    green = True
            i = m.end()
            continue
        cells.append((line[i], green))
        i += 1
    return cells


class ViewColoursOnACompiledPair(ViewBase):
    """Two builds of one C program (as cli_compiled_test.py makes them), every
    screen from the start to the end, with --shifts and --merge 64 and in
    the same-offset mode: a cell is green exactly where its column's two
    cells differ (a byte against a gap or a blank counts as differing), in
    the hex and in the character column."""

    def setUp(self):
        import cli_compiled_test
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir, width=160, height=100)
        compiler = next((c for c in [os.environ.get("CC"), "cc", "gcc", "clang"] if c and shutil.which(c)), None)
        if compiler is None:
            self.skipTest("no C compiler found")
        for name, added in (("a", False), ("b", True)):
            self.write(name + ".c", cli_compiled_test.program(added).encode())
            subprocess.run([compiler, "-O2", "-o", name, name + ".c"], cwd=self.dir, check=True,
                           capture_output=True)

    def check_screen(self, screen):
        """The green cells of one screen against its texts; the count of green ones."""
        lines = screen.split("\n")
        separator = "".join(c for c, _ in green_cells(lines[0])).index("|")
        hex_x = [10, separator + 2 + 10]
        text_x = [x + 3 * 16 + 1 for x in hex_x]
        green = 0
        for line in lines[1:]:
            cells = green_cells(line)
            cells += [(" ", False)] * (len(lines[0]) + 200 - len(cells))
            text = "".join(c for c, _ in cells)
            if not re.match(r"^[0-9a-f]{8}  |^ {8}  ", text) or "|" not in text[58:separator + 1]:
                continue
            for c in range(16):
                pair = [text[x + 3 * c:x + 3 * c + 2] for x in hex_x]
                for s in (0, 1):
                    mine, theirs = pair[s], pair[1 - s]
                    if mine in ("--", "  "):
                        continue
                    differs = mine != theirs
                    where = "row %r column %d file %d: %s against %s" % (text[:8], c, s + 1, mine, theirs)
                    self.assertEqual(cells[hex_x[s] + 3 * c][1], differs, "hex, " + where)
                    # (A blank's colour does not show; the capture may drop it.)
                    if cells[text_x[s] + c][0] != " ":
                        self.assertEqual(cells[text_x[s] + c][1], differs, "character, " + where)
                    green += differs
        return green

    def check_mode(self, *mode):
        self.term.close()
        self.term = Tmux(self.dir, width=160, height=100, name="m%d" % len(mode))
        self.view(*mode, "a", "b")
        screen = self.wait_started()
        green, pages = 0, 0
        while True:
            # Each page once the comparison has drawn it: no jump waiting,
            # the status line naming what is on the screen.
            settled = self.term.wait_for(lambda s: "comparing" not in status(s), colour=True)
            green += self.check_screen(settled)
            pages += 1
            top = top_offsets(self.term.screen())
            if "compared all" in status(self.term.screen()) and pages > 1 and top == last:
                break
            last = top
            self.term.keys("NPage")
            self.term.wait_for(lambda s: top_offsets(s) != last or "compared all" in status(s))
        self.assertGreater(pages, 5)
        self.assertGreater(green, 0)
        self.term.keys("q")
        self.assert_restored(0)

    def test_aligned(self):
        self.check_mode("--shifts")

    def test_aligned_merged(self):
        self.check_mode("--shifts", "--merge", "64")

    def test_same_offsets(self):
        self.check_mode()


class ViewManyDifferences(ViewBase):
    """16 MiB of random bytes against the same with 200,000 one-byte flips
    spaced evenly: twice the differences that the view keeps. End, N from
    the end, Home and End again, o into the middle and the steps from there
    land, in both modes, with the listing's numbers."""
    SIZE = 16 << 20
    FLIPS = 200000

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir, width=200, height=50)
        a = random.Random(30).randbytes(self.SIZE)
        b = bytearray(a)
        step = self.SIZE // self.FLIPS
        for k in range(self.FLIPS):
            b[k * step + step // 2] ^= 0x5a
        self.write("a", a)
        self.write("b", bytes(b))

    def landed(self, number, line):
        return lambda s: shown_difference(s) == (number, line) and "comparing" not in status(s)

    def at_the_end(self, s):
        rows = [l for l in s.split("\n") if re.match(r"^[0-9a-f]{8}  ", l)]
        return ("compared all" in status(s) and "comparing" not in status(s) and rows
                and rows[-1].startswith("%08x" % (self.SIZE - 16)))

    def go_to(self, offset):
        self.term.keys("o")
        self.term.wait_for("Go to offset in a")
        self.term.literal("%x" % offset)
        self.term.keys("Enter")
        return self.term.wait_for(lambda s: top_offsets(s) and top_offsets(s)[0] <= offset < top_offsets(s)[0] + 16
                                  and shown_difference(s) and "comparing" not in status(s))

    def check_mode(self, mode):
        expected = listing(*mode, "a", "b", cwd=self.dir)
        self.assertEqual(len(expected), self.FLIPS)
        self.view(*mode, "a", "b")
        self.wait_started()
        self.term.keys("End")
        self.term.wait_for(self.at_the_end, why="(End)")
        for k in range(self.FLIPS, self.FLIPS - 40, -1):
            self.term.keys("N")
            self.term.wait_for(self.landed(k, expected[k - 1]), why="(N to %d)" % k)
        self.term.keys("Home")
        self.term.wait_for(lambda s: top_offsets(s) == (0, 0))
        self.term.keys("End")
        self.term.wait_for(self.at_the_end, why="(End after Home)")
        # Into the middle, then End, Home, End: each lands.
        screen = self.go_to(0x6ed000)
        number, line = shown_difference(screen)
        self.assertEqual(expected[number - 1], line)
        self.term.keys("n")
        self.term.wait_for(self.landed(number + 1, expected[number]), why="(n after o)")
        self.term.keys("N")
        self.term.wait_for(self.landed(number, expected[number - 1]), why="(N after n)")
        self.term.keys("End")
        self.term.wait_for(self.at_the_end, why="(End after o)")
        self.term.keys("Home")
        self.term.wait_for(lambda s: top_offsets(s) == (0, 0))
        self.term.keys("End")
        self.term.wait_for(self.at_the_end, why="(End after o, End, Home)")
        # From the start again, after all that: the first differences in
        # order, with the listing's numbers.
        self.term.keys("Home")
        self.term.wait_for(lambda s: top_offsets(s) == (0, 0))
        for k in range(1, 41):
            self.term.keys("n")
            self.term.wait_for(self.landed(k, expected[k - 1]), why="(n to %d)" % k)
        self.term.keys("q")
        self.assert_restored(0)

    def test_aligned(self):
        self.check_mode(["--shifts"])

    def test_same_offsets(self):
        self.check_mode([])


class NotATerminal(unittest.TestCase):
    def test_not_a_terminal_and_streams(self):
        with tempfile.TemporaryDirectory() as d:
            for name in "ab":
                with open(os.path.join(d, name), "wb") as f:
                    f.write(b"x" * 100)
            done = subprocess.run([DUMPDIFF, "--view", "a", "b"], cwd=d, capture_output=True,
                                  stdin=subprocess.DEVNULL)
            self.assertEqual(done.returncode, 2)
            self.assertEqual(done.stdout, b"", "nothing drawn")
            self.assertIn(b"--view needs a terminal", done.stderr)
            done = subprocess.run([DUMPDIFF, "--view", "-", "b"], cwd=d, capture_output=True, input=b"x")
            self.assertEqual(done.returncode, 2)
            self.assertIn(b"cannot be scrolled back", done.stderr)
            self.assertIn(b"Try 'dumpdiff --help'", done.stderr)
            done = subprocess.run("cat a | %s --view /dev/stdin b" % shlex.quote(DUMPDIFF), shell=True, cwd=d,
                                  capture_output=True)
            self.assertEqual(done.returncode, 2)
            self.assertIn(b"is a stream", done.stderr)
            for bad in (["--view", "--json", "a", "b"], ["--charset", "cp932", "a", "b"],
                        ["--view", "--charset", "latin1", "a", "b"]):
                done = subprocess.run([DUMPDIFF, *bad], cwd=d, capture_output=True)
                self.assertEqual(done.returncode, 2, bad)


def load_tests(loader, tests, pattern):
    """The 5 GiB pair and the many differences run only when named: each
    has a ctest entry of its own."""
    suite = unittest.TestSuite()
    for case in (View, ViewColoursOnACompiledPair, StatusAndPrompts, NotATerminal):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    DUMPDIFF = os.path.abspath(sys.argv.pop(1))
    unittest.main()
