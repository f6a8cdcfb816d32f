// The shift-following comparison: how FILE2 differs from FILE1 as an ordered
// list of hunks (bytes changed, inserted or deleted), found in bounded
// memory however long the files are.
//
// The files are read in order into a window of each. While they agree they
// are compared block by block with the fast equality test. Where they stop
// agreeing, the aligner looks for the nearest place where they agree again
// for at least kMinimumAgreement bytes (solid: kSolidAgreement bytes, or to
// the end of both):
//   - first the places within kTryReach bytes of each file, one by one
//     (a few bytes overwritten, inserted or deleted);
//   - then a search: every position of the first kNearReach bytes is
//     fingerprinted, so that a short insertion, deletion or substitution is
//     found at its least cost exactly; the content-defined anchors among
//     them (a rolling hash whose top bits are zero) are noted too, and
//     further on only the far anchors (more top bits zero) are, matched
//     through a bounded table. Every match is verified byte for byte,
//     extended backwards to the exact start of its agreement and weighed
//     by its cost; a short agreement gives way to one that outlasts it.
// The bytes in between form one hunk; a short one is refined into the
// hunks of a shortest edit script. The values that shape the hunks are in
// shape.h, those that only change the speed in speed.h; the driver's map
// of its phases opens align.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "compare/hunk.h"
#include "shifts/shape.h"
#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

// (kMinimumAgreement, kDefaultWindow, kSmallestWindow and kLargestWindow,
// which the command line shows, are in shape.h.)

// A few 16-byte lines of one file from the line that holds a hunk's start,
// for the rows view.
constexpr std::size_t kContextLines = 4;
struct HunkContext {
  std::uint64_t line_offset = 0;  // a multiple of 16
  std::size_t count = 0;          // bytes held from line_offset (the rest lie past the end)
  unsigned char bytes[kContextLines * 16] = {};
};

struct AlignOptions {
  std::size_t window = kDefaultWindow;     // look-ahead of each file, in bytes
  std::size_t read_size = 1024 * 1024;     // bytes asked of a source at a time
  unsigned threads = 1;                    // readers of a positional source
  std::uint64_t max_hunks = 0;             // stop after this many; 0: all
  bool stop_at_first_difference = false;   // only whether the files differ
  bool want_context = false;               // hand each hunk's lines over too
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
};

// Compares the two sources. A fault of either ends the comparison; then no
// summary comes back, whatever had been handed over before.
Outcome<AlignSummary> Align(ByteSource& first, ByteSource& second, const AlignOptions& options,
                            HunkSink& sink);

}  // namespace dumpdiff
