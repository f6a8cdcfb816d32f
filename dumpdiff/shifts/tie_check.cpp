/*
 * Compares stretches of two files that may lie partly behind their windows, by rebuilding both
 * sides' bytes in scratch buffers piece by piece. Two functions copy a stream's bytes into the
 * TieStretch while its window can still supply them. The comparison later looks up each offset in
 * the file, the window or those copies, so the copies must be made before the window moves on. A
 * failed read comes back as a Fault, apart from the plain answer false.
 */
#include "shifts/tie_check.h"

#include <algorithm>
#include <cstring>

#include "shifts/shape.h"
#include "source/page_buffer.h"

namespace dumpdiff {
namespace {

// Bytes compared at a time.
constexpr std::size_t kPiece = 64 * 1024;

// Copies `n` bytes of file s from `offset` into `out`: from the file, from
// its window, from the held hunk's kept bytes, or, in the stretch that
// agreed at the held shift, from the other file (`other_too`: once).
Outcome<bool> Fetch(FilePair& files, const TieStretch& t, int s, std::uint64_t offset, std::size_t n,
                    unsigned char* out, bool other_too) {
  thread_local PageBuffer buffer;
  ByteWindow& w = files.window(s);
  while (n > 0) {
    if (w.rereadable()) {
      const Outcome<const unsigned char*> read = ReadInto(buffer, w.source(), offset, offset + n);
      if (!read.ok()) return read.fault();
      std::memcpy(out, read.value(), n);
      return true;
    }
    // From here on the rest must come from the window. Pieces taken below stop at w.begin(), so a
    // request across that border is split: with begin at 100, 30 bytes from 90 take at most 10
    // first, then 20 here.
    if (offset >= w.begin()) {
      if (offset + n > w.end()) return false;
      const Outcome<const unsigned char*> held = files.Bytes(s, offset, n);
      if (!held.ok()) return held.fault();
      std::memcpy(out, held.value(), n);
      return true;
    }
    // A stream's byte behind its window.
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, w.begin() - offset));
    // The size test rules out a hunk too long to keep, whose empty copy must not be indexed.
    if (offset >= t.start[s] && offset < t.end[s] && t.kept[s].size() == t.end[s] - t.start[s]) {
      take = static_cast<std::size_t>(std::min<std::uint64_t>(take, t.end[s] - offset));
      std::memcpy(out, t.kept[s].data() + (offset - t.start[s]), take);
    } else if (offset >= t.tail_from[s] && offset < t.tail_from[s] + t.tail[s].size()) {
      take = static_cast<std::size_t>(std::min<std::uint64_t>(take, t.tail_from[s] + t.tail[s].size() - offset));
      std::memcpy(out, t.tail[s].data() + (offset - t.tail_from[s]), take);
    } else if (offset >= t.end[s] && offset < t.agreed[s] && other_too) {
      // Equal distances past the two ends hold equal bytes: with ends 100 and 120, offset 130 here
      // is 150 in the other file. Passing false for other_too stops two streams from sending each
      // other back and forth without end.
      take = static_cast<std::size_t>(std::min<std::uint64_t>(take, t.agreed[s] - offset));
      const int other = 1 - s;
      const Outcome<bool> got = Fetch(files, t, other, offset - t.end[s] + t.end[other], take, out, false);
      if (!got.ok() || !got.value()) return got;
    } else {
      return false;
    }
    out += take;
    offset += take;
    n -= take;
  }
  return true;
}

}  // namespace

std::optional<Fault> KeepTieBytes(FilePair& files, TieStretch& stretch) {
  for (int s = 0; s < 2; ++s) {
    // Cleared before the skip below, so that bytes of an earlier hunk cannot pass for this one's.
    stretch.kept[s].clear();
    const std::uint64_t length = stretch.end[s] - stretch.start[s];
    if (files.window(s).rereadable() || length == 0 || length > kMostTieKept) continue;
    const Outcome<const unsigned char*> bytes = files.Bytes(s, stretch.start[s], length);
    if (!bytes.ok()) return bytes.fault();
    stretch.kept[s].assign(bytes.value(), bytes.value() + length);
  }
  return std::nullopt;
}

std::optional<Fault> KeepTieTail(FilePair& files, TieStretch& stretch, int s, std::uint64_t from) {
  stretch.tail[s].clear();
  // With the tail empty the range from here is empty too, so each early return below leaves
  // nothing for Fetch() to find.
  stretch.tail_from[s] = from;
  ByteWindow& w = files.window(s);
  if (w.rereadable()) return std::nullopt;
  // One byte more than may be kept is asked for, so that a tail over the limit shows itself and is
  // left out whole.
  if (std::optional<Fault> fault = w.Fill(w.begin(), from + kMostTieKept + 1, w.resident_begin())) return fault;
  if (!w.ended() || w.end() - from > kMostTieKept || w.end() == from) return std::nullopt;
  const Outcome<const unsigned char*> bytes = files.Bytes(s, from, w.end() - from);
  if (!bytes.ok()) return bytes.fault();
  stretch.tail[s].assign(bytes.value(), bytes.value() + (w.end() - from));
  return std::nullopt;
}

Outcome<bool> AgreesAfterTie(FilePair& files, const TieStretch& stretch, std::uint64_t i, std::uint64_t j,
                             std::uint64_t length) {
  thread_local std::vector<unsigned char> pieces[2];
  for (std::vector<unsigned char>& piece : pieces) piece.resize(kPiece);
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - done));
    const std::uint64_t at[2] = {i + done, j + done};
    for (int s = 0; s < 2; ++s) {
      const Outcome<bool> got = Fetch(files, stretch, s, at[s], n, pieces[s].data(), true);
      // A byte out of reach ends the comparison as a difference would.
      if (!got.ok() || !got.value()) return got;
    }
    if (std::memcmp(pieces[0].data(), pieces[1].data(), n) != 0) return false;
    done += n;
  }
  return true;
}

}  // namespace dumpdiff
