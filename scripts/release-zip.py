#!/usr/bin/env python3
"""Writes a zip archive whose bytes depend only on the files put into it:
entries in the order given, every entry with the same time, fixed
permissions, no extra fields, no comment.

  release-zip.py OUT.zip EPOCH FOLDER [--exe|--text] NAME=PATH ...

Each entry is FOLDER/NAME, read from PATH. --exe marks the entries that
follow as programs (mode 755), --text as texts (mode 644) that are stored
for Windows' Notepad: CRLF line ends, and a UTF-8 byte order mark when the
text is not plain ASCII. EPOCH (seconds, UTC) gives the entries' time."""
import sys
import time
import zipfile


def windows_text(data):
    text = data.decode("utf-8")
    if text.startswith("\ufeff"):
        text = text[1:]
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    encoded = text.encode("utf-8")
    return encoded if text.isascii() else b"\xef\xbb\xbf" + encoded


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    out, epoch, folder = argv[1], int(argv[2]), argv[3]
    # A zip entry holds a local time from 1980 to 2107 in two-second steps;
    # the time is written as UTC, the same on every machine.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    kind = "text"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for arg in argv[4:]:
            if arg in ("--exe", "--text"):
                kind = arg[2:]
                continue
            name, sep, path = arg.partition("=")
            if not sep or not name or not path:
                sys.exit("release-zip: expected NAME=PATH, got " + arg)
            with open(path, "rb") as f:
                data = f.read()
            if kind == "text":
                data = windows_text(data)
            entry = zipfile.ZipInfo(folder + "/" + name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the mode below is read
            entry.external_attr = (0o100755 if kind == "exe" else 0o100644) << 16
            archive.writestr(entry, data, compresslevel=9)


if __name__ == "__main__":
    main(sys.argv)
