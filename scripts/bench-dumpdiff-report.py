#!/usr/bin/env python3
"""The tables of scripts/bench-dumpdiff.sh, from the medians it gathered.

    bench-dumpdiff-report.py RESULTS.tsv SIZE ALL_THREADS

RESULTS.tsv: one line per figure, "GROUP/NAME<TAB>median seconds<TAB>...",
or "KEY<TAB>value" for counts (output lines, peak RSS, system calls).
Prints Markdown: the goals, the thread scaling, the chunk by thread tables
with the default marked, the system calls and the Wine figures.
"""
import sys

results_path, size, threads_all = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
v = {}
with open(results_path) as f:
    for line in f:
        parts = line.rstrip("\n").split("\t")
        if len(parts) >= 2 and parts[1]:
            try:
                v[parts[0]] = float(parts[1])
            except ValueError:
                pass

pair_gib = 2 * size / 2 ** 30  # both files


def ms(key):
    return "%.0f ms" % (v[key] * 1000) if key in v else "–"


def gibs(key):
    return "%.2f GiB/s" % (pair_gib / v[key]) if key in v else "–"


def ratio(a, b):
    return "%.2f" % (v[a] / v[b]) if a in v and b in v else "–"


def met(condition):
    return "yes" if condition else "**no**"


def has(*keys):
    return all(k in v for k in keys)


def default_chunk(threads):
    # As DefaultReadSize (compare/read_size.h) on POSIX: all buffers about 4 MiB, a power of two
    # from 64 KiB to 1 MiB.
    each = (4 << 20) // (2 * max(threads, 1))
    chunk = 64 << 10
    while chunk * 2 <= each and chunk < (1 << 20):
        chunk *= 2
    return chunk


def row(*cells):
    print("| " + " | ".join(cells) + " |")


def kib(c):
    return "%d KiB" % (c >> 10) if c < (1 << 20) else "%d MiB" % (c >> 20)


mib = size >> 20
print()
print("=== figures (medians; throughput counts the bytes of both files)")
print()
row("measure", "figure", "ratio", "goal", "met")
row("---", "---:", "---:", "---", "---")
for group, where in (("identical", "%d processors" % threads_all), ("pinned", "taskset -c 0,1")):
    d = group + "/dumpdiff"
    if not has(d, group + "/cat", group + "/cmp"):
        continue
    row("identical %d MiB pair, %s: dumpdiff" % (mib, where), ms(d) + " (" + gibs(d) + ")", "", "", "")
    row("cat FILE1 FILE2 (read floor), " + where, ms(group + "/cat") + " (" + gibs(group + "/cat") + ")",
        ratio(d, group + "/cat"), "≤ 1.0 × floor", met(v[d] <= v[group + "/cat"]))
    row("cmp FILE1 FILE2, " + where, ms(group + "/cmp"), ratio(d, group + "/cmp"), "≤ 0.5 × cmp",
        met(v[d] <= 0.5 * v[group + "/cmp"]))
    if group + "/before" in v:
        row("the earlier build, " + where, ms(group + "/before"), ratio(group + "/before", d) + " × now", "", "")
if has("stream/dumpdiff", "stream/cat"):
    row("the first file through a pipe: dumpdiff - FILE2", ms("stream/dumpdiff"), ratio("stream/dumpdiff", "stream/cat") + " × cat", "", "")
    if "stream/before" in v:
        row("the same, the earlier build", ms("stream/before"),
            "now " + ratio("stream/dumpdiff", "stream/before") + " × this", "now at most 1.05 × this",
            met(v["stream/dumpdiff"] <= 1.05 * v["stream/before"]))
if "identical/dumpdiff -s" in v:
    row("dumpdiff -s, identical", ms("identical/dumpdiff -s"), ratio("identical/dumpdiff -s", "identical/dumpdiff"), "", "")
if has("cold/dumpdiff cold", "cold/cat cold"):
    row("cold page cache: dumpdiff", ms("cold/dumpdiff cold"), ratio("cold/dumpdiff cold", "cold/cat cold"),
        "≤ 1.05 × cat cold", met(v["cold/dumpdiff cold"] <= 1.05 * v["cold/cat cold"]))
    row("cold page cache: cat", ms("cold/cat cold") + " (" + gibs("cold/cat cold") + ")", "", "", "")
    if "cold/before cold" in v:
        row("cold page cache: the earlier build", ms("cold/before cold"), ratio("cold/before cold", "cold/cat cold"), "", "")
i = "sparse/identical"
if has(i, "sparse/end", "sparse/every4k"):
    row("identical pair (same group)", ms(i), "1.00", "", "")
    row("one difference near the end", ms("sparse/end"), ratio("sparse/end", i), "≤ 1.25 × identical",
        met(v["sparse/end"] <= 1.25 * v[i]))
    row("one byte in every 4 KiB", ms("sparse/every4k"), ratio("sparse/every4k", i), "≤ 1.25 × identical",
        met(v["sparse/every4k"] <= 1.25 * v[i]))
    row("cmp -l \\| wc -l, near the end", ms("sparse/cmp -l end"), ratio("sparse/cmp -l end", i), "", "")
    row("cmp -l \\| wc -l, every 4 KiB", ms("sparse/cmp -l every4k"), ratio("sparse/cmp -l every4k", i), "", "")
o = "other/identical"
if o in v:
    row("unrelated pair (%d lines, %.0f MiB): identical beside it" % (v.get("other/lines", 0), v.get("other/bytes", 0) / 2 ** 20),
        ms(o), "1.00", "", "")
    for name, label in (("dumpdiff -s", "-s"), ("null", "> /dev/null"), ("pipe", "\\| wc -l"), ("file", "> file"),
                        ("merge 8", "--merge 8 > /dev/null")):
        row("unrelated, " + label, ms("other/" + name), ratio("other/" + name, o), "", "")
if has("rss/small", "rss/big"):
    s, b = v["rss/small"], v["rss/big"]
    row("peak RSS, 1 MiB pair", "%d KiB" % s, "", "", "")
    row("peak RSS, %d MiB pair" % mib, "%d KiB" % b, "%.3f" % (b / s), "within 5 %, < 64 MiB",
        met(0.95 * s <= b <= 1.05 * s and b < 65536 and s < 65536))
    row("peak RSS, unrelated pair", "%d KiB" % v["rss/other"], "%.3f" % (v["rss/other"] / s), "", "")
    row("peak RSS, 1 MiB / %d MiB pair, --threads 1" % mib, "%d / %d KiB" % (v["rss/small1"], v["rss/big1"]), "", "", "")
if has("wine/floor", "wine/dumpdiff.exe", "wine/start"):
    st, fl, e = v["wine/start"], v["wine/floor"], v["wine/dumpdiff.exe"]
    row("Wine: process start (floor on 1 MiB)", ms("wine/start"), "", "", "")
    row("Wine: ReadFile floor", ms("wine/floor") + " (" + gibs("wine/floor") + ")", "", "", "")
    row("Wine: dumpdiff.exe (32-bit)", ms("wine/dumpdiff.exe") + " (" + gibs("wine/dumpdiff.exe") + ")",
        "%.2f (%.2f without the start)" % (fl / e, (fl - st) / (e - st)), "≥ 0.8 × floor", met(fl / e >= 0.8))
    if "wine/dumpdiff.exe before" in v:
        b = v["wine/dumpdiff.exe before"]
        row("Wine: the earlier dumpdiff.exe", ms("wine/dumpdiff.exe before"), "%.2f × floor" % (fl / b), "", "")
for m in ("plain", "seek", "positional", "overlapped", "new-event"):
    a, b = "floor/%s/65536" % m, "floor/%s/1048576" % m
    if has(a, b):
        row("Wine, in-process read of both: %s, 64 KiB / 1 MiB reads" % m,
            "%.0f / %.0f ms" % (v[a] * 1000, v[b] * 1000), "", "", "")

# Thread scaling: each step up must be faster until it stops rising.
counts = sorted(int(k.split("/")[1]) for k in v if k.startswith("threads/"))
if counts:
    print()
    print("=== threads (identical pair, each with its default chunk)")
    print()
    row("threads", "default chunk", "time", "throughput", "× 1 thread", "faster than the step before")
    row("---:", "---:", "---:", "---:", "---:", "---")
    stop = None
    for n, t in enumerate(counts):
        k = "threads/%d" % t
        faster = "" if n == 0 else ("yes" if v[k] < v["threads/%d" % counts[n - 1]] else "no")
        if faster == "no" and stop is None:
            stop = counts[n - 1]
        row(str(t), kib(default_chunk(t)), ms(k), gibs(k), "%.2f" % (v["threads/%d" % counts[0]] / v[k]), faster)
    print()
    print("throughput rises up to %s" % ("the last count" if stop is None else "%d threads" % stop))


def table(group, thread_list, chunk_list, title, mark_default=True):
    cells = {(t, c): v["%s/%d/%d" % (group, t, c)] for t in thread_list for c in chunk_list
             if "%s/%d/%d" % (group, t, c) in v}
    if not cells:
        return
    best = min(cells.values())
    where = min(cells, key=cells.get)
    print()
    print("=== " + title)
    print("(ms; * within 10 % of the best cell, [ ] each column's default chunk)")
    print()
    row("chunk", *["%d thread%s" % (t, "" if t == 1 else "s") for t in thread_list])
    row("---:", *["---:" for _ in thread_list])
    for c in chunk_list:
        line = []
        for t in thread_list:
            x = cells.get((t, c))
            if x is None:
                line.append("–")
                continue
            text = "%.0f%s" % (x * 1000, "*" if x <= 1.1 * best else "")
            if mark_default and c == default_chunk(t):
                text = "[" + text + "]"
            line.append(text)
        row(kib(c), *line)
    d = v.get(group + "/default")
    print()
    print("best cell: %d threads, %s chunks, %.0f ms" % (where[0], kib(where[1]), best * 1000))
    if d is not None:
        print("the defaults (no options), in the same group: %.0f ms, %.2f × the best cell: within 10 %%: %s"
              % (d * 1000, d / best, met(d <= 1.1 * best)))


chunks = [16384 << i for i in range(10)]
table("table", sorted(set([1, 2, 4, 8, threads_all])), chunks,
      "identical pair, chunk sizes by thread counts, %d processors" % threads_all)
table("table2", [1, 2, 4], chunks, "identical pair, chunk sizes by thread counts, taskset -c 0,1")
every = {c: v["chunk-every4k/%d" % c] for c in chunks if "chunk-every4k/%d" % c in v}
if every and "chunk-every4k/default" in v:
    print()
    print("=== one byte in every 4 KiB, all threads, by chunk size (ms)")
    print()
    row("chunk", *[kib(c) for c in every], "default")
    row("---", *["---:" for _ in every], "---:")
    row("time", *["%.0f" % (every[c] * 1000) for c in every], "%.0f" % (v["chunk-every4k/default"] * 1000))

# System calls of one scan, per GiB read (both files), futex apart.
for label in ("after", "before"):
    calls = {k.split("/")[2]: v[k] for k in v if k.startswith("sys/%s/" % label)}
    if not calls:
        continue
    futex = calls.pop("futex", 0)
    reads = calls.pop("pread64", 0) + calls.pop("read", 0)
    rest = sum(calls.values())
    if label == "after":
        print()
        print("=== system calls of one scan of the identical pair (strace -c -f), per GiB read")
        print()
        row("build", "reads", "futex", "all others", "reads / GiB", "futex / GiB", "others / GiB")
        row("---", "---:", "---:", "---:", "---:", "---:", "---:")
    row("this one" if label == "after" else "the earlier one", "%d" % reads, "%d" % futex, "%d" % rest,
        "%.0f" % (reads / pair_gib), "%.0f" % (futex / pair_gib), "%.0f" % (rest / pair_gib))

wine_counts = sorted({int(k.split("/")[1]) for k in v if k.startswith("wine-table/") and k.count("/") == 2})
if wine_counts:
    wine_chunks = [262144 << i for i in range(5)]
    cells = {(t, c): v["wine-table/%d/%d" % (t, c)] for t in wine_counts for c in wine_chunks
             if "wine-table/%d/%d" % (t, c) in v}
    best = min(cells.values())
    print()
    print("=== Wine: dumpdiff.exe, chunk sizes by thread counts (ms; * within 10 % of the best; [ ] the default, 1 MiB)")
    print()
    row("chunk", *["%d thread%s" % (t, "" if t == 1 else "s") for t in wine_counts])
    row("---:", *["---:" for _ in wine_counts])
    for c in wine_chunks:
        line = []
        for t in wine_counts:
            x = cells.get((t, c))
            text = "–" if x is None else "%.0f%s" % (x * 1000, "*" if x <= 1.1 * best else "")
            line.append("[" + text + "]" if c == 1 << 20 and x is not None else text)
        row(kib(c), *line)
    d = v.get("wine-table/default")
    if d is not None:
        print()
        print("the defaults under Wine: %.0f ms, %.2f × the best cell: within 10 %%: %s" % (d * 1000, d / best, met(d <= 1.1 * best)))
