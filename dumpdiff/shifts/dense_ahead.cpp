#include "shifts/dense_ahead.h"

#include <algorithm>
#include <utility>

#include "compare/first_difference.h"
#include "shifts/hunk_refine.h"
#include "shifts/shape.h"
#include "shifts/speed.h"
#include "source/page_buffer.h"

namespace dumpdiff {
namespace {

// The judgements of the differences at FILE1's [x0, x1), whose bytes from
// x0 - kMinimumAgreement to x1 + look are first[] and second[] (the
// byte at x0 - kMinimumAgreement first, at the shift in second[]), until
// `stop` is set.
void JudgePiece(const unsigned char* first, const unsigned char* second, std::uint64_t x0, std::uint64_t x1,
                std::uint64_t look, std::int64_t shift, const std::atomic<bool>& stop, std::vector<DenseAhead::Judged>& judged,
                std::vector<Hunk>& hunks) {
  const std::uint64_t base = x0 - kMinimumAgreement;
  const std::uint64_t end = x1 + look;
  // Any budget: TakesAtShift() compares what is seen with its own limit.
  const std::uint64_t widest = kLargestWindow;
  std::uint64_t run = base;  // where the files agree from, at the shift
  for (;;) {
    const std::uint64_t difference =
        run + FirstDifference(first + (run - base), second + (run - base), static_cast<std::size_t>(x1 - run));
    if (difference >= x1 || stop.load(std::memory_order_relaxed)) return;
    if (difference - run < kMinimumAgreement) {
      run = difference + 1;
      continue;
    }
    // A difference that follows an agreement: the driver meets it here when
    // it closed the one before at this shift.
    DenseAhead::Judged entry;
    entry.offset = difference;
    const unsigned char* a = first + (difference - base);
    const unsigned char* b = second + (difference - base);
    entry.at_shift = JudgeAtShift(a, b, end - difference, EndsSeen{}, widest);
    entry.first_hunk = static_cast<std::uint32_t>(hunks.size());
    const std::uint64_t p = entry.at_shift.p;
    const std::uint64_t second_offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(difference) + shift);
    if (entry.at_shift.found) {
      if (Refines(p, p)) {
        const std::vector<Hunk> refined =
            RefineHunk(a, static_cast<std::size_t>(p), difference, b, static_cast<std::size_t>(p), second_offset);
        hunks.insert(hunks.end(), refined.begin(), refined.end());
      } else {
        hunks.push_back(Hunk{difference, p, second_offset, p});
      }
      // The next difference that follows an agreement ends this one's.
      run = difference + p;
    } else {
      run = difference + 1;
    }
    entry.hunk_count = static_cast<std::uint32_t>(hunks.size() - entry.first_hunk);
    judged.push_back(entry);
  }
}

}  // namespace

WorkerPool& DenseAhead::pool() {
  if (!pool_) pool_ = std::make_unique<WorkerPool>(threads());
  return *pool_;
}

std::size_t DenseAhead::Plan(JudgedStretch& s, std::uint64_t from, std::int64_t shift, std::uint64_t bytes) {
  s.valid = false;
  const std::uint64_t sizes[2] = {*files_.window(0).source().known_size(), *files_.window(1).source().known_size()};
  // FILE1's offsets whose kJudgeLook bytes after them lie in both files,
  // and whose kMinimumAgreement bytes before them too.
  const std::int64_t last = std::min(static_cast<std::int64_t>(sizes[0]), static_cast<std::int64_t>(sizes[1]) - shift) -
                            static_cast<std::int64_t>(kJudgeLook);
  const std::int64_t start = static_cast<std::int64_t>(from);
  if (start < static_cast<std::int64_t>(kMinimumAgreement) ||
      start + shift < static_cast<std::int64_t>(kMinimumAgreement) || last <= start) {
    return 0;
  }
  const std::uint64_t threads = this->threads();
  bytes = std::min(bytes, threads * kMostJudgePieces * kJudgePiece);
  s.shift = shift;
  s.from = from;
  s.asked = bytes;
  s.to = std::min(from + bytes, static_cast<std::uint64_t>(last));
  s.piece = std::min(kJudgePiece, std::max(kSmallestJudgePiece, (bytes + threads - 1) / threads));
  s.look = std::min(kJudgeLook, s.piece);
  const std::size_t count = static_cast<std::size_t>((s.to - s.from + s.piece - 1) / s.piece);
  if (s.pieces.size() < count) s.pieces.resize(count);
  return count;
}

std::optional<Fault> DenseAhead::JudgeOne(JudgedStretch& s, std::size_t k) {
  Piece& piece = s.pieces[k];
  piece.judged.clear();
  piece.hunks.clear();
  if (stop_.load(std::memory_order_relaxed)) return std::nullopt;
  const std::uint64_t x0 = s.from + k * s.piece, x1 = std::min(x0 + s.piece, s.to);
  thread_local PageBuffer buffers[2];
  const unsigned char* bytes[2];
  for (int side = 0; side < 2; ++side) {
    const std::uint64_t begin = static_cast<std::uint64_t>(static_cast<std::int64_t>(x0) + (side == 1 ? s.shift : 0));
    const Outcome<const unsigned char*> read = ReadInto(buffers[side], files_.window(side).source(),
                                                        begin - kMinimumAgreement, begin + (x1 - x0) + s.look);
    if (!read.ok()) return read.fault();
    bytes[side] = read.value();
  }
  JudgePiece(bytes[0], bytes[1], x0, x1, s.look, s.shift, stop_, piece.judged, piece.hunks);
  return std::nullopt;
}

std::optional<Fault> DenseAhead::Judge(std::uint64_t from, std::int64_t shift, std::uint64_t bytes) {
  Drop();
  cursor_piece_ = kNoPiece;
  JudgedStretch& s = stretches_[0];
  const std::size_t count = Plan(s, from, shift, bytes);
  if (count == 0) return std::nullopt;
  // The first stretch at a shift, on this thread: waking the threads would
  // cost about as much as judging it, and the shift may soon change.
  const auto judge = [&](std::size_t k) { return JudgeOne(s, k); };
  if (std::optional<Fault> fault = bytes <= kFirstJudge ? RunEach(nullptr, count, judge) : pool().RunEach(count, judge)) {
    return fault;
  }
  s.valid = true;
  return std::nullopt;
}

void DenseAhead::JudgeAhead(std::uint64_t bytes) {
  Drop();
  const JudgedStretch& now = stretches_[0];
  if (!now.valid) return;
  JudgedStretch& next = stretches_[1];
  const std::size_t count = Plan(next, now.to, now.shift, bytes);
  if (count == 0) return;
  stop_ = false;
  work_ = [this](std::size_t k) { return JudgeOne(stretches_[1], k); };
  pool().StartEach(count, work_);
  ahead_ = true;
}

void DenseAhead::Drop() {
  if (!ahead_) return;
  stop_ = true;
  (void)pool().FinishEach();  // a stretch dropped: its faults with it
  ahead_ = false;
  stop_ = false;
}

Outcome<const DenseAhead::Judged*> DenseAhead::Find(const std::uint64_t at[2]) {
  const std::int64_t shift = Shift(at);
  if (!(stretches_[0].valid && stretches_[0].Holds(shift, at[0])) && AheadHolds(at)) {
    ahead_ = false;
    if (std::optional<Fault> fault = pool().FinishEach()) return *fault;
    stretches_[1].valid = true;
    std::swap(stretches_[0], stretches_[1]);
    cursor_piece_ = kNoPiece;
  }
  const JudgedStretch& s = stretches_[0];
  if (!s.valid || !s.Holds(shift, at[0])) return static_cast<const Judged*>(nullptr);
  const std::size_t piece = static_cast<std::size_t>((at[0] - s.from) / s.piece);
  const std::vector<Judged>& judged = s.pieces[piece].judged;
  // Mostly the one after the last found.
  std::size_t k = piece == cursor_piece_ ? cursor_ + 1 : 0;
  if (k >= judged.size() || judged[k].offset != at[0]) {
    k = static_cast<std::size_t>(
        std::lower_bound(judged.begin(), judged.end(), at[0],
                         [](const Judged& entry, std::uint64_t offset) { return entry.offset < offset; }) -
        judged.begin());
    if (k == judged.size() || judged[k].offset != at[0]) return static_cast<const Judged*>(nullptr);
  }
  cursor_piece_ = piece;
  cursor_ = k;
  return &judged[k];
}

const Hunk* DenseAhead::hunks(const Judged& judged) const {
  return stretches_[0].PieceOf(judged.offset).hunks.data() + judged.first_hunk;
}

}  // namespace dumpdiff
