"""Runs Windows console programs under Wine for the dumpdiff tests.

The environment comes from the ctest entry: WINE_LOADER (wine, or
/usr/lib/wine/wine64), WINEPREFIX (a prefix in the build tree, created here
on first use, before any test reads a program's standard error, so that
Wine's own first-run lines never land in it), DUMPDIFF_EXE, FILE_HOLDER_EXE
and DUMPDIFF_WINE_WORK (a scratch folder for the fixtures). The locale is
ja_JP.UTF-8: the ANSI code page is 932 and Unix names are UTF-8.
"""
import os
import shutil
import subprocess
import time

LOADER = os.environ.get("WINE_LOADER", "wine")
# Every Wine process starts with the kernel's address randomization off
# (setarch -R). Debian's Wine has no preloader to reserve the addresses that
# Windows programs need before anything else is mapped, and the loader's
# image ends at 0x7d005000: the kernel puts a 64-bit process's heap (brk)
# anywhere in the GiB above that, so now and then it lands on the range
# 0x7ff00000-0x7fff0000 that Wine reserves next. Wine then cannot map the
# shared user data at 0x7ffe0000, logs "failed to map the shared user data:
# c0000018" (unseen with WINEDEBUG=-all) and exits with 1 before the
# program runs: empty output and exit status 1, one start in 2,000 to 4,000.
# Without randomization the heap starts right after the loader's image.
WINE = ["setarch", "-R", LOADER]
PREFIX = os.environ["WINEPREFIX"]
DUMPDIFF = os.environ["DUMPDIFF_EXE"]
HOLDER = os.environ["FILE_HOLDER_EXE"]
WORK = os.environ["DUMPDIFF_WINE_WORK"]

ENV = dict(os.environ)
ENV.update(LC_ALL="ja_JP.UTF-8", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
           WINEPREFIX=PREFIX)
ENV.pop("DISPLAY", None)  # console programs only; never someone else's screen

# Generous bounds for what a test waits for; nothing sleeps a fixed time.
START_BOUND = 60
RUN_BOUND = 120


def prepare_prefix():
    if not os.path.isfile(os.path.join(PREFIX, "system.reg")):
        os.makedirs(PREFIX, exist_ok=True)
        quiet = dict(env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(WINE + ["wineboot", "-i"], check=True, timeout=300, **quiet)
        subprocess.run(WINE + ["reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
                        "/t", "REG_DWORD", "/d", "0", "/f"], timeout=120, **quiet)
        subprocess.run(["wineserver", "-w"], env=ENV, timeout=120)
    # One wineserver for the whole run, and Wine's own background processes
    # started once with no pipes of a test: a process that Wine starts
    # along with a program inherits the program's standard output and error
    # and keeps a reader waiting until it goes.
    quiet = dict(env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], timeout=60, **quiet)
    subprocess.run(WINE + [HOLDER], timeout=300, **quiet)


def end_prefix():
    subprocess.run(["wineserver", "-k"], env=ENV, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def fresh_folder(name):
    path = os.path.join(WORK, name)
    shutil.rmtree(path.encode(), ignore_errors=True)
    os.makedirs(path)
    return path


def encoded(args):
    # Names go to wine as the UTF-8 bytes a shell would pass, whatever this
    # interpreter's own locale is.
    return [a if isinstance(a, bytes) else a.encode("utf-8") for a in args]


def start(exe, args, cwd, stdin=subprocess.DEVNULL):
    return subprocess.Popen(encoded(WINE + [exe] + list(args)), cwd=cwd, env=ENV, stdin=stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def run(exe, args, cwd, stdin_bytes=None, timeout=RUN_BOUND, stdin_file=None):
    """Runs EXE to its end, its standard input a pipe that holds STDIN_BYTES,
    or the file STDIN_FILE, or nothing; returns (exit status, stdout bytes,
    stderr bytes)."""
    source = None
    if stdin_file is not None:
        source = open(os.path.join(cwd, stdin_file).encode("utf-8"), "rb")
    elif stdin_bytes is None:
        source = subprocess.DEVNULL
    try:
        done = subprocess.run(encoded(WINE + [exe] + list(args)), cwd=cwd, env=ENV,
                              input=stdin_bytes, stdin=source, capture_output=True, timeout=timeout)
    finally:
        if stdin_file is not None:
            source.close()
    return done.returncode, done.stdout, done.stderr


def dumpdiff(args, cwd, stdin_bytes=None, timeout=RUN_BOUND, stdin_file=None):
    return run(DUMPDIFF, args, cwd, stdin_bytes, timeout, stdin_file)


def wait_until(condition, bound=START_BOUND, step=0.05):
    end = time.monotonic() + bound
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(step)
    return True


def crlf_lines(data):
    """The lines of an output that must end every line with \\r\\n."""
    text = data.decode("utf-8")
    if not text:
        return []
    assert text.endswith("\r\n"), repr(text[-40:])
    lines = text[:-2].split("\r\n")
    assert not any("\n" in line or "\r" in line for line in lines), repr(text[:200])
    return lines


def stderr_lines(data):
    # Standard error ends its lines the same way.
    return crlf_lines(data)


# The reference: a plain byte loop over the two contents.
def run_lines(a, b, name_a, name_b):
    lines = []
    common = min(len(a), len(b))
    start = None
    for i in range(common + 1):
        differs = i < common and a[i] != b[i]
        if differs and start is None:
            start = i
        elif not differs and start is not None:
            lines.append("%08x-%08x %d" % (start, i - 1, i - start))
            start = None
    if len(a) != len(b):
        longer = len(a) if len(a) > len(b) else len(b)
        lines.append("%08x-%08x %d only in %s" % (common, longer - 1, longer - common,
                                                  name_a if len(a) > len(b) else name_b))
    return lines
