#!/usr/bin/env python3
"""Writes the two small sample files that the README's view command opens:
sample.bin, a mix of Shift-JIS text and binary data, and sample-changed.bin,
the same bytes with a few of them changed."""
import os

here = os.path.dirname(os.path.abspath(__file__))
text = ("ダンプ比較のサンプルです。ﾊﾝｶｸｶﾅもあります。"
        "Hello, world! 0123456789 ABCDEF abcdef\n").encode("cp932")
data = bytearray()
data += text * 3
data += bytes(range(256))
data += "最後の行".encode("cp932") + b"\x00" * 7
with open(os.path.join(here, "sample.bin"), "wb") as f:
    f.write(data)

changed = bytearray(data)
for offset in (5, 6, 40, 41, 42, 130, 200, 300, 301, 450):
    changed[offset] ^= 0x21
with open(os.path.join(here, "sample-changed.bin"), "wb") as f:
    f.write(changed[:-20])  # shorter, so the end shows in green too
