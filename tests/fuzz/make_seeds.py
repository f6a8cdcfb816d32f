#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The targets read their input through libFuzzer's FuzzedDataProvider: byte
strings from the front, numbers from the back (each number's bytes taken
from the last byte backwards, most significant first). Input below records
what a target will consume, in order, and lays the bytes out that way, so
that each seed starts the fuzzer at a case worth having: double-byte
characters across rows, the largest view distance, the 2 GiB edge, a file
that shrinks under the view.

    python3 tests/fuzz/make_seeds.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = []  # in the order consumed

    def number(self, value, low, high):
        span = high - low
        assert low <= value <= high
        x = value - low
        count = 0
        while count < 8 and (span >> (8 * count)) > 0:
            count += 1
        self.back.extend(x.to_bytes(count, "big") if count else b"")
        return self

    def boolean(self, value):
        self.back.append(1 if value else 0)
        return self

    def data(self, raw):
        self.front += bytes(raw)
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, name, seed):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(seed.bytes())


# ---- renderer_fuzz ----------------------------------------------------
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
CODE_PAGES = {932: 0, 936: 1, 949: 2, 950: 3, 1361: 4}
WINDOW = 20 * 16 + 1


def renderer(page, view, rows, compare=None, edits=(), zeros=False, ranges=None,
             other_page=20000):
    """page: a code page of the table, "ranges" (GetCPInfo lead ranges),
    "sbcs" (GetCPInfo says single-byte), "fail" (GetCPInfo fails) or 1252.
    view: ("in", d, spanStart), ("near", d, spanStart) or ("any", top, start)."""
    s = Input()
    if page in CODE_PAGES:
        s.number(CODE_PAGES[page], 0, 8)
    elif page == "ranges":
        s.number(5, 0, 8).number(other_page, 0, 65535).number(2, 2, 4)
        s.number(len(ranges), 0, 6)
        for first, last in ranges:
            s.number(first & 0x7F, 0, 255).number(last & 0x7F, 0, 255)
    elif page == "sbcs":
        s.number(6, 0, 8).number(other_page, 0, 65535)
    elif page == "fail":
        s.number(7, 0, 8).number(other_page, 0, 65535)
    else:
        s.number(8, 0, 8)

    kind, a, b = view
    if kind == "in":
        s.number(0, 0, 3).number(a, 0, 16363).number(b, 0, INT32_MAX - a)
    elif kind == "near":
        s.number(2, 0, 3)
        if a < 0:
            s.boolean(True).number(a, -21, -1).number(b, -a, INT32_MAX)
        else:
            s.boolean(False).number(a, 16364, 16384).number(b, 0, INT32_MAX - a)
    else:
        s.number(3, 0, 3).number(a, INT32_MIN, INT32_MAX).number(b, INT32_MIN, INT32_MAX)

    s.boolean(zeros).boolean(compare is not None).number(len(edits), 0, 32)
    main = bytearray(WINDOW)
    for at, raw in rows:
        main[at:at + len(raw)] = raw
    s.data(main)
    if compare is not None:
        s.data(compare)
    for at, flip in edits:
        s.number(at, 0, WINDOW - 1).number(flip, 1, 255)
    return s


def line(r, i=0):
    return r * 16 + i


sjis_rows = [
    (line(0), b"AB\x82\xa0\x88\x9f\xb1\xde\x00\x1f\x7f\x80\xa0\xfd\xfe\x82"),  # 82 at 15
    (line(1), b"\xa0" + b"\x82 " + b"xyz" + b"\x90" * 9 + b"\x88"),            # A0 carried
    (line(2), b"\x9f\x40" + b"text.text.abc" + b"\x41"),
    (line(3), b"\x41\x42\x43" + b"\xe0\x40" * 6 + b"\x81\x0a"),
    (line(19), b"\x00" * 15 + b"\x82"),
    (line(20), b"\xa0"),  # the look-ahead byte after the last row
]
write("renderer_fuzz", "sjis_pairs_across_rows", renderer(
    932, ("in", 0, 0), sjis_rows, edits=[(0, 0x20), (4, 1), (300, 0xFF)]))
write("renderer_fuzz", "sjis_farthest_view", renderer(
    932, ("in", 8166, 8120),
    [(line(3, 15), b"\x88\x9f\x40" + b"letters.here.." + b"\x41")]))
write("renderer_fuzz", "gbk_last_index", renderer(
    936, ("in", 16363, 0), [(0, bytes(range(0x70, 0x70 + WINDOW % 256)) * 2)],
    compare=bytes(range(WINDOW % 256)) * 2))
write("renderer_fuzz", "johab_rows", renderer(
    1361, ("in", 26, 8120), [(0, b"\xd8\x31\xd4\x31\xe0\x81\xf9\xfe" * 40)]))
write("renderer_fuzz", "cpinfo_lead_ranges", renderer(
    "ranges", ("in", 40, 3124960), [(0, b"\x81\x01\x9f\xff\xe0\x20\xfc\x7f" * 40)],
    ranges=[(0x81, 0x9f), (0xe0, 0xfc), (0xf0, 0xe0)]))
write("renderer_fuzz", "latin_high_bytes", renderer(
    1252, ("in", 0, 0), [(0, bytes(range(0x70, 0x100)) * 2)]))
write("renderer_fuzz", "outside_past_end", renderer(
    950, ("near", 16370, 7), [(0, b"\xa4\x40" * 160)], zeros=True))
write("renderer_fuzz", "outside_before_start", renderer(
    "fail", ("near", -3, 100), [(0, b"\x81\x40" * 160)]))
write("renderer_fuzz", "any_view", renderer(
    949, ("any", INT32_MAX, INT32_MIN), [(0, b"\xb0\xa1" * 160)]))

# ---- navigation_fuzz --------------------------------------------------
TWO_GIB = 2**31
SPAN = 131088
KEYS = {"up": 0, "down": 1, "pagedown": 2, "pageup": 3}


def navigation(size, compare, steps, content=None):
    """size: ("small"|"span"|"top"|"over"|"any", value). compare: "none",
    "file" or "same". steps: list of tuples."""
    s = Input()

    def shape(kind, value, content):
        if kind == "small":
            s.number(0, 0, 4).number(value, 0, 4096)
        elif kind == "span":
            s.number(1, 0, 4).number(value, 0, 4 * SPAN)
        elif kind == "top":
            s.number(2, 0, 4).number(TWO_GIB - 1 - value, 0, 2 * SPAN)
        elif kind == "over":
            s.number(3, 0, 4).number(value - TWO_GIB, 0, 2 * SPAN)
        else:
            s.number(4, 0, 4).number(value, 0, TWO_GIB + (1 << 20))
        if value > 0:  # value is the file's size in every kind
            s.boolean(content is not None)
            if content is not None:
                at, raw = content
                s.number(at, 0, value - 1).number(len(raw), 1, 64).data(raw)

    shape(*size, content)
    if compare == "none":
        s.number(0, 0, 2)
    elif compare == "file":
        s.number(1, 0, 2).number(16, 0, 256).data(b"\x82\xa0" * 8)
    else:
        s.number(2, 0, 2)

    for step in steps:
        kind = step[0]
        if kind in KEYS:
            s.number(0, 0, 9).number(KEYS[kind], 0, 3).number(step[1], 1, 512)
        elif kind == "key":
            s.number(2, 0, 9).boolean(False).number(step[1], 0, 2**32 - 1)
        elif kind in ("lineup", "linedown"):
            s.number(3, 0, 9).boolean(kind == "lineup").number(step[1], 1, 512)
        elif kind == "code":
            s.number(4, 0, 9).boolean(False).number(step[1], 0, 65535).number(step[2], 0, 65535)
        elif kind == "thumb":
            s.number(6, 0, 9).boolean(True).number(step[1], 0, 100)
        elif kind == "jump":
            s.number(8, 0, 9).number(step[1], 0, step[2])
        elif kind == "resize":
            s.number(9, 0, 9)
            shape(step[1], step[2], None)
    return s


write("navigation_fuzz", "long_file_page_down_and_back", navigation(
    ("span", 200000), "same",
    [("pagedown", 410), ("up", 60), ("down", 30), ("pagedown", 1), ("key", 0x24),
     ("thumb", 100), ("pageup", 20)],
    content=(129920, b"\x82\xa0" * 32)))
write("navigation_fuzz", "past_2gib_thumb_and_jump", navigation(
    ("over", TWO_GIB + 100), "none",
    [("thumb", 100), ("down", 3), ("linedown", 3), ("jump", TWO_GIB - 1, TWO_GIB - 1),
     ("pagedown", 2), ("thumb", 50), ("thumb", 49)]))
write("navigation_fuzz", "file_shrinks_under_view", navigation(
    ("span", 200000), "file",
    [("thumb", 80), ("resize", "small", 100), ("pagedown", 2), ("thumb", 100),
     ("down", 5), ("linedown", 5), ("jump", 200000, 200000), ("pagedown", 1),
     ("pageup", 3)]))
write("navigation_fuzz", "file_grows_to_2gib", navigation(
    ("small", 320), "same",
    [("linedown", 2), ("resize", "top", TWO_GIB - 1), ("pagedown", 3),
     ("thumb", 100), ("linedown", 2), ("code", 8, 0), ("up", 30)]))
write("navigation_fuzz", "empty_file", navigation(
    ("small", 0), "none",
    [("down", 2), ("pagedown", 1), ("linedown", 1), ("thumb", 100), ("code", 7, 77),
     ("jump", 0, 0)]))


# ---- dumpdiff_fuzz ----------------------------------------------------
DUMPDIFF_THREADS = [1, 2, 3, 4, 6, 8, 16, 64]


def dumpdiff(chunk, threads, merge, max_runs, rows, streams, first, edits=(), second=None,
             quiet=False):
    s = Input()
    s.number(chunk, 1, 96).number(DUMPDIFF_THREADS.index(threads), 0, 7)
    s.boolean(merge is not None)
    if merge is not None:
        s.number(merge, 0, 40)
    s.boolean(max_runs is not None)
    if max_runs is not None:
        s.number(max_runs, 0, 8)
    s.boolean(rows).number(streams + (4 if quiet else 0), 0, 7).boolean(second is not None)
    # ConsumeRandomLengthString ends its string at a backslash that is not
    # followed by another one; a doubled backslash stands for one.
    s.data(bytes(first).replace(b"\\", b"\\\\") + b"\\x")
    if second is not None:
        s.data(second)
    for at, length, flip in edits:
        s.number(at, 0, len(first) + 64).number(length, 0, 48).number(flip, 1, 255)
    return s


PATTERN = bytes((i * 37 + 11) & 0xFF for i in range(600))
write("dumpdiff_fuzz", "runs_across_chunk_edges", dumpdiff(
    64, 3, None, None, True, 0, PATTERN, edits=[(63, 2, 0x20), (127, 1, 1), (300, 48, 0xFF)]))
write("dumpdiff_fuzz", "merged_runs_and_a_limit", dumpdiff(
    7, 4, 5, 2, True, 1, PATTERN, edits=[(10, 1, 1), (14, 3, 2), (40, 1, 4), (100, 9, 8)]))
write("dumpdiff_fuzz", "second_cut_short_stream", dumpdiff(
    16, 2, None, None, False, 2, PATTERN, edits=[(5, 1, 0x80), (333, 0, 1)]))
write("dumpdiff_fuzz", "unrelated_and_longer", dumpdiff(
    1, 4, None, 3, True, 3, PATTERN[:200], second=bytes(range(256))))
write("dumpdiff_fuzz", "more_threads_than_chunks", dumpdiff(
    96, 64, None, 1, True, 0, PATTERN[:300], edits=[(100, 3, 1), (250, 2, 9)]))
write("dumpdiff_fuzz", "one_byte_chunks_64_threads_stop_early", dumpdiff(
    1, 64, None, None, False, 2, PATTERN, edits=[(7, 1, 1)], quiet=True))


# ---- dumpdiff_shifts_fuzz: generated dense pairs -----------------------
# (its other seeds were written by hand.)


def dense_shifts(read_size, threads, streams, length, repetitive, indel_every, seed):
    s = Input()
    s.number(read_size, 1, 96).number(threads, 1, 3).boolean(False).boolean(False)
    s.number(streams, 0, 3).boolean(False)
    s.data(b"\\x")  # an empty first file: the pair is generated
    s.number(length, 4096, 256 * 1024).boolean(repetitive).number(indel_every, 0, 64)
    s.number(seed, 0, 2**64 - 1)
    return s


write("dumpdiff_shifts_fuzz", "dense_random_words", dense_shifts(96, 3, 0, 256 * 1024, False, 0, 7))
write("dumpdiff_shifts_fuzz", "dense_repetitive_with_indels_streams",
      dense_shifts(64, 1, 3, 200000, True, 20, 8))
