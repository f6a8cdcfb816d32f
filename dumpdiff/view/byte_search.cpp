#include "view/byte_search.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "shifts/worker_pool.h"
#include "source/page_buffer.h"
#include "view/find_bytes.h"

namespace dumpdiff {
namespace {

// Backward, a block is looked at in steps of this many starts from its end:
// the last match is the last of the first step that has one, and a step
// full of matches (zeros searched for zeros) costs no more than its starts.
constexpr std::size_t kBackwardStep = 4096;

std::optional<std::size_t> LastMatch(const unsigned char* hay, std::size_t starts, const std::string& pattern) {
  for (std::size_t high = starts; high > 0;) {
    const std::size_t low = high > kBackwardStep ? high - kBackwardStep : 0;
    std::optional<std::size_t> last;
    for (std::size_t k = low; k < high;) {
      const std::optional<std::size_t> next = FindBytes(hay + k, high - k, pattern);
      if (!next) break;
      last = k + *next;
      k = *last + 1;
    }
    if (last) return last;
    high = low;
  }
  return std::nullopt;
}

// The starts a match may have: [begin, end).
struct Starts {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

Starts StartsOf(std::uint64_t size, std::size_t length, std::uint64_t from, SearchDirection direction) {
  const std::uint64_t last_end = size >= length ? size - length + 1 : 0;
  if (direction == SearchDirection::forward) return Starts{std::min(from, last_end), last_end};
  return Starts{0, std::min(from, last_end)};
}

class Searcher {
 public:
  Searcher(ByteSource& file, const std::string& pattern, Starts starts, SearchDirection direction,
           unsigned threads, const SearchOptions& options, const SearchControl& control)
      : file_(file), pattern_(pattern), starts_(starts), direction_(direction), options_(options),
        control_(control), blocks_((starts.end - starts.begin + options.block - 1) / options.block),
        buffers_(threads) {
    for (PageBuffer& buffer : buffers_) buffer.Make(options.block + pattern.size() - 1 + PageBuffer::kPage);
  }

  Outcome<SearchAnswer> Run(WorkerPool* pool) {
    auto work = [this](std::size_t k) { Take(k); };
    if (pool) {
      pool->Run(buffers_.size(), work);
    } else {
      work(0);
    }
    SearchAnswer answer;
    answer.span = starts_.end - starts_.begin;
    // Stopped, a block before the nearest answer may not have been read.
    if (stopped_.load()) {
      answer.kind = SearchAnswer::Kind::stopped;
    } else if (decided_ < blocks_) {
      if (fault_) return *fault_;
      answer.kind = SearchAnswer::Kind::found;
      answer.offset = match_;
    }
    return answer;
  }

 private:
  // One thread's share: blocks in the search's order, while there are
  // blocks before the nearest answer found so far. Thread 0 tells the
  // progress.
  void Take(std::size_t thread) {
    for (;;) {
      const std::uint64_t block = next_.fetch_add(1);
      if (block >= blocks_ || block > decided_.load()) return;
      if (control_.stop && control_.stop->load()) {
        stopped_ = true;
        return;
      }
      Look(thread, block);
      if (thread == 0 && control_.progressed) control_.progressed();
    }
  }

  // The block's starts, read and looked through.
  void Look(std::size_t thread, std::uint64_t block) {
    const std::size_t length = pattern_.size();
    const std::uint64_t skip = block * options_.block;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(options_.block, starts_.end - starts_.begin - skip));
    const std::uint64_t at =
        direction_ == SearchDirection::forward ? starts_.begin + skip : starts_.end - skip - count;
    unsigned char* hay = buffers_[thread].data() + at % PageBuffer::kPage;
    if (std::optional<Fault> fault = ReadExactly(file_, at, hay, count + length - 1)) {
      Decide(block, at, fault);
      return;
    }
    const std::optional<std::size_t> found =
        direction_ == SearchDirection::forward ? FindBytes(hay, count, pattern_) : LastMatch(hay, count, pattern_);
    if (control_.searched) control_.searched->fetch_add(count);
    if (found) Decide(block, at + *found, std::nullopt);
  }

  // The answer of `block`, a match at `offset` or a fault: the nearest wins.
  void Decide(std::uint64_t block, std::uint64_t offset, const std::optional<Fault>& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (block >= decided_.load()) return;
    decided_ = block;
    match_ = offset;
    fault_ = fault;
  }

  ByteSource& file_;
  const std::string& pattern_;
  Starts starts_;
  SearchDirection direction_;
  SearchOptions options_;
  SearchControl control_;
  std::uint64_t blocks_;
  std::vector<PageBuffer> buffers_;  // one for each thread
  std::atomic<std::uint64_t> next_{0};  // the next block to take, in the search's order
  std::atomic<bool> stopped_{false};
  // The nearest block with an answer so far (~0: none yet), and its answer.
  std::mutex mutex_;
  std::atomic<std::uint64_t> decided_{~std::uint64_t{0}};
  std::uint64_t match_ = 0;
  std::optional<Fault> fault_;
};

}  // namespace

std::uint64_t SearchSpan(std::uint64_t size, std::size_t pattern_length, std::uint64_t from,
                         SearchDirection direction) {
  if (pattern_length == 0) return 0;
  const Starts starts = StartsOf(size, pattern_length, from, direction);
  return starts.end - starts.begin;
}

Outcome<SearchAnswer> SearchBytes(ByteSource& file, std::uint64_t size, const std::string& pattern,
                                  std::uint64_t from, SearchDirection direction, WorkerPool* pool,
                                  const SearchOptions& options, const SearchControl& control) {
  if (pattern.empty()) return SearchAnswer{};
  const Starts starts = StartsOf(size, pattern.size(), from, direction);
  Searcher searcher(file, pattern, starts, direction, pool ? pool->threads() : 1, options, control);
  return searcher.Run(pool);
}

}  // namespace dumpdiff
