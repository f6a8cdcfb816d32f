// Searches made ahead of the driver. Where the files differ all over (a
// database whose batch touched every page), nearly every difference moves
// the shift and needs a Search of its own, one after another on the
// driver's thread. A search depends only on where it starts (FILE1's and
// FILE2's offsets), on its budget and on the bytes; so threads of their own
// run, ahead of the driver, the search of every difference that follows an
// agreement of kMinimumAgreement bytes at the shifts that the driver met
// last, in pieces of FILE1 (kSearchAheadPiece) at each shift, each thread
// with its own windows and tables. The driver takes a search made ahead
// only where it stopped agreeing at that very place and its budget gives the
// same run (Search::budget_needed()): the list is the one that its own
// search would give, on every thread count. Only for files that are read at
// any offset.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "shifts/align_options.h"
#include "shifts/resync.h"
#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

class SearchAhead {
 public:
  // What a search made ahead found, and what it asks of the budget.
  struct Found {
    std::uint64_t at[2] = {0, 0};  // where the files stopped agreeing
    Resync resync;
    std::uint64_t further = 0;  // Search::further()
    std::uint64_t budget_needed = 0;
  };

  // `threads`: the threads that search (at least 1).
  SearchAhead(ByteSource& first, ByteSource& second, const AlignOptions& options, unsigned threads);
  ~SearchAhead();
  SearchAhead(const SearchAhead&) = delete;
  SearchAhead& operator=(const SearchAhead&) = delete;

  // Asks for the searches at `shift` (FILE2's offset less FILE1's) of the
  // pieces that hold FILE1's [from, from + bytes), those not asked yet.
  void Ask(std::int64_t shift, std::uint64_t from, std::uint64_t bytes);
  // The driver has passed FILE1's `offset`: the pieces before it go.
  void Forget(std::uint64_t offset);
  // The search made ahead from FILE1's at[0] and FILE2's at[1] that the
  // driver's `budget` would run the same way; waits for it while the
  // thread on its piece has not passed it. None when it is not asked, not
  // begun, or ran with a budget that gives another run. A read's fault on
  // the way is the driver's to meet again: it comes back as none.
  std::optional<Found> Take(const std::uint64_t at[2], std::uint64_t budget);

 private:
  struct Piece;
  struct Searcher;
  using Key = std::pair<std::int64_t, std::uint64_t>;  // shift, piece number
  void Serve();
  void SearchPiece(Searcher& searcher, Piece& piece);

  ByteSource& first_;
  ByteSource& second_;
  const AlignOptions options_;
  std::mutex mutex_;
  std::condition_variable work_;      // a piece to search, or the end
  std::condition_variable progress_;  // a piece's searches moved on
  std::map<Key, std::shared_ptr<Piece>> pieces_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dumpdiff
