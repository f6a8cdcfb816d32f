// What a caller of the shift-following comparison (align.h) hands it and
// gets back: its options, the sink that takes the hunks, the summary. Apart
// from the driver, so that the parts below it (the file pair, the search)
// and the front ends take these types without the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "compare/hunk.h"
#include "compare/read_size.h"
#include "shifts/shape.h"
#include "shifts/speed.h"

namespace dumpdiff {

// (kMinimumAgreement, kDefaultWindow, kSmallestWindow and kLargestWindow,
// which the command line shows, are in shape.h.)

// A few 16-byte lines (kContextLines, of shape.h) of one file from the
// line that holds a hunk's start, for the rows view.
struct HunkContext {
  std::uint64_t line_offset = 0;  // a multiple of 16
  std::size_t count = 0;          // bytes held from line_offset (the rest lie past the end)
  unsigned char bytes[kContextLines * 16] = {};
};

struct AlignOptions {
  std::size_t window = kDefaultWindow;       // look-ahead of each file, in bytes
  std::size_t read_size = kDefaultReadSize;  // bytes asked of a source at a time
  unsigned threads = 1;                      // readers of a positional source
  std::uint64_t max_hunks = 0;               // stop after this many; 0: all
  bool stop_at_first_difference = false;     // only whether the files differ
  bool want_context = false;                 // hand each hunk's lines over too
  // Less memory, as a comparison taken up ahead needs (align_ahead.h): the
  // same hunks, but a search that needs a large anchor table ends the
  // comparison's use (Aligner::exact()).
  bool lean = false;
  // Work taken up ahead of the driver on the threads (align_ahead.h): where
  // the driver passes fewer than `ahead_below` bytes of FILE1 a second (0:
  // never) and `ahead_moves` of its last differences moved the shift,
  // comparisons `ahead_stretch` bytes apart. Only the speed depends on
  // them (speed.h has the defaults).
  double ahead_below = kAheadSlowerThan;
  unsigned ahead_moves = kAheadMoves;
  std::uint64_t ahead_stretch = kAheadStretch;
};

class HunkSink {
 public:
  virtual ~HunkSink() = default;
  // `context` is null unless asked for.
  virtual void OnHunk(const Hunk&, const HunkContext* /*first*/, const HunkContext* /*second*/) {}
  // Bytes of FILE1 passed so far, now and then.
  virtual void OnProgress(std::uint64_t) {}
  // Asked after each hunk: false ends the comparison there, as max_hunks
  // does (the summary then says it stopped).
  virtual bool WantsMore() const { return true; }
};

struct AlignSummary {
  std::uint64_t hunks[3] = {0, 0, 0};  // by HunkKind
  std::uint64_t changed_first_bytes = 0;
  std::uint64_t changed_second_bytes = 0;
  std::uint64_t inserted_bytes = 0;
  std::uint64_t deleted_bytes = 0;
  std::uint64_t matched_bytes = 0;  // bytes of each file outside the hunks, as far as it was read
  std::optional<std::uint64_t> first_size;  // known once the file was read to its end
  std::optional<std::uint64_t> second_size;
  bool differ = false;
  bool stopped = false;  // ended early by max_hunks or stop_at_first_difference

  // Counts one hunk handed over, by its kind and bytes.
  void Count(const Hunk& hunk) {
    ++hunks[static_cast<int>(hunk.kind())];
    switch (hunk.kind()) {
      case HunkKind::changed:
        changed_first_bytes += hunk.first_length;
        changed_second_bytes += hunk.second_length;
        break;
      case HunkKind::inserted: inserted_bytes += hunk.second_length; break;
      case HunkKind::deleted: deleted_bytes += hunk.first_length; break;
    }
  }
  std::uint64_t total_hunks() const { return hunks[0] + hunks[1] + hunks[2]; }
};

// The summary of a list that a filter between the aligner and the sink
// rewrote (joined or dropped hunks): `aligned`'s sizes and answer, with
// the counts of the hunks the filter handed on (`counted`). `stopped`: the
// list ended at a limit, after the hunk that ended at FILE1's `passed_end`;
// the bytes matched then count up to it, and the sizes are not known, as
// the aligner counts when its own limit stops it.
inline AlignSummary SummaryOfHandedOn(const AlignSummary& aligned, const AlignSummary& counted, bool stopped,
                                      std::uint64_t passed_end) {
  AlignSummary summary = aligned;
  for (int kind = 0; kind < 3; ++kind) summary.hunks[kind] = counted.hunks[kind];
  summary.changed_first_bytes = counted.changed_first_bytes;
  summary.changed_second_bytes = counted.changed_second_bytes;
  summary.inserted_bytes = counted.inserted_bytes;
  summary.deleted_bytes = counted.deleted_bytes;
  // FILE1's bytes outside the hunks, up to where the listing ends.
  const std::uint64_t in_hunks = counted.changed_first_bytes + counted.deleted_bytes;
  if (stopped) {
    summary.stopped = true;
    summary.matched_bytes = passed_end - in_hunks;
    summary.first_size.reset();
    summary.second_size.reset();
  } else if (aligned.first_size) {
    summary.matched_bytes = *aligned.first_size - in_hunks;
  }
  return summary;
}

// Told the bytes of FILE1 passed so far, now and then (a part of the
// comparison that passes many bytes without a hunk reports through this).
using ProgressReport = std::function<void(std::uint64_t)>;

}  // namespace dumpdiff
