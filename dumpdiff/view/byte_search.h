// A search for bytes in one file: the first match at or after an offset,
// or the last one before it. The threads take the file's blocks in order,
// each reading one into a buffer of its own (the reads overlap by the
// pattern's length less one, so that a match across two is found) and
// looking through it while it is in the processor's cache. A block with a
// match (or a read that fails) ends the taking of blocks after it; the ones
// before it are looked through to their ends, and the nearest answer wins:
// the same for every thread count and block size.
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
// The starts that one read covers: its buffer stays in the processor's
// cache while it is looked through (64 KiB and 1 MiB were slower here).
constexpr std::size_t kSearchBlock = 256 * 1024;

enum class SearchDirection { forward, backward };

struct SearchOptions {
  std::size_t block = kSearchBlock;  // at least 1
};

// What the search watches while it runs, from other threads.
struct SearchControl {
  const std::atomic<bool>* stop = nullptr;         // when set, the search ends as stopped
  std::atomic<std::uint64_t>* searched = nullptr;  // the starts looked at so far
  std::function<void()> progressed;                // after each block, on the thread that read it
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
