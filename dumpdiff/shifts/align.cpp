// The driver of the shift-following comparison. Its phases, in the order
// Run() goes through them for each hunk:
//
//   1. Agree()      moves at_ on while the files agree: the threads read and
//                   compare the stretch ahead (ParallelAgreement, of
//                   parallel_agree.h), or the windows do, block by block.
//   2. Resume()     at a difference, finds where the files go on together:
//                   the rest of the other file when one has ended; else the
//                   same shift a few bytes on when nothing else could win
//                   (TryAtShift, of try_at_shift.h: most differences of
//                   dense edits); else the places within kTryReach
//                   (TryNearby, of try_nearby.h); else a Search (search.h)
//                   of the near reach and the far anchors. The place is a
//                   Resync (resync.h).
//   3. CloseHunk()  hands the bytes from at_ to that place over as a hunk,
//                   split into a shortest edit script by RefineHunk
//                   (hunk_refine.h) when it is short; Emit() counts each
//                   part and adds the lines of the rows view (Capture()).
//   4. at_ moves past the place's agreement, and back to 1; at the end of
//      both files, each window's Finish() checks that its file kept its
//      length.
//
// Where difference after difference closes at its shift, the threads judge
// the stretch ahead (DenseAhead, of dense_ahead.h), and TakeJudged() takes
// phases 2 to 4 of each difference from their judgements while it can.
//
// Every step that reads returns its fault; the first one ends the run.
#include "shifts/align.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compare/first_difference.h"
#include "shifts/align_ahead.h"
#include "shifts/aligner.h"
#include "shifts/dense_ahead.h"
#include "shifts/file_pair.h"
#include "shifts/hunk_refine.h"
#include "shifts/neighbour_join.h"
#include "shifts/parallel_agree.h"
#include "shifts/resync.h"
#include "shifts/search.h"
#include "shifts/shape.h"
#include "shifts/speed.h"
#include "shifts/tie.h"
#include "shifts/tie_check.h"
#include "shifts/try_at_shift.h"
#include "shifts/try_nearby.h"

namespace dumpdiff {

// Moves at_ forward while the files agree, to where they stop (or to the
// end of either).
std::optional<Fault> Aligner::Agree() {
  if (files_.pool()) {
    // The bytes already in memory (those that the last hunk's end was
    // measured over) first, on this thread: where differences lie close
    // together, the threads are not woken for a few bytes.
    if (at_[0] >= w(0).resident_begin() && at_[1] >= w(1).resident_begin()) {
      const std::uint64_t n = std::min(w(0).end() - at_[0], w(1).end() - at_[1]);
      const std::size_t same = FirstDifference(w(0).at(at_[0]), w(1).at(at_[1]), static_cast<std::size_t>(n));
      Advance(same);
      if (same < n) return std::nullopt;
      if (same >= kSolidAgreement) reads_.AfterLongAgreement();
    }
    for (;;) {
      const Outcome<ParallelAgreement::ReadAgreement> stretch = reads_.Next(files_, at_);
      if (!stretch.ok()) return stretch.fault();
      if (stretch.value().span == 0) break;  // a file is at its end
      Advance(stretch.value().same);
      for (int s = 0; s < 2; ++s) w(s).Reach(at_[s] - std::min(at_[s], kKeepBehind), at_[s]);
      Agreed();
      if (stretch.value().same < stretch.value().span) return std::nullopt;
    }
  }
  const std::uint64_t step = std::max<std::uint64_t>(options_.read_size, kSmallestAgreeStep);
  for (;;) {
    const std::uint64_t keep[2] = {at_[0] - std::min(at_[0], kKeepBehind),
                                   at_[1] - std::min(at_[1], kKeepBehind)};
    const std::uint64_t want[2] = {at_[0] + step, at_[1] + step};
    if (std::optional<Fault> fault = files_.Fill(keep, want, keep)) return fault;
    const std::uint64_t n = std::min(w(0).end() - at_[0], w(1).end() - at_[1]);
    if (n == 0) return std::nullopt;
    const std::size_t same = FirstDifference(w(0).at(at_[0]), w(1).at(at_[1]), n);
    Advance(same);
    Agreed();
    if (same < n) return std::nullopt;
  }
}

// Where the files go on together after they stopped agreeing at at_; the
// lines of the hunk's start are taken on the way.
Outcome<Resync> Aligner::Resume() {
  resumed_at_tail_ = false;
  if (files_.AtEnd(0, at_[0]) || files_.AtEnd(1, at_[1])) {
    // One file has ended: the rest of the other is its tail.
    resumed_at_tail_ = true;
    const int rest = files_.AtEnd(0, at_[0]) ? 1 : 0;
    if (options_.want_context) {
      for (int s = 0; s < 2; ++s) {
        const Outcome<bool> held = CaptureStart(s, rest == s);
        if (!held.ok()) return held.fault();
      }
    }
    if (tie_.active) {
      // The tail may close the hunk held on a tie (ResolveTie()): kept
      // first, where short, of a stream.
      if (std::optional<Fault> fault = KeepTieTail(files_, tie_.stretch, rest, at_[rest])) return *fault;
    }
    if (std::optional<Fault> fault = w(rest).Finish()) return *fault;
    return MakeResync(w(0).end(), w(1).end(), 0, true, at_);
  }
  // TryNearby() and the lines see the same bytes however far Agree() read.
  if (std::optional<Fault> fault = HoldNearby()) return *fault;
  if (options_.want_context) {
    for (int s = 0; s < 2; ++s) {
      const Outcome<bool> held = CaptureStart(s, 1);
      if (!held.ok()) return held.fault();
    }
  }
  if (std::optional<Resync> at_shift = TryAtShift(files_, at_, outlast_budget_)) return *at_shift;
  const Outcome<std::optional<Resync>> nearby = TryNearby(files_, at_);
  if (!nearby.ok()) return nearby.fault();
  if (nearby.value()) return *nearby.value();
  Search search(files_, tables_, progress_, at_, outlast_budget_);
  const Outcome<Resync> found = search.Run();
  outlast_budget_ -= std::min(outlast_budget_, search.further());
  return found;
}

// Takes the differences from at_ on, one after another, from their
// judgements (DenseAhead) while TakesAtShift() takes each: the hunks and
// the agreement after them as CloseHunk() and Run() would have them.
// Whether it took any.
Outcome<bool> Aligner::TakeJudged() {
  bool taken = false;
  for (;;) {
    Outcome<const DenseAhead::Judged*> found = dense_.Find(at_);
    if (!found.ok()) return found.fault();
    const DenseAhead::Judged* judged = found.value();
    if (judged == nullptr && !taken && at_shift_streak_ >= kJudgeAfter) {
      // A stretch at the shift that the last differences closed at: twice
      // the last one where it follows it.
      const bool follows = dense_.judged() && dense_.shift() == DenseAhead::Shift(at_) && at_[0] >= dense_.to() &&
                           at_[0] - dense_.to() < dense_.asked();
      if (std::optional<Fault> fault = dense_.Judge(at_[0], DenseAhead::Shift(at_),
                                                    follows ? 2 * dense_.asked() : kFirstJudge)) {
        return *fault;
      }
      Agreed();
      // The next, judged by the threads while this one is taken: at once, a
      // small piece each (the driver soon needs it), twice as long each time.
      if (dense_.judged()) dense_.JudgeAhead(std::uint64_t{dense_.threads()} * kSmallestJudgePiece);
      found = dense_.Find(at_);
      if (!found.ok()) return found.fault();
      judged = found.value();
    }
    if (judged == nullptr || !TakesAtShift(judged->at_shift, outlast_budget_)) break;
    const AtShift& place = judged->at_shift;
    if (std::optional<Fault> fault = EmitParts(dense_.hunks(*judged), judged->hunk_count, place.p, false)) {
      return *fault;
    }
    taken = true;
    if (stop_) break;
    Pass(at_[0] + place.p, at_[1] + place.p, place.agree);
    if (place.solid) break;
    GrowBudget();
    // Into the stretch judged ahead: the threads judge the one after it.
    if (!dense_.ahead() && at_[0] < dense_.to()) dense_.JudgeAhead(2 * dense_.asked());
  }
  if (taken && !stop_) {
    // The windows go on from at_ (without reading what was judged), holding
    // what Agree() compares there first and Resume() looks at.
    if (std::optional<Fault> fault = HoldNearby()) return *fault;
  }
  return taken;
}

// Fills the windows with the bytes that the tries after a difference at at_
// look at (kTryReach + kSolidAgreement of each file) and the lines of a
// hunk that starts there (kKeepBehind before it). A window whose end lies
// behind at_ (the driver took judged differences past it) moves there first
// without reading.
std::optional<Fault> Aligner::HoldNearby() {
  std::uint64_t keep[2], want[2];
  for (int s = 0; s < 2; ++s) {
    keep[s] = at_[s] - std::min(at_[s], kKeepBehind);
    want[s] = at_[s] + kTryReach + kSolidAgreement;
    if (at_[s] > w(s).end()) w(s).Reach(keep[s], at_[s]);
  }
  return files_.FillInPieces(keep, want, keep);
}

// The lines of one file from the line that holds a hunk's start (or, for a
// hunk at the very end, the line before); false if the window no longer
// holds them.
Outcome<bool> Aligner::Capture(int s, std::uint64_t offset, std::uint64_t length, HunkContext& context) {
  std::uint64_t shown = offset;
  if (length == 0 && files_.AtEnd(s, offset) && offset > 0) shown = offset - 1;
  context.line_offset = shown & ~std::uint64_t{15};
  const std::uint64_t from = context.line_offset;
  const std::uint64_t to = std::min<std::uint64_t>(from + sizeof context.bytes, w(s).end());
  if (from < w(s).begin()) return false;
  if (to < from + sizeof context.bytes && !w(s).ended()) return false;
  context.count = static_cast<std::size_t>(to > from ? to - from : 0);
  if (context.count > 0) {
    const Outcome<const unsigned char*> bytes = files_.Bytes(s, from, context.count);
    if (!bytes.ok()) return bytes.fault();
    std::memcpy(context.bytes, bytes.value(), context.count);
  }
  return true;
}

std::optional<Fault> Aligner::Emit(const Hunk& hunk, const HunkContext* saved_first,
                                   const HunkContext* saved_second) {
  if (stop_) return std::nullopt;
  if (!options_.want_context && !holding_) {
    HandOver(hunk, nullptr, nullptr);
    return std::nullopt;
  }
  HunkContext context[2];
  const HunkContext* shown[2] = {nullptr, nullptr};
  if (options_.want_context) {
    shown[0] = saved_first;
    shown[1] = saved_second;
    const std::uint64_t offsets[2] = {hunk.first_offset, hunk.second_offset};
    const std::uint64_t lengths[2] = {hunk.first_length, hunk.second_length};
    for (int s = 0; s < 2; ++s) {
      if (shown[s] != nullptr) continue;
      const Outcome<bool> held = Capture(s, offsets[s], lengths[s], context[s]);
      if (!held.ok()) return held.fault();
      if (held.value()) shown[s] = &context[s];
    }
  }
  if (holding_) {
    HeldPart part;
    part.hunk = hunk;
    for (int s = 0; s < 2; ++s) {
      part.has_context[s] = shown[s] != nullptr;
      if (shown[s] != nullptr) part.context[s] = *shown[s];
    }
    tie_.parts.push_back(part);
    return std::nullopt;
  }
  HandOver(hunk, shown[0], shown[1]);
  return std::nullopt;
}

// Hands a hunk over to the sink and counts it.
void Aligner::HandOver(const Hunk& hunk, const HunkContext* first, const HunkContext* second) {
  if (stop_) return;
  summary_.Count(hunk);
  sink_.OnHunk(hunk, first, second);
  const std::uint64_t total = summary_.total_hunks();
  if ((options_.max_hunks != 0 && total >= options_.max_hunks) || !sink_.WantsMore()) {
    stop_ = true;
    summary_.stopped = true;
  }
}

// The parts of the hunk held on a tie go on as they are.
void Aligner::PassTie() {
  for (const HeldPart& part : tie_.parts) {
    HandOver(part.hunk, part.has_context[0] ? &part.context[0] : nullptr,
         part.has_context[1] ? &part.context[1] : nullptr);
  }
  tie_.parts.clear();
  tie_.active = false;
}

// With a hunk held on a tie, the next one, from at_ to `next`: where it
// moves the shift and the files agree at the new shift from the held
// hunk's start as far as `next` (checked byte for byte: AgreesAfterTie(),
// which knows a stream's bytes from the held hunk's kept ones and the
// other file's), the two are one hunk that goes to the new shift at once,
// handed over here when it costs less (true). Else the held parts go on
// (false).
Outcome<bool> Aligner::ResolveTie(const Resync& next) {
  const std::int64_t moved = static_cast<std::int64_t>(next.j - at_[1]) - static_cast<std::int64_t>(next.i - at_[0]);
  bool one = false;
  ShiftedEnd end;
  // Against a file's tail only when it is short: a stream's is read to its
  // end, and only a short one is kept (KeepTieTail()); so that a stream's
  // list is a file's.
  const bool short_tail = next.i - at_[0] <= kMostTieKept && next.j - at_[1] <= kMostTieKept;
  if (moved != 0 && (!resumed_at_tail_ || short_tail)) {
    end = ShiftedAtOnce(tie_.stretch.start, tie_.stretch.end, moved);
    const std::uint64_t own_cost = std::max(end.i - tie_.stretch.start[0], end.j - tie_.stretch.start[1]);
    std::uint64_t held_cost = std::max(next.i - at_[0], next.j - at_[1]);
    for (const HeldPart& part : tie_.parts) held_cost += std::max(part.hunk.first_length, part.hunk.second_length);
    // The next hunk an insertion or a deletion, so that its cost is its
    // length (no shorter script of parts), and the one hunk cheaper than it
    // and the held parts.
    const bool pure = next.i == at_[0] || next.j == at_[1];
    bool readable = pure && end.i <= next.i && next.i - end.i == next.j - end.j && own_cost < held_cost;
    for (int s = 0; s < 2; ++s) {
      readable = readable && tie_.stretch.end[s] - tie_.stretch.start[s] <= kMostTieKept;
    }
    if (readable) {
      // The end first, from the windows: a run that ends unevenly in the
      // two files shows there, before its whole length is read again.
      const std::uint64_t tail = std::min<std::uint64_t>(next.i - end.i, kSolidAgreement);
      if (next.i - tail >= w(0).begin() && next.j - tail >= w(1).begin()) {
        const Outcome<std::uint64_t> back = files_.AgreeBefore(next.i, next.j, tail);
        if (!back.ok()) return back.fault();
        readable = back.value() == tail;
      }
    }
    if (readable) {
      tie_.stretch.agreed[0] = at_[0];
      tie_.stretch.agreed[1] = at_[1];
      const Outcome<bool> agree = AgreesAfterTie(files_, tie_.stretch, end.i, end.j, next.i - end.i);
      if (!agree.ok()) return agree.fault();
      one = agree.value();
    }
  }
  if (!one) {
    PassTie();
    return false;
  }
  // One hunk from the held one's start to the new shift, with the lines
  // of the held one's start; the equal bytes after it as far as `next`.
  HunkContext lines[2];
  bool has_lines[2];
  for (int s = 0; s < 2; ++s) {
    has_lines[s] = !tie_.parts.empty() && tie_.parts.front().has_context[s];
    if (has_lines[s]) lines[s] = tie_.parts.front().context[s];
  }
  std::uint64_t held_first = 0;
  for (const HeldPart& part : tie_.parts) held_first += part.hunk.first_length;
  tie_.parts.clear();
  tie_.active = false;
  const Hunk joined{tie_.stretch.start[0], end.i - tie_.stretch.start[0], tie_.stretch.start[1], end.j - tie_.stretch.start[1]};
  // FILE1's bytes from the held hunk's start up to `next` now hold only
  // the joined hunk's.
  summary_.matched_bytes += (next.i - tie_.stretch.start[0] - joined.first_length) - (at_[0] - tie_.stretch.start[0] - held_first);
  HandOver(joined, has_lines[0] ? &lines[0] : nullptr, has_lines[1] ? &lines[1] : nullptr);
  return true;
}

// Hands over the hunk from at_ to the resync, split where it is short.
std::optional<Fault> Aligner::CloseHunk(const Resync& resync) {
  const std::uint64_t n = resync.i - at_[0], m = resync.j - at_[1];
  const bool held = at_[0] >= w(0).begin() && at_[1] >= w(1).begin();
  if (Refines(n, m) && held) {
    const Outcome<const unsigned char*> first = files_.Bytes(0, at_[0], n);
    if (!first.ok()) return first.fault();
    const Outcome<const unsigned char*> second = files_.Bytes(1, at_[1], m);
    if (!second.ok()) return second.fault();
    const std::vector<Hunk> parts = RefineHunk(first.value(), static_cast<std::size_t>(n), at_[0], second.value(),
                                               static_cast<std::size_t>(m), at_[1]);
    return EmitParts(parts.data(), parts.size(), n, true);
  }
  if (n > 0 || m > 0) return Emit(Hunk{at_[0], n, at_[1], m}, StartContext(0), StartContext(1));
  return std::nullopt;
}

// Hands over the parts of one hunk from at_ that spans `span` bytes of
// FILE1, in order, and counts the equal bytes between them as matched.
// With `start_context`, the part that starts where the hunk does takes the
// lines kept of its start.
std::optional<Fault> Aligner::EmitParts(const Hunk* parts, std::size_t count, std::uint64_t span,
                                        bool start_context) {
  std::uint64_t in_hunks = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Hunk& hunk = parts[k];
    in_hunks += hunk.first_length;
    const bool at_start = start_context && hunk.first_offset == at_[0] && hunk.second_offset == at_[1];
    if (std::optional<Fault> fault =
            Emit(hunk, at_start ? StartContext(0) : nullptr, at_start ? StartContext(1) : nullptr)) {
      return fault;
    }
  }
  summary_.matched_bytes += span - in_hunks;
  return std::nullopt;
}

void Aligner::StartAt(const AlignerState& state) {
  for (int s = 0; s < 2; ++s) {
    at_[s] = state.at[s];
    w(s).Reach(at_[s] - std::min(at_[s], kKeepBehind), at_[s]);
  }
  outlast_budget_ = state.budget;
  budget_from_ = at_[0];
}

Outcome<AlignSummary> Aligner::Run() {
  for (;;) {
    for (int s = 0; s < 2; ++s) {
      // After a long hunk in the other file, this one goes on from far
      // behind its window's front (or from bytes that the far search only
      // hashed): Agree() reads them again from there.
      if (at_[s] < w(s).resident_begin()) w(s).ReadAgainFrom(at_[s]);
    }
    if (std::optional<Fault> fault = Agree()) return *fault;
    JoinerAgreesTo();
    GrowBudget();
    if (files_.AtBothEnds(at_[0], at_[1])) break;
    summary_.differ = true;
    if (watch_ != nullptr && !exact()) {
      stopped_by_watch_ = true;
      return summary_;
    }
    if (watch_ != nullptr && !tie_.active) {
      AlignerState state;
      state.at[0] = at_[0];
      state.at[1] = at_[1];
      state.budget = outlast_budget_;
      state.hunks = summary_.total_hunks();
      state.matched = summary_.matched_bytes;
      if (watch_->StopsAt(state)) {
        stopped_by_watch_ = true;
        return summary_;
      }
    }
    if (options_.stop_at_first_difference) {
      summary_.stopped = true;
      return summary_;
    }
    if (files_.pool() && !options_.want_context && !tie_.active) {
      const Outcome<bool> taken = TakeJudged();
      if (!taken.ok()) return taken.fault();
      if (stop_) return summary_;
      if (taken.value()) continue;
    }
    const Outcome<Resync> resync = Resume();
    if (!resync.ok()) return resync.fault();
    bool closed = false;
    if (tie_.active) {
      const Outcome<bool> one = ResolveTie(resync.value());
      if (!one.ok()) return one.fault();
      closed = one.value();
    }
    // Differences closed at one shift in a row, however they were.
    const bool same_shift = resync.value().j - resync.value().i == at_[1] - at_[0];
    at_shift_streak_ = same_shift ? at_shift_streak_ + 1 : 0;
    if (!closed) {
      // A place kept on a tie: its hunk waits for the next (ResolveTie()).
      holding_ = resync.value().kept_on_tie && !stop_;
      if (holding_) {
        tie_.active = true;
        tie_.stretch.start[0] = at_[0];
        tie_.stretch.start[1] = at_[1];
        tie_.stretch.end[0] = resync.value().i;
        tie_.stretch.end[1] = resync.value().j;
        if (std::optional<Fault> fault = KeepTieBytes(files_, tie_.stretch)) return *fault;
      }
      const std::optional<Fault> fault = CloseHunk(resync.value());
      holding_ = false;
      if (fault) return *fault;
    }
    if (stop_) return summary_;
    Pass(resync.value().i, resync.value().j, resync.value().agree);
  }
  if (tie_.active) PassTie();
  if (stop_) return summary_;
  for (int s = 0; s < 2; ++s) {
    if (std::optional<Fault> fault = w(s).Finish()) return *fault;
  }
  summary_.first_size = w(0).end();
  summary_.second_size = w(1).end();
  return summary_;
}

Outcome<AlignSummary> Align(ByteSource& first, ByteSource& second, const AlignOptions& options,
                            HunkSink& sink) {
  AlignOptions checked = options;
  checked.window = std::min(std::max(checked.window, kSmallestWindow), kLargestWindow);
  checked.read_size = std::max<std::size_t>(checked.read_size, 1);
  if (checked.stop_at_first_difference) {
    // Only whether the files differ: nothing to join.
    Aligner aligner(first, second, checked, sink, nullptr);
    return aligner.Run();
  }
  // The hunks go through the joiner, which counts them against max_hunks.
  NeighbourJoiner joiner(checked.max_hunks, sink);
  checked.max_hunks = 0;
  if (AlignsAhead(first, second, checked)) {
    const Outcome<AlignSummary> aligned = AlignAhead(first, second, checked, joiner);
    if (!aligned.ok()) return aligned;
    return joiner.Finish(aligned.value());
  }
  Aligner aligner(first, second, checked, joiner, &joiner);
  const Outcome<AlignSummary> aligned = aligner.Run();
  if (!aligned.ok()) return aligned;
  return joiner.Finish(aligned.value());
}

}  // namespace dumpdiff
