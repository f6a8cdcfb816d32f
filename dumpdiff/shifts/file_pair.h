// The two files as the aligner sees them: a window of each, the threads
// that read them, and the few questions that the driver, the search and
// the parallel reads all ask of both (are they at their ends, which bytes
// lie at an offset, how long do they agree from a place).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "shifts/align_options.h"
#include "shifts/byte_window.h"
#include "shifts/worker_pool.h"
#include "source/byte_source.h"
#include "source/fault.h"
#include "source/page_buffer.h"

namespace dumpdiff {

class FilePair {
 public:
  FilePair(ByteSource& first, ByteSource& second, const AlignOptions& options);

  // File s: 0 is FILE1, 1 is FILE2.
  ByteWindow& window(int s) { return *windows_[s]; }
  const AlignOptions& options() const { return options_; }
  // The threads of files that are read at any offset; null otherwise.
  WorkerPool* pool() { return pool_.get(); }
  unsigned threads() const { return pool_ ? pool_->threads() : 1u; }

  // The end of file s, the questions of every part of the aligner about it:
  // - AtEnd(): whether its window has read it to its end and `offset` is
  //   there or past it (so that every byte before `offset` is in the
  //   window's reach);
  // - AtBothEnds(): whether an agreement that ends at FILE1's i and FILE2's
  //   j ends both, so;
  // - FirstStepAtBothEnds(): the first step d (from base[0] of FILE1 and
  //   base[1] of FILE2) at which AtBothEnds(base[0] + d, base[1] + d) holds,
  //   kNoStep while either window has not ended (BothRead());
  // - AtFileEnd(): whether `offset` is at or past the end of the file
  //   itself, even past what its window read (of a stream, its end once
  //   read), for agreements measured beyond the windows (AgreeFar()).
  bool AtEnd(int s, std::uint64_t offset) { return window(s).ended() && offset >= window(s).end(); }
  bool AtBothEnds(std::uint64_t i, std::uint64_t j) { return AtEnd(0, i) && AtEnd(1, j); }
  bool BothRead() { return window(0).ended() && window(1).ended(); }
  static constexpr std::uint64_t kNoStep = ~std::uint64_t{0};
  std::uint64_t FirstStepAtBothEnds(const std::uint64_t base[2]) {
    if (!BothRead()) return kNoStep;
    std::uint64_t step = 0;
    for (int s = 0; s < 2; ++s) {
      const std::uint64_t end = window(s).end();
      step = std::max(step, end - std::min(end, base[s]));
    }
    return step;
  }
  bool AtFileEnd(int s, std::uint64_t offset) {
    if (const std::optional<std::uint64_t> size = window(s).source().known_size()) return offset >= *size;
    return AtEnd(s, offset);
  }

  // Fills both windows (ByteWindow::Fill) for the same keep, want and
  // resident offsets of each.
  [[nodiscard]] std::optional<Fault> Fill(const std::uint64_t keep[2], const std::uint64_t want[2],
                                          const std::uint64_t resident_from[2]);
  // The same; with the threads, each file's next bytes are read in pieces
  // at once.
  [[nodiscard]] std::optional<Fault> FillInPieces(const std::uint64_t keep[2], const std::uint64_t want[2],
                                                  const std::uint64_t resident_from[2]);

  // `length` bytes of file s from `offset`, within its window.
  Outcome<const unsigned char*> Bytes(int s, std::uint64_t offset, std::uint64_t length) {
    return window(s).Bytes(offset, static_cast<std::size_t>(length));
  }

  // How many bytes from FILE1's offset i and FILE2's j on agree, up to
  // `most`, within the windows; back: how many just before them agree,
  // looking back at most `most` bytes.
  enum class Direction { back, on };
  Outcome<std::uint64_t> Agree(Direction direction, std::uint64_t i, std::uint64_t j, std::uint64_t most);
  Outcome<std::uint64_t> AgreeBefore(std::uint64_t i, std::uint64_t j, std::uint64_t most) {
    return Agree(Direction::back, i, j, most);
  }
  Outcome<std::uint64_t> AgreeFrom(std::uint64_t i, std::uint64_t j, std::uint64_t most) {
    return Agree(Direction::on, i, j, most);
  }
  // The same from i and j on, where the bytes may lie past the windows'
  // ends: a file's are read from it, a stream's into its window (`most`
  // must leave the window room for them).
  Outcome<std::uint64_t> AgreeFar(std::uint64_t i, std::uint64_t j, std::uint64_t most);

 private:
  AlignOptions options_;
  std::unique_ptr<WorkerPool> pool_;
  std::unique_ptr<ByteWindow> windows_[2];
};

// Reads [from, to) of a file into `buffer` (a thread's own), from the start
// of the page that holds `from`, so that each byte lands at its offset within
// its page; returns where `from` landed.
Outcome<const unsigned char*> ReadInto(PageBuffer& buffer, ByteSource& source, std::uint64_t from,
                                       std::uint64_t to);

}  // namespace dumpdiff
