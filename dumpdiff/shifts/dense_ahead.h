// Dense differences judged ahead of the driver. Where difference after
// difference closes at its shift (try_at_shift.h), the threads read the
// stretch ahead at that shift, a piece each, and judge every difference in
// it that follows an agreement of kMinimumAgreement bytes, as the driver
// would meet it: JudgeAtShift() of the bytes alone, and the hunks that its
// refinement splits it into. The driver then takes them one after another
// while TakesAtShift() takes each with its search's budget, and falls back
// to its own tries and the search at the first it does not. While it takes
// one stretch's, the threads judge the next. What is judged depends only on
// the bytes, so the list is the same for every thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "compare/hunk.h"
#include "shifts/file_pair.h"
#include "shifts/speed.h"
#include "shifts/try_at_shift.h"
#include "source/fault.h"

namespace dumpdiff {

class DenseAhead {
 public:
  struct Judged {
    std::uint64_t offset = 0;  // FILE1's offset of the difference
    AtShift at_shift;
    // Its hunks, when found: of hunks(), first_hunk .. first_hunk + hunk_count.
    std::uint32_t first_hunk = 0;
    std::uint32_t hunk_count = 0;
  };

  // Judges with threads of its own, as many as files.threads() counts (at
  // most kMostJudgeThreads), so that a stretch judged ahead goes on while
  // the driver searches with the files' threads. Only for files that are
  // read at any offset (files.pool()).
  explicit DenseAhead(FilePair& files) : files_(files) {}
  unsigned threads() const { return std::min(files_.threads(), kMostJudgeThreads); }
  DenseAhead(const DenseAhead&) = delete;
  DenseAhead& operator=(const DenseAhead&) = delete;
  ~DenseAhead() { Drop(); }

  // Judges the differences at FILE1's offsets [from, from + bytes) at
  // `shift` (FILE2's offset less FILE1's), as far as the files leave
  // kJudgeLook bytes after each, at once; forgets the stretch judged before
  // and drops the one judged ahead. `from` must follow an agreement of
  // kMinimumAgreement bytes at that shift. Returns the first fault of a
  // read, in the pieces' order.
  [[nodiscard]] std::optional<Fault> Judge(std::uint64_t from, std::int64_t shift, std::uint64_t bytes);
  // Starts judging the `bytes` after the stretch judged, on the threads,
  // and returns at once.
  void JudgeAhead(std::uint64_t bytes);
  bool ahead() const { return ahead_; }
  // Stops the stretch judged ahead and forgets it.
  void Drop();
  // Whether the stretch judged ahead holds at[0], at the shift of `at`.
  bool AheadHolds(const std::uint64_t at[2]) const { return ahead_ && stretches_[1].Holds(Shift(at), at[0]); }

  // The judgement of the difference at FILE1's at[0] and FILE2's at[1],
  // when it was judged: in the stretch judged, else in the one judged ahead
  // (which is waited for, and then is the stretch judged).
  Outcome<const Judged*> Find(const std::uint64_t at[2]);
  const Hunk* hunks(const Judged& judged) const;

  // The stretch judged: its shift, FILE1's offsets, its length asked for.
  bool judged() const { return stretches_[0].valid; }
  std::int64_t shift() const { return stretches_[0].shift; }
  std::uint64_t from() const { return stretches_[0].from; }
  std::uint64_t to() const { return stretches_[0].to; }
  std::uint64_t asked() const { return stretches_[0].asked; }

  static std::int64_t Shift(const std::uint64_t at[2]) {
    return static_cast<std::int64_t>(at[1]) - static_cast<std::int64_t>(at[0]);
  }

 private:
  struct Piece {
    std::vector<Judged> judged;
    std::vector<Hunk> hunks;
  };
  // A stretch of FILE1 at one shift, cut into pieces that the threads judge.
  struct JudgedStretch {
    bool valid = false;
    std::int64_t shift = 0;
    std::uint64_t from = 0, to = 0, asked = 0, piece = 0;
    std::uint64_t look = 0;  // bytes read after a piece, for its last differences' looks
    std::vector<Piece> pieces;
    // Whether [from, to) at `shift` holds FILE1's offset (judged or not).
    bool Holds(std::int64_t s, std::uint64_t offset) const { return s == shift && offset >= from && offset < to; }
    const Piece& PieceOf(std::uint64_t offset) const {
      return pieces[static_cast<std::size_t>((offset - from) / piece)];
    }
  };
  // Sets stretch s up for [from, from + bytes) and returns its piece count
  // (0: no room before the files' ends).
  std::size_t Plan(JudgedStretch& s, std::uint64_t from, std::int64_t shift, std::uint64_t bytes);
  std::optional<Fault> JudgeOne(JudgedStretch& s, std::size_t k);

  WorkerPool& pool();

  FilePair& files_;
  std::unique_ptr<WorkerPool> pool_;  // made when first needed
  JudgedStretch stretches_[2];  // the stretch judged; the one judged ahead
  // Where Find() found the last judgement in the stretch judged.
  static constexpr std::size_t kNoPiece = ~std::size_t{0};
  std::size_t cursor_piece_ = kNoPiece, cursor_ = 0;
  bool ahead_ = false;
  std::atomic<bool> stop_{false};
  WorkerPool::FallibleWork work_;
};

}  // namespace dumpdiff
