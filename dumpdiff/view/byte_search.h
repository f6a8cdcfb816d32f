// A search for bytes in one file: the first match at or after an offset,
// or the last one before it. The file is read in batches of regions, one
// region for each thread, each read in blocks that overlap by the pattern's
// length less one (so that a match across two reads is found); of the
// regions of a batch the nearest one with a match gives the answer, so that
// it is the same for every thread count and block size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

class WorkerPool;

// ---- Tuning: how the search is cut up (none of it changes an answer) -------
// The bytes of the starts that one read covers, read into a buffer of its
// thread's that stays in the processor's cache while it is scanned.
constexpr std::size_t kSearchBlock = 256 * 1024;
// The starts that one thread takes at a time: a few blocks, so that a batch
// of all threads is worth their wake-up.
constexpr std::uint64_t kSearchRegion = 4 * 1024 * 1024;

enum class SearchDirection { forward, backward };

struct SearchOptions {
  std::size_t block = kSearchBlock;     // at least 1
  std::uint64_t region = kSearchRegion;  // at least `block`
};

// What the search watches while it runs, from other threads.
struct SearchControl {
  const std::atomic<bool>* stop = nullptr;         // when set, the search ends as stopped
  std::atomic<std::uint64_t>* searched = nullptr;  // the starts looked at so far
  std::function<void()> progressed;                // after each batch, on the caller's thread
};

struct SearchAnswer {
  enum class Kind { found, none, stopped };
  Kind kind = Kind::none;
  std::uint64_t offset = 0;  // of the match found
  // The starts the search had to look at: from `from` to the file's end
  // (forward) or to its start (backward), for the progress shown.
  std::uint64_t span = 0;
};

// The offset of the first match of `pattern` in the `size` bytes of `file`
// that starts at or after `from` (forward), or of the last that starts
// before `from` (backward). `file` must be positional; `pool` may be null
// (the caller reads alone). A read that fails or comes up short is the fault.
Outcome<SearchAnswer> SearchBytes(ByteSource& file, std::uint64_t size, const std::string& pattern,
                                  std::uint64_t from, SearchDirection direction, WorkerPool* pool,
                                  const SearchOptions& options = {}, const SearchControl& control = {});

// The starts a search from `from` looks at: what SearchAnswer::span holds.
std::uint64_t SearchSpan(std::uint64_t size, std::size_t pattern_length, std::uint64_t from,
                         SearchDirection direction);

}  // namespace dumpdiff
