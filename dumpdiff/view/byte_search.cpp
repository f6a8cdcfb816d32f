#include "view/byte_search.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "source/page_buffer.h"
#include "shifts/worker_pool.h"

namespace dumpdiff {
namespace {

// Backward, a block is looked at in steps of this many starts from its end:
// the last match is the last of the first step that has one, and a step
// full of matches (zeros searched for zeros) costs no more than its starts.
constexpr std::size_t kBackwardStep = 4096;

// The starts [0, starts) of `hay`, which holds starts + length - 1 bytes.
std::optional<std::size_t> FirstMatch(const unsigned char* hay, std::size_t starts, const std::string& pattern) {
  const void* at = memmem(hay, starts + pattern.size() - 1, pattern.data(), pattern.size());
  if (!at) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const unsigned char*>(at) - hay);
}

std::optional<std::size_t> LastMatch(const unsigned char* hay, std::size_t starts, const std::string& pattern) {
  for (std::size_t high = starts; high > 0;) {
    const std::size_t low = high > kBackwardStep ? high - kBackwardStep : 0;
    std::optional<std::size_t> last;
    for (std::size_t k = low; k < high;) {
      const std::optional<std::size_t> next = FirstMatch(hay + k, high - k, pattern);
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

// One region's answer.
struct RegionResult {
  std::optional<std::uint64_t> match;
  std::optional<Fault> fault;
  bool stopped = false;
};

class Searcher {
 public:
  Searcher(ByteSource& file, const std::string& pattern, SearchDirection direction, unsigned regions,
           const SearchOptions& options, const SearchControl& control)
      : file_(file), pattern_(pattern), direction_(direction), options_(options), control_(control),
        buffers_(regions), results_(regions) {
    for (PageBuffer& buffer : buffers_) buffer.Make(options.block + pattern.size() - 1 + PageBuffer::kPage);
  }

  // Looks at the regions, the nearest first; the answer of the nearest that
  // has one (a match, a fault, or stopped), if any has.
  std::optional<RegionResult> Batch(WorkerPool* pool, const std::vector<Starts>& regions) {
    decided_ = regions.size();
    std::fill(results_.begin(), results_.end(), RegionResult{});
    auto work = [&](std::size_t k) { Region(k, regions[k]); };
    if (pool) {
      pool->Run(regions.size(), work);
    } else {
      for (std::size_t k = 0; k < regions.size(); ++k) work(k);
    }
    // A region stopped before it was looked at through leaves the regions
    // after it unanswered.
    for (std::size_t k = 0; k < regions.size(); ++k) {
      if (results_[k].match || results_[k].fault || results_[k].stopped) return results_[k];
    }
    return std::nullopt;
  }

 private:
  void Region(std::size_t k, Starts starts) {
    const std::size_t length = pattern_.size();
    RegionResult& result = results_[k];
    while (starts.begin < starts.end) {
      // A nearer region has its answer: this one's does not count.
      if (decided_.load() < k) return;
      if (control_.stop && control_.stop->load()) {
        result.stopped = true;
        return;
      }
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(options_.block, starts.end - starts.begin));
      const std::uint64_t at = direction_ == SearchDirection::forward ? starts.begin : starts.end - count;
      unsigned char* hay = buffers_[k].data() + at % PageBuffer::kPage;
      if (std::optional<Fault> fault = ReadExactly(file_, at, hay, count + length - 1)) {
        result.fault = fault;
        Decide(k);
        return;
      }
      const std::optional<std::size_t> found =
          direction_ == SearchDirection::forward ? FirstMatch(hay, count, pattern_) : LastMatch(hay, count, pattern_);
      if (control_.searched) control_.searched->fetch_add(count);
      if (found) {
        result.match = at + *found;
        Decide(k);
        return;
      }
      if (direction_ == SearchDirection::forward) {
        starts.begin += count;
      } else {
        starts.end -= count;
      }
    }
  }

  void Decide(std::size_t k) {
    std::size_t decided = decided_.load();
    while (k < decided && !decided_.compare_exchange_weak(decided, k)) {
    }
  }

  ByteSource& file_;
  const std::string& pattern_;
  SearchDirection direction_;
  SearchOptions options_;
  SearchControl control_;
  std::vector<PageBuffer> buffers_;
  std::vector<RegionResult> results_;
  std::atomic<std::size_t> decided_{0};  // the nearest region with an answer so far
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
  SearchAnswer answer;
  if (pattern.empty()) return answer;
  Starts left = StartsOf(size, pattern.size(), from, direction);
  answer.span = left.end - left.begin;
  const unsigned threads = pool ? pool->threads() : 1;
  Searcher searcher(file, pattern, direction, threads, options, control);
  std::vector<Starts> regions;
  while (left.begin < left.end) {
    // The next batch: a region for each thread, the nearest first.
    regions.clear();
    while (regions.size() < threads && left.begin < left.end) {
      const std::uint64_t count = std::min(options.region, left.end - left.begin);
      if (direction == SearchDirection::forward) {
        regions.push_back(Starts{left.begin, left.begin + count});
        left.begin += count;
      } else {
        regions.push_back(Starts{left.end - count, left.end});
        left.end -= count;
      }
    }
    const std::optional<RegionResult> result = searcher.Batch(pool, regions);
    if (control.progressed) control.progressed();
    if (!result) continue;
    if (result->fault) return *result->fault;
    if (result->match) {
      answer.kind = SearchAnswer::Kind::found;
      answer.offset = *result->match;
    } else {
      answer.kind = SearchAnswer::Kind::stopped;
    }
    return answer;
  }
  return answer;
}

}  // namespace dumpdiff
