#include "shifts/search_ahead.h"

#include <algorithm>

#include "compare/first_difference.h"
#include "shifts/file_pair.h"
#include "shifts/search.h"
#include "shifts/shape.h"
#include "shifts/speed.h"
#include "shifts/try_nearby.h"
#include "source/page_buffer.h"

namespace dumpdiff {

// FILE1's [number * kSearchAheadPiece, + kSearchAheadPiece) at one shift.
struct SearchAhead::Piece {
  std::int64_t shift = 0;
  std::uint64_t number = 0;
  bool begun = false, done = false;
  bool dropped = false;  // forgotten: the thread on it stops
  // The difference whose search is under way (none: kNone), and FILE1's
  // offset before which every difference of the piece was searched.
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t searching = kNone;
  std::uint64_t searched_to = 0;
  std::vector<Found> found;  // in FILE1's order
};

// What one thread searches with: windows and tables of its own.
struct SearchAhead::Searcher {
  Searcher(ByteSource& first, ByteSource& second, const AlignOptions& options)
      : files(std::make_unique<FilePair>(first, second, options)), tables(first, second, options.window) {}
  std::unique_ptr<FilePair> files;
  SearchTables tables;
  PageBuffer buffers[2];
  const ProgressReport progress = [](std::uint64_t) {};
};

namespace {

AlignOptions OneThread(AlignOptions options) {
  options.threads = 1;
  return options;
}

}  // namespace

SearchAhead::SearchAhead(ByteSource& first, ByteSource& second, const AlignOptions& options, unsigned threads)
    : first_(first), second_(second), options_(OneThread(options)) {
  threads = std::max(1u, std::min(threads, kMostSearchAheadThreads));
  for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { Serve(); });
}

SearchAhead::~SearchAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (auto& entry : pieces_) entry.second->dropped = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SearchAhead::Ask(std::int64_t shift, std::uint64_t from, std::uint64_t bytes) {
  if (bytes == 0) return;
  bool asked = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::uint64_t k = from / kSearchAheadPiece; k <= (from + bytes - 1) / kSearchAheadPiece; ++k) {
      if (pieces_.size() >= kMostSearchAheadPieces) break;
      std::shared_ptr<Piece>& piece = pieces_[Key{shift, k}];
      if (piece) continue;
      piece = std::make_shared<Piece>();
      piece->shift = shift;
      piece->number = k;
      asked = true;
    }
  }
  if (asked) work_.notify_all();
}

void SearchAhead::Forget(std::uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto entry = pieces_.begin(); entry != pieces_.end();) {
    if ((entry->second->number + 1) * kSearchAheadPiece <= offset) {
      entry->second->dropped = true;
      entry = pieces_.erase(entry);
    } else {
      ++entry;
    }
  }
}

std::optional<SearchAhead::Found> SearchAhead::Take(const std::uint64_t at[2], std::uint64_t budget) {
  const std::int64_t shift = static_cast<std::int64_t>(at[1]) - static_cast<std::int64_t>(at[0]);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto entry = pieces_.find(Key{shift, at[0] / kSearchAheadPiece});
  if (entry == pieces_.end()) return std::nullopt;
  const std::shared_ptr<Piece> piece = entry->second;
  // Waited for only while its own search is under way: one not begun is
  // the driver's sooner.
  progress_.wait(lock, [&] { return piece->done || piece->searching != at[0]; });
  if (piece->searched_to <= at[0]) return std::nullopt;
  const auto found = std::lower_bound(piece->found.begin(), piece->found.end(), at[0],
                                      [](const Found& f, std::uint64_t offset) { return f.at[0] < offset; });
  if (found == piece->found.end() || found->at[0] != at[0] || budget < found->budget_needed) return std::nullopt;
  return *found;
}

void SearchAhead::Serve() {
  std::unique_ptr<Searcher> searcher;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::shared_ptr<Piece> next;
    work_.wait(lock, [&] {
      if (stopping_) return true;
      // The piece nearest the driver first.
      for (const auto& entry : pieces_) {
        const std::shared_ptr<Piece>& piece = entry.second;
        if (!piece->begun && (!next || piece->number < next->number)) next = piece;
      }
      return next != nullptr;
    });
    if (stopping_) return;
    next->begun = true;
    lock.unlock();
    if (!searcher) searcher = std::make_unique<Searcher>(first_, second_, options_);
    SearchPiece(*searcher, *next);
    lock.lock();
    next->done = true;
    next->searching = Piece::kNone;
    progress_.notify_all();
  }
}

// Searches every difference of the piece that follows an agreement of
// kMinimumAgreement bytes at its shift (where the driver, having closed the
// hunk before at this shift, stops agreeing), as the driver's Resume()
// would after its tries: those that TryNearby() closes it never searches.
void SearchAhead::SearchPiece(Searcher& searcher, Piece& piece) {
  const std::uint64_t sizes[2] = {*first_.known_size(), *second_.known_size()};
  const std::int64_t shift = piece.shift;
  // FILE1's offsets of the piece whose kMinimumAgreement bytes before them
  // lie in both files, and that lie before both ends.
  const std::int64_t lowest = std::max<std::int64_t>(kMinimumAgreement, kMinimumAgreement - shift);
  const std::int64_t highest = std::min(static_cast<std::int64_t>(sizes[0]), static_cast<std::int64_t>(sizes[1]) - shift);
  const std::int64_t x0 = std::max(static_cast<std::int64_t>(piece.number * kSearchAheadPiece), lowest);
  const std::int64_t x1 = std::min(static_cast<std::int64_t>((piece.number + 1) * kSearchAheadPiece), highest);
  if (x1 <= x0) return;
  const std::uint64_t base = static_cast<std::uint64_t>(x0) - kMinimumAgreement;
  const std::uint64_t end = static_cast<std::uint64_t>(x1);
  const unsigned char* bytes[2];
  for (int s = 0; s < 2; ++s) {
    const std::uint64_t from = static_cast<std::uint64_t>(static_cast<std::int64_t>(base) + (s == 1 ? shift : 0));
    const Outcome<const unsigned char*> read =
        ReadInto(searcher.buffers[s], s == 0 ? first_ : second_, from, from + (end - base));
    if (!read.ok()) return;  // the driver meets the fault itself
    bytes[s] = read.value();
  }
  std::uint64_t run = base;  // where the files agree from, at the shift
  for (;;) {
    const std::uint64_t difference =
        run + FirstDifference(bytes[0] + (run - base), bytes[1] + (run - base), static_cast<std::size_t>(end - run));
    if (difference >= end) break;
    if (difference - run < kMinimumAgreement) {
      run = difference + 1;
      continue;
    }
    run = difference + 1;
    const std::uint64_t at[2] = {difference, static_cast<std::uint64_t>(static_cast<std::int64_t>(difference) + shift)};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (piece.dropped) return;
      piece.searching = difference;
    }
    // The windows hold what the driver's hold at such a difference (its
    // HoldNearby()): from kKeepBehind before it.
    // Windows that have moved past it are made again.
    std::uint64_t keep[2], want[2];
    for (int s = 0; s < 2; ++s) keep[s] = at[s] - std::min(at[s], kKeepBehind);
    FilePair& files = *searcher.files;
    for (int s = 0; s < 2; ++s) {
      if (keep[s] < files.window(s).begin()) files.window(s).RestartAt(keep[s]);
    }
    for (int s = 0; s < 2; ++s) {
      ByteWindow& w = files.window(s);
      want[s] = at[s] + kTryReach + kSolidAgreement;
      if (at[s] > w.end()) {
        w.Reach(keep[s], at[s]);
      } else if (keep[s] < w.resident_begin()) {
        w.ReadAgainFrom(keep[s]);
      }
    }
    if (files.FillInPieces(keep, want, keep)) return;
    const Outcome<std::optional<Resync>> nearby = TryNearby(files, at);
    if (!nearby.ok()) return;
    Found found;
    if (!nearby.value()) {
      Search search(files, searcher.tables, searcher.progress, at, options_.window);
      const Outcome<Resync> place = search.Run();
      if (!place.ok()) return;
      found.at[0] = at[0];
      found.at[1] = at[1];
      found.resync = place.value();
      found.further = search.further();
      found.budget_needed = search.budget_needed();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!nearby.value()) piece.found.push_back(found);
    piece.searched_to = difference + 1;
    piece.searching = Piece::kNone;
    progress_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  piece.searched_to = end;
}

}  // namespace dumpdiff
