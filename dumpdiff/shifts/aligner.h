// The driver of the shift-following comparison (its map opens align.cpp),
// for Align() and for the comparisons taken up ahead of it (align_ahead.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shifts/align_options.h"
#include "shifts/dense_ahead.h"
#include "shifts/file_pair.h"
#include "shifts/neighbour_join.h"
#include "shifts/parallel_agree.h"
#include "shifts/resync.h"
#include "shifts/search.h"
#include "shifts/tie_check.h"
#include "source/byte_source.h"
#include "source/fault.h"

namespace dumpdiff {

// What the driver's next steps depend on at a difference where no hunk is
// held back: where the files stop agreeing, and the search's budget. Two
// drivers in the same state go on alike, whatever each did before; `hunks`
// and `matched` are what one has handed over and counted up to there.
struct AlignerState {
  std::uint64_t at[2] = {0, 0};
  std::uint64_t budget = 0;
  std::uint64_t hunks = 0;
  std::uint64_t matched = 0;

  // FILE2's offset less FILE1's.
  std::int64_t shift() const { return DenseAhead::Shift(at); }

  bool SameAs(const AlignerState& other) const {
    return at[0] == other.at[0] && at[1] == other.at[1] && budget == other.budget;
  }
  // States come in this order along one comparison: at[0] and at[1] never
  // go back, and one of them moves on.
  bool Before(const AlignerState& other) const {
    return at[0] < other.at[0] || (at[0] == other.at[0] && at[1] < other.at[1]);
  }
};

class DifferenceWatch {
 public:
  virtual ~DifferenceWatch() = default;
  // True: stop here.
  virtual bool StopsAt(const AlignerState& state) = 0;
};

class Aligner {
 public:
  Aligner(ByteSource& first, ByteSource& second, const AlignOptions& options, HunkSink& sink,
          NeighbourJoiner* joiner)
      : options_(options), sink_(sink), joiner_(joiner),
        progress_([&sink](std::uint64_t passed) { sink.OnProgress(passed); }), files_(first, second, options),
        tables_(first, second, options.window, options.lean), dense_(files_) {}

  // Takes the comparison up at `state` (files of known length): the bytes
  // before it are not read, and the summary counts from there.
  void StartAt(const AlignerState& state);
  // Told the state at each difference where no hunk is held back; when it
  // answers true, Run() ends there (the summary as far as that).
  void set_watch(DifferenceWatch* watch) { watch_ = watch; }

  Outcome<AlignSummary> Run();
  // Whether the last Run() ended at the watch's word.
  bool stopped_by_watch() const { return stopped_by_watch_; }
  // False once a lean comparison's search found its anchor table too
  // small: its hunks since the last state it told may differ, and it
  // tells no more (Run() ends at the next difference).
  bool exact() const { return !tables_.far.overflowed(); }

 private:
  ByteWindow& w(int s) { return files_.window(s); }
  // at_ moves on by `same` bytes of both files, which agree.
  void Advance(std::uint64_t same) {
    at_[0] += same;
    at_[1] += same;
    summary_.matched_bytes += same;
  }
  [[nodiscard]] std::optional<Fault> Agree();
  // The files agree up to at_: the joiner (the sink, when there is one)
  // learns that the next hunk starts there or later.
  void Agreed() {
    JoinerAgreesTo();
    sink_.OnProgress(at_[0]);
  }
  // (A hunk held on a tie comes to the joiner next: the files agree up to
  // its start.)
  void JoinerAgreesTo() {
    if (joiner_ != nullptr) joiner_->AgreesTo(tie_.active ? tie_.stretch.start[0] : at_[0]);
  }
  // The search's budget grows with the bytes passed since it last grew.
  void GrowBudget() {
    outlast_budget_ = std::min<std::uint64_t>(outlast_budget_ + (at_[0] - budget_from_) / kOutlastShare,
                                              options_.window);
    budget_from_ = at_[0];
  }
  Outcome<Resync> Resume();
  Outcome<bool> TakeJudged();
  [[nodiscard]] std::optional<Fault> HoldNearby();
  [[nodiscard]] std::optional<Fault> CloseHunk(const Resync& resync);
  [[nodiscard]] std::optional<Fault> EmitParts(const Hunk* parts, std::size_t count, std::uint64_t span,
                                               bool start_context);
  // After a hunk: at_ moves past the `agree` bytes from FILE1's i and
  // FILE2's j where the files agree again.
  void Pass(std::uint64_t i, std::uint64_t j, std::uint64_t agree) {
    at_[0] = i;
    at_[1] = j;
    Advance(agree);
  }
  [[nodiscard]] std::optional<Fault> Emit(const Hunk& hunk, const HunkContext* saved_first,
                                          const HunkContext* saved_second);
  void HandOver(const Hunk& hunk, const HunkContext* first, const HunkContext* second);
  Outcome<bool> ResolveTie(const Resync& next);
  void PassTie();
  Outcome<bool> Capture(int s, std::uint64_t offset, std::uint64_t length, HunkContext& context);
  Outcome<bool> CaptureStart(int s, std::uint64_t length) {
    Outcome<bool> held = Capture(s, at_[s], length, start_context_[s]);
    start_context_held_[s] = held.ok() && held.value();
    return held;
  }
  const HunkContext* StartContext(int s) const {
    return start_context_held_[s] ? &start_context_[s] : nullptr;
  }

  AlignOptions options_;
  HunkSink& sink_;
  NeighbourJoiner* joiner_;  // the sink itself, or null
  const ProgressReport progress_;  // the sink's OnProgress(), for the search
  FilePair files_;
  SearchTables tables_;
  ParallelAgreement reads_;
  std::uint64_t at_[2] = {0, 0};  // the offsets up to which the files agree
  // The steps a search may still look past a short agreement
  // (OutlastLimit()), and FILE1's offset up to which it has grown.
  std::uint64_t outlast_budget_ = 0;
  std::uint64_t budget_from_ = 0;
  AlignSummary summary_;
  bool stop_ = false;
  // The lines of the current hunk's start, taken before a search moves the
  // windows on.
  HunkContext start_context_[2];
  bool start_context_held_[2] = {false, false};
  // The differences judged ahead, and how many differences in a row were
  // closed at the shift of the last.
  DenseAhead dense_;
  std::uint64_t at_shift_streak_ = 0;
  // The hunk closed at a place kept on a tie (Resync::kept_on_tie), held
  // back, its parts with their lines, until the next hunk says whether the
  // files had gone on at the other shift (ResolveTie()); Emit() holds the
  // parts while `holding_`.
  struct HeldPart {
    Hunk hunk;
    HunkContext context[2];
    bool has_context[2] = {false, false};
  };
  struct HeldTie {
    bool active = false;
    TieStretch stretch;  // its start and end, and where the files agree after it
    std::vector<HeldPart> parts;
  };
  HeldTie tie_;
  bool holding_ = false;
  // The last Resume() closed the hunk with the rest of the file that goes
  // on (read to its end: a stream's bytes of it are kept only when short).
  bool resumed_at_tail_ = false;
  DifferenceWatch* watch_ = nullptr;
  bool stopped_by_watch_ = false;
};


}  // namespace dumpdiff
