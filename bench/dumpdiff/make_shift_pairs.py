#!/usr/bin/env python3
"""The files of the --shifts benchmark, in DIR:

    make_shift_pairs.py DIR SIZE HARD_SIZE
    make_shift_pairs.py --dense DIR A64

a.bin: SIZE random bytes; same.bin: a copy; ins.bin: a.bin with one byte
inserted at 1000; edits.bin: a.bin with 1,000 planted edits of mixed kinds
(insertions, deletions, substitutions, replacements by a longer or shorter
block; 1 byte to 64 KiB) and edits.expected, the hunk lines they must give;
other.bin: SIZE other random bytes. The hard inputs, HARD_SIZE each, with a
copy of each first file beside it (NAME.same): zeros.{1,2} (random bytes
around a run of zeros, 1,000 random bytes inserted in its middle),
records.{1,2} (4 KiB records that differ in their numbers, one inserted and
one deleted), text.{1,2} (text lines, one inserted) and cut.{1,2} (the
second the first without its first 12,345 bytes).

--dense: the pairs whose differences come every few bytes, in DIR, from
A64 (the first 64 MiB of a.bin, the same for every SIZE): sub100.{1,2}
(A64 and A64 with every 100th byte inverted, from the first), words.{1,2}
(4 MiB of random bytes and the same with a 4-byte word, like a pointer,
changed every 16 to 256 bytes), wordsins.{1,2} (the same with 1 to 64
bytes inserted or deleted after every 50 words) and tar.{1,2} (a tar of
420 small members, text and links, and the same tar without one member of
18,663 bytes).
"""
import os
import random
import shutil
import sys

# The archive is the --shifts tests' own (tests/dumpdiff/tar_recipe.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dumpdiff"))
import tar_recipe  # noqa: E402

BLOCK = 8 << 20


def random_file(path, size, seed):
    rng = random.Random(seed)
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(BLOCK, left)
            f.write(rng.randbytes(n))
            left -= n


def copy_range(src, dst, start, length):
    src.seek(start)
    while length:
        data = src.read(min(BLOCK, length))
        dst.write(data)
        length -= len(data)


def side(offset, length):
    return "%08x" % offset if length == 0 else "%08x-%08x" % (offset, offset + length - 1)


def plant_edits(a_path, out_path, expected_path, size, count, rng):
    gap = size // count
    lines = []
    with open(a_path, "rb") as a, open(out_path, "wb") as out:
        at = 0          # FILE1 offset copied up to
        written = 0     # FILE2 length so far
        for k in range(count):
            offset = k * gap + rng.randrange(gap // 4, gap // 2)
            length = min(rng.choice([1, 2, 16, 100, 4096, 65536]), gap // 8)
            kind = rng.choice(["insert", "delete", "change", "longer", "shorter"])
            removed = {"insert": 0, "delete": length, "change": length,
                       "longer": length, "shorter": length}[kind]
            inserted = {"insert": length, "delete": 0, "change": length,
                        "longer": length * 2, "shorter": max(1, length // 2)}[kind]
            copy_range(a, out, at, offset - at)
            written += offset - at
            # New bytes unlike the ones they replace (a short block) or at
            # least unlike the bytes at both edges, so that no other script
            # is as short.
            a.seek(max(0, offset - 1))
            around = a.read(removed + 2)
            if removed > 128:
                around = around[:2] + around[-2:]
            free = [x for x in range(256) if x not in set(around)]
            new = bytes(rng.choice(free) for _ in range(min(inserted, 64))) * (inserted // 64 + 1)
            new = new[:inserted]
            out.write(new)
            kind_name = "inserted" if removed == 0 else "deleted" if inserted == 0 else "changed"
            lines.append("%s %s %s\n" % (side(offset, removed), side(written, inserted), kind_name))
            written += inserted
            at = offset + removed
        copy_range(a, out, at, size - at)
    with open(expected_path, "w") as f:
        f.writelines(lines)


def changed_words(base, rng, with_shifts):
    """BASE with a 4-byte word of random bytes every 16 to 256 bytes; with
    WITH_SHIFTS also 1 to 64 random bytes inserted, or as many of BASE
    deleted, after every 50th word."""
    out, at, words = bytearray(), 0, 0
    while at < len(base):
        step = rng.randrange(16, 257)
        out += base[at:at + step]
        at += step
        if at + 4 <= len(base):
            out += rng.randbytes(4)
            at += 4
            words += 1
            if with_shifts and words % 50 == 0:
                length = rng.randrange(1, 65)
                if rng.random() < 0.5:
                    out += rng.randbytes(length)
                else:
                    at += length
    return bytes(out)


def dense_pairs(folder, a64_path):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)

    def write(name, data):
        with open(p(name), "wb") as f:
            f.write(data)

    a64 = open(a64_path, "rb").read()
    inverted = bytearray(a64)
    inverted[::100] = inverted[::100].translate(bytes(255 - x for x in range(256)))
    write("sub100.1", a64)
    write("sub100.2", inverted)
    rng = random.Random(23)
    base = rng.randbytes(4 << 20)
    write("words.1", base)
    write("words.2", changed_words(base, rng, False))
    write("wordsins.1", base)
    write("wordsins.2", changed_words(base, rng, True))
    members = tar_recipe.tar_members(random.Random(8))
    write("tar.1", tar_recipe.tar_bytes(members))
    write("tar.2", tar_recipe.tar_bytes(members, tar_recipe.REMOVED))


def main():
    if sys.argv[1] == "--dense":
        dense_pairs(sys.argv[2], sys.argv[3])
        return
    folder, size, hard = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    rng = random.Random(1)
    random_file(p("a.bin"), size, 1)
    shutil.copyfile(p("a.bin"), p("same.bin"))
    with open(p("a.bin"), "rb") as a, open(p("ins.bin"), "wb") as out:
        copy_range(a, out, 0, 1000)
        out.write(b"\xa5" if a.read(1) != b"\xa5" else b"\x5a")
        copy_range(a, out, 1000, size - 1000)
    plant_edits(p("a.bin"), p("edits.bin"), p("edits.expected"), size, 1000, rng)
    random_file(p("other.bin"), size, 2)

    # The hard inputs.
    edge = hard // 8
    random_file(p("zeros.r"), 2 * edge, 3)
    with open(p("zeros.r"), "rb") as r, open(p("zeros.1"), "wb") as one, open(p("zeros.2"), "wb") as two:
        head, tail = r.read(edge), r.read(edge)
        zeros = hard - 2 * edge
        one.write(head + bytes(zeros) + tail)
        two.write(head + bytes(zeros // 2) + b"\x7f" + rng.randbytes(998) + b"\x7f" + bytes(zeros - zeros // 2) + tail)
    os.remove(p("zeros.r"))
    payload = rng.randbytes(4088)
    records = hard // 4096
    with open(p("records.1"), "wb") as one, open(p("records.2"), "wb") as two:
        for n in range(records):
            record = n.to_bytes(8, "little") + payload
            one.write(record)
            if n == records // 3:
                two.write((10 ** 9).to_bytes(8, "little") + payload)
            if n != 2 * records // 3:
                two.write(record)
    words = [b"the", b"file", b"of", b"a", b"record", b"is", b"and", b"to", b"in", b"    "]
    with open(p("text.1"), "wb") as one, open(p("text.2"), "wb") as two:
        written, n, planted = 0, 0, False
        while written < hard:
            line = b" ".join(rng.choice(words) for _ in range(rng.randrange(1, 14))) + b" %d\n" % n
            one.write(line)
            two.write(line)
            if not planted and written >= hard // 2:
                two.write(b"a line inserted here, not elsewhere\n")
                planted = True
            written += len(line)
            n += 1
    random_file(p("cut.1"), hard, 4)
    with open(p("cut.1"), "rb") as one, open(p("cut.2"), "wb") as two:
        copy_range(one, two, 12345, hard - 12345)
    for name in ("zeros", "records", "text", "cut"):
        shutil.copyfile(p(name + ".1"), p(name + ".same"))


if __name__ == "__main__":
    main()
