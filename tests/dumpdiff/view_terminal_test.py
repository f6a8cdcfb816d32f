#!/usr/bin/env python3
"""dumpdiff --view and its terminal: suspend and continue, signals, repaint,
the keys terminals send for Home and End, terminal types that cannot show
it, and inputs it cannot scroll. tmux on a private socket, driven and read
with view_tmux_test.py's helpers.

    view_terminal_test.py PATH/TO/dumpdiff [unittest arguments]
"""
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import view_tmux_test as tmux_test  # noqa: E402
from view_tmux_test import STATUS, Tmux, ViewBase, planted_pair, status, top_offsets  # noqa: E402


def dumpdiff():
    return tmux_test.DUMPDIFF


class Terminal(ViewBase):
    """A view of a small planted pair, run as view_tmux_test's are."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir)
        rng = random.Random(30)
        self.a, self.b = planted_pair(rng, 0x10000, [(0x100, 0, 8), (0x9000, 16, 0)])
        self.write("a", self.a)
        self.write("b", self.b)

    def fresh_terminal(self, name, width=160, height=30):
        self.term.close()
        self.term = Tmux(self.dir, width=width, height=height, name=name)

    def test_every_ending_signal_gives_the_terminal_back(self):
        # The signals whose default action ends a program (SIGQUIT's with a
        # core). Each ends the view as it would end any program (the shell
        # sees 128 + the signal), with the terminal as it was: cooked, the
        # normal screen, the cursor shown, no mouse reports.
        signals = ["USR1", "USR2", "QUIT", "PIPE", "ALRM", "VTALRM", "PROF", "XCPU", "PWR", "INT"]
        numbers = [getattr(signal, "SIG" + name) for name in signals] + [signal.SIGRTMIN + 1]
        for number in numbers:
            with self.subTest(signal=signal.Signals(number).name if number < signal.SIGRTMIN else "RTMIN+1"):
                self.fresh_terminal("signal%d" % number)
                self.view("--shifts", "a", "b", before="ulimit -c 0")
                self.wait_started()
                self.assertTrue(self.term.flags()["mouse reported"], "the view takes the mouse wheel")
                with open(os.path.join(self.dir, "view.pid")) as f:
                    pid = int(f.read())
                os.kill(pid, number)
                self.assert_restored(128 + number)
                with open(os.path.join(self.dir, "stty.after")) as f:
                    after = f.read().split()
                self.assertIn("icanon", after)
                self.assertIn("echo", after)

    def test_an_ignored_hangup_stays_ignored(self):
        # As nohup starts it: SIGHUP does not end the view; q does.
        self.view("--shifts", "a", "b", before="trap '' HUP")
        self.wait_started()
        with open(os.path.join(self.dir, "view.pid")) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGHUP)
        self.term.keys("n")
        self.term.wait_for(lambda s: "hunk 1/" in status(s), why="(the view goes on after SIGHUP)")
        self.term.keys("q")
        self.assert_restored(0)

    def test_ctrl_l_repaints_after_garbage(self):
        self.view("--shifts", "a", "b")
        self.wait_started()
        clean = self.term.wait_for(lambda s: "compared all" in status(s))
        with open(self.term.tty(), "w") as tty:
            tty.write("\x1b[5;10HGARBAGE-WRITTEN-BY-ANOTHER-PROGRAM\x1b[20;1H\x1b[2KMORE-GARBAGE")
        self.term.wait_for("MORE-GARBAGE", why="(the garbage on the screen)")
        self.term.keys("C-l")
        self.term.wait_for(lambda s: s == clean, why="(the screen as it was before the garbage)")
        self.term.keys("q")
        self.assert_restored(0)

    def test_home_and_end_in_every_form_terminals_send(self):
        # Same offsets: End goes to the last page at once. The sequences of
        # VT220 and the Linux console, xterm's two cursor modes and rxvt,
        # under two terminal types whose entries each name only some.
        rows = (len(self.a) + 15) // 16
        for term in ("xterm", "tmux-256color"):
            self.fresh_terminal("keys-" + term)
            self.view("a", "b", env={"TERM": term})
            self.wait_started()
            for home, end in (("1b5b317e", "1b5b347e"), ("1b5b48", "1b5b46"), ("1b4f48", "1b4f46"),
                              ("1b5b377e", "1b5b387e")):
                with self.subTest(term=term, home=home, end=end):
                    self.term.tmux("send-keys", "-H", *re.findall("..", end))
                    self.term.wait_for(lambda s: top_offsets(s) and top_offsets(s)[0] >= (rows - 30) * 16,
                                       why="(End as %s)" % end)
                    self.term.tmux("send-keys", "-H", *re.findall("..", home))
                    self.term.wait_for(lambda s: top_offsets(s) == (0, 0), why="(Home as %s)" % home)
            # And as tmux sends its own Home and End keys for this TERM.
            self.term.keys("End")
            self.term.wait_for(lambda s: top_offsets(s) and top_offsets(s)[0] > 0, why="(End key)")
            self.term.keys("Home")
            self.term.wait_for(lambda s: top_offsets(s) == (0, 0), why="(Home key)")
            self.term.keys("q")
            self.assert_restored(0)

    def test_terminals_that_cannot_show_the_view(self):
        for term, says in (("dumb", "TERM=dumb cannot move the cursor"),
                           ("no-such-terminal", "TERM=no-such-terminal is a terminal type that this system does not know")):
            with self.subTest(term=term):
                self.fresh_terminal(term)
                self.view("a", "b", env={"TERM": term})
                screen = self.term.wait_for("DONE", why="(the view to refuse)")
                self.assertIn("dumpdiff: " + says, screen)
                self.assertNotIn("00000000", screen, "nothing drawn")
                self.assert_restored(2)

    def test_a_fifo_is_refused_before_anything_waits(self):
        os.mkfifo(os.path.join(self.dir, "fifo"))
        self.view("a", "fifo")
        screen = self.term.wait_for("DONE", why="(the view to refuse the FIFO, with no program writing to it)")
        self.assertIn("'fifo' is a FIFO (a named pipe)", screen)
        self.assert_restored(2)

    def test_an_empty_file_is_viewed(self):
        self.write("zero", b"")
        self.view("zero", "a")
        screen = self.wait_started()
        lines = screen.split("\n")
        self.assertTrue(lines[0].startswith("zero ") and "| a" in lines[0], lines[0])
        # FILE1's pane is empty; FILE2's shows its bytes.
        self.assertTrue(lines[1].startswith(" ") and "| 00000000  %02x" % self.a[0] in lines[1], lines[1])
        self.assertRegex(status(screen), r"\bzero empty\b")
        self.term.keys("q")
        self.assert_restored(0)

    def test_a_file_that_grows_or_shrinks_while_viewed(self):
        # No key pressed: the status line tells within the view's quiet
        # redraw. The panes keep the length each file was opened with.
        self.view("a", "b")
        self.wait_started()
        with open(os.path.join(self.dir, "b"), "ab") as f:
            f.write(b"more")
        grown = self.term.wait_for("b: grew to %d bytes" % (len(self.b) + 4), why="(b grew)")
        self.assertIn("the view shows its first %d" % len(self.b), status(grown))
        # Past the rows on the screen, which would read its end and say
        # "changed length" (view_tmux_test's test of a file cut short).
        os.truncate(os.path.join(self.dir, "a"), 0x8000)
        self.term.wait_for("a: shrank to 32768 bytes", why="(a shrank)")
        self.term.keys("q")
        self.assert_restored(0)

    def test_m_gives_the_mouse_back_and_takes_it_again(self):
        self.view("a", "b")
        self.wait_started()
        self.assertTrue(self.term.flags()["mouse reported"])
        self.term.keys("m")
        self.term.wait_for("mouse off")
        self.assertFalse(self.term.flags()["mouse reported"], "the terminal's own selection")
        self.term.keys("m")
        self.term.wait_for("mouse wheel on")
        self.assertTrue(self.term.flags()["mouse reported"])
        self.term.keys("q")
        self.assert_restored(0)


class Suspend(ViewBase):
    """Ctrl-Z and fg in an interactive shell, again and again during a jump
    that takes minutes: a 1 TiB sparse pair with bytes inserted near the
    start, which the aligned mode follows to the end. With ncurses' own
    suspend handler, which ran on whichever thread took the signal, beside
    the loop's drawing, 2 runs of 3 lost the view between the 4th and the
    15th stop (Release build, 4 threads). Each step waits for a settled
    screen, which the jump's progress keeps changing: a minute in all."""
    SIZE = 1 << 40
    CYCLES = 20
    THREADS = 4

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.term = Tmux(self.dir)
        for name, size, marks in (("a", self.SIZE, [(0x1000, b"x")]), ("b", self.SIZE + 6, [(0x1000, b"INSERTx")])):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.truncate(size)
                for offset, data in marks:
                    f.seek(offset)
                    f.write(data)

    def shell(self, line):
        self.term.literal(line)
        self.term.keys("Enter")

    def prompt(self, stopped):
        """The shell's prompt on a screen cleared before the view went on:
        with the job's "Stopped" line after a stop, without it after q."""
        def test(s):
            lines = [l for l in s.split("\n") if l.strip()]
            return ("Stopped" in s) == stopped and lines and lines[-1].strip() == "$"
        return test

    def test_ctrl_z_during_a_jump_then_fg(self):
        self.term.start("cd %s\nexport PS1='$ ' HISTFILE=/dev/null\nexec bash --norc --noprofile -i\n" % shlex.quote(self.dir))
        self.term.wait_for(lambda s: s.strip() == "$", why="(the shell's prompt)")
        cooked = self.term.tty_settings()
        self.shell("%s --view --shifts --threads %d a b" % (shlex.quote(dumpdiff()), self.THREADS))
        self.wait_started()
        for cycle in range(1, self.CYCLES + 1):
            self.term.keys("End")
            self.term.wait_for(lambda s: "comparing" in status(s), why="(the jump, cycle %d)" % cycle)
            self.term.keys("C-z")
            self.term.wait_for(self.prompt(True), why="(stopped, cycle %d)" % cycle)
            self.assertEqual(self.term.alternate_on(), "0")
            self.assertEqual(self.term.tty_settings(), cooked, "the terminal as the shell had it")
            self.shell("clear; fg")
            # Back in the view: its alternate screen, its status line, raw.
            self.term.wait_for(lambda s: STATUS.search(s) and self.term.alternate_on() == "1",
                               why="(the view again after fg, cycle %d)" % cycle)
            settings = self.term.tty_settings().split()
            self.assertIn("-icanon", settings, "cycle %d" % cycle)
            self.assertIn("-echo", settings, "cycle %d" % cycle)
            self.assertFalse(self.term.flags()["cursor shown"], "cycle %d" % cycle)
            # A key acts without Enter: Esc stops the jump.
            self.term.keys("Escape")
            self.term.wait_for(lambda s: "stopped" in status(s), why="(Esc after fg, cycle %d)" % cycle)
        self.term.keys("q")
        self.term.wait_for(self.prompt(False), why="(the shell after q)")
        self.assertEqual(self.term.tty_settings(), cooked)
        self.assertEqual(self.term.alternate_on(), "0")


class Inputs(unittest.TestCase):
    """What the view refuses before it takes the terminal, said of what it is."""

    def test_inputs_that_cannot_be_scrolled(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "b"), "wb") as f:
                f.write(b"x" * 100)
            os.mkfifo(os.path.join(d, "fifo"))
            cases = [("fifo", "'fifo' is a FIFO (a named pipe)"),
                     ("/proc/cpuinfo", "'/proc/cpuinfo' is a /proc file, whose size the system does not know"),
                     ("/dev/null", "'/dev/null' is a character device")]
            if os.path.exists("/sys/kernel/mm/transparent_hugepage/enabled"):
                cases.append(("/sys/kernel/mm/transparent_hugepage/enabled", "is a /sys file"))
            for name, says in cases:
                with self.subTest(name=name):
                    # A FIFO that no program writes to must not be waited for.
                    done = subprocess.run([dumpdiff(), "--view", name, "b"], cwd=d, capture_output=True,
                                          stdin=subprocess.DEVNULL, timeout=30)
                    self.assertEqual(done.returncode, 2)
                    self.assertIn(says.encode(), done.stderr)
                    self.assertNotIn(b"a stream (a pipe)", done.stderr)
            # An empty file is a file: refused only for want of a terminal here.
            open(os.path.join(d, "empty"), "wb").close()
            done = subprocess.run([dumpdiff(), "--view", "empty", "b"], cwd=d, capture_output=True,
                                  stdin=subprocess.DEVNULL)
            self.assertEqual(done.returncode, 2)
            self.assertIn(b"--view needs a terminal", done.stderr)


def load_tests(loader, tests, pattern):
    """Suspend takes a minute: it has a ctest entry of its own."""
    suite = unittest.TestSuite()
    for case in (Terminal, Inputs):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    tmux_test.DUMPDIFF = os.path.abspath(sys.argv.pop(1))
    unittest.main()
