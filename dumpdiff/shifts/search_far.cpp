// The search past the near reach, where only the far anchors count.
#include <algorithm>

#include "shifts/search.h"
#include "shifts/speed.h"
#include "source/page_buffer.h"

namespace dumpdiff {

// Passes steps [d, end) of both files by their anchors alone: the threads
// find the anchors of pieces of each file, then they are taken in the order
// of their steps, as Step() would. Returns the step reached.
// A find usually ends the search soon after it (a block of a few KiB
// inserted or replaced), so the steps are read and hashed in rounds that
// start at kFirstFarRound and double up to a batch (from batch to batch of
// one search), and none far past the step that ends the search is read or
// hashed at all. Each round is read with the batch's `keep` and
// kSolidAgreement bytes past it, and the anchors are taken in the same
// order whatever the rounds, so every agreement measured and every find is
// the same as with one round a batch.
Outcome<std::uint64_t> Search::FarBatch(std::uint64_t d, std::uint64_t end, const std::uint64_t keep[2]) {
  WorkerPool* const pool = files_.pool();
  // Of files, each thread reads the bytes it hashes itself (while they are
  // in its cache) and the windows only move on; and the next round is read
  // and hashed by the other threads while this one's anchors go through the
  // tables. Of a stream, the round is read into the window first.
  const bool reread = files_.window(0).rereadable() && files_.window(1).rereadable();
  FarRound rounds[2];
  // Plans the round from step `from`; of files, starts its hashing.
  const auto plan = [&](FarRound& round, std::uint64_t from) {
    round.d = from;
    round.end = std::min(end, from + far_round_);
    // Past the best find's limit only a better find, which moves it, needs
    // steps: the round stops there (the next one goes on if one does).
    if (best_) round.end = std::min(round.end, std::max(from + kSmallestFarPiece, limit_ + 1));
    round.threaded = pool != nullptr && round.end - round.d > kLargestCallerRound;
    far_round_ = std::min<std::uint64_t>(2 * far_round_, kFarPiece * kFarPieces);
    if (!reread) return;
    CutRound(round, true);
    round.work = HashPieces(round, true);
    if (round.threaded) {
      pool->StartEach(round.pieces.size(), round.work, pool->HelpersFor(2 * (round.end - round.d)));
    }
  };
  // However this returns, no thread is left hashing a round of `rounds`
  // (and a round started for nothing is left unhashed).
  struct Join {
    WorkerPool* pool;
    ~Join() {
      if (pool) pool->Cancel();
    }
  } join{pool};
  std::size_t now = 0;
  plan(rounds[now], d);
  for (;;) {
    FarRound& round = rounds[now];
    const std::uint64_t want[2] = {base_[0] + round.end + kSolidAgreement, base_[1] + round.end + kSolidAgreement};
    if (reread) {
      std::optional<Fault> fault =
          round.threaded ? pool->FinishEach() : RunEach(nullptr, round.pieces.size(), round.work);
      if (fault) return *fault;
      for (int s = 0; s < 2; ++s) files_.window(s).Reach(keep[s], want[s]);
    } else {
      // The gear hash of a round starts kGearSpan bytes before it.
      const std::uint64_t resident_from[2] = {base_[0] + round.d - kGearSpan, base_[1] + round.d - kGearSpan};
      if (std::optional<Fault> fault = files_.FillInPieces(keep, want, resident_from)) return *fault;
      CutRound(round, false);
      round.work = HashPieces(round, false);
      WorkerPool* const threads = round.threaded && round.pieces.size() > 1 ? pool : nullptr;
      if (std::optional<Fault> fault = RunEach(threads, round.pieces.size(), round.work)) return *fault;
    }
    const bool more = round.end < end;
    if (more && reread) plan(rounds[1 - now], round.end);
    const Outcome<std::optional<std::uint64_t>> stopped = TakeAnchors(round);
    if (!stopped.ok()) return stopped.fault();
    if (stopped.value() || !more) return stopped.value() ? *stopped.value() : end;
    if (!reread) plan(rounds[1 - now], round.end);
    now = 1 - now;
  }
}

// The pieces of the round, as far as each file reaches: of files
// (`reread`), their lengths; of a stream, its window once the round is read.
// As many pieces of each file as threads: two a thread, so that the round
// waits little for a thread that runs late.
void Search::CutRound(FarRound& round, bool reread) const {
  const std::uint64_t per_file = round.threaded ? files_.threads() : 1;
  const std::uint64_t piece_length =
      std::max<std::uint64_t>(kSmallestFarPiece, (round.end - round.d + per_file - 1) / per_file);
  round.pieces.clear();
  for (int s = 0; s < 2; ++s) {
    ByteWindow& w = files_.window(s);
    const std::uint64_t first = base_[s] + round.d;
    const std::uint64_t reach = reread ? *w.source().known_size() : w.end();
    const std::uint64_t last = std::min(base_[s] + round.end, reach);
    for (std::uint64_t at = first; at < last; at += piece_length) {
      round.pieces.push_back(FarPiece{s, at, std::min(at + piece_length, last), {}, {}});
    }
  }
}

// The work of hashing a round's pieces, piece by piece: from the files
// (`reread`) or from the windows.
WorkerPool::FallibleWork Search::HashPieces(FarRound& round, bool reread) {
  return [this, &round, reread](std::size_t k) -> std::optional<Fault> {
    FarPiece& piece = round.pieces[k];
    const std::size_t length = static_cast<std::size_t>(piece.to - piece.from);
    ByteWindow& w = files_.window(piece.side);
    // The gear hash depends on the last kGearSpan bytes only: start it that
    // far back (the step is past kGearSpan here).
    const unsigned char* bytes;
    const std::uint64_t warm_from = piece.from - (kGearSpan - 1);
    if (reread && !round.threaded && warm_from >= w.resident_begin() && piece.to <= w.end()) {
      // Hashed by the caller, from bytes still in memory (a first round
      // lies within what the near reach read).
      bytes = w.at(piece.from);
    } else if (reread) {
      // From the page that holds the first byte of the warm-up, into a
      // buffer that starts on a page.
      thread_local PageBuffer buffer;
      const Outcome<const unsigned char*> warm = ReadInto(buffer, w.source(), warm_from, piece.to);
      if (!warm.ok()) return warm.fault();
      bytes = warm.value() + (kGearSpan - 1);
    } else {
      bytes = w.at(piece.from);
    }
    FindFarAnchors(bytes, length, [&](std::size_t i) {
      piece.anchors.push_back(FarFound{piece.from + i, GramEndingAt(bytes + i)});
    });
    // The grams that end at the steps one before a multiple of kShiftSample
    // (each whole: the step is past kGearSpan here).
    const std::uint64_t step = piece.from - base_[piece.side];
    const std::uint64_t first = piece.from + (kShiftSample - 1 - step % kShiftSample) % kShiftSample;
    for (std::uint64_t at = first; at < piece.to; at += kShiftSample) {
      piece.samples.push_back(FarFound{at, GramEndingAt(bytes + (at - piece.from))});
    }
    return std::nullopt;
  };
}

Outcome<std::optional<std::uint64_t>> Search::TakeAnchors(const FarRound& round) {
  // Each file's anchors in order, kAnchorGap apart, as steps.
  std::vector<FarFound>* steps = tables_.steps;
  steps[0].clear();
  steps[1].clear();
  // And each file's samples, as steps; where the two agree, the files
  // agree at the shift.
  std::vector<FarFound>* samples = tables_.samples;
  samples[0].clear();
  samples[1].clear();
  for (const FarPiece& piece : round.pieces) {
    const int s = piece.side;
    Side& side = side_[s];
    for (const FarFound& found : piece.anchors) {
      if (side.any_anchor && found.offset < side.last_anchor + kAnchorGap) continue;
      side.any_anchor = true;
      side.last_anchor = found.offset;
      steps[s].push_back(FarFound{found.offset - base_[s], found.key});
    }
    for (const FarFound& found : piece.samples) samples[s].push_back(FarFound{found.offset - base_[s], found.key});
  }
  std::vector<std::uint64_t>& at_shift = tables_.at_shift;
  at_shift.clear();
  for (std::size_t a = 0, b = 0; a < samples[0].size() && b < samples[1].size();) {
    if (samples[0][a].offset < samples[1][b].offset) {
      ++a;
    } else if (samples[1][b].offset < samples[0][a].offset) {
      ++b;
    } else {
      if (samples[0][a].key == samples[1][b].key) at_shift.push_back(samples[0][a].offset);
      ++a, ++b;
    }
  }
  std::size_t next[2] = {0, 0}, next_shift = 0;
  for (;;) {
    const bool more0 = next[0] < steps[0].size(), more1 = next[1] < steps[1].size();
    // A sample at the shift is taken after the anchors of its step.
    if (next_shift < at_shift.size() && (!more0 || at_shift[next_shift] < steps[0][next[0]].offset) &&
        (!more1 || at_shift[next_shift] < steps[1][next[1]].offset)) {
      const std::uint64_t step = at_shift[next_shift++];
      if (Done(step)) return std::optional<std::uint64_t>(step);
      const std::uint64_t back = kMinimumAgreement - 1;
      if (std::optional<Fault> fault = Consider(base_[0] + step - back, base_[1] + step - back, step)) {
        return *fault;
      }
      continue;
    }
    if (!more0 && !more1) break;
    // The table's slots for the anchors a few ahead, asked for early (as
    // in NearSteps()).
    for (int s = 0; s < 2; ++s) {
      if (next[s] + kFarAhead < steps[s].size()) tables_.far.Prefetch(steps[s][next[s] + kFarAhead].key);
    }
    const int s = !more1 || (more0 && steps[0][next[0]].offset <= steps[1][next[1]].offset) ? 0 : 1;
    const FarFound& found = steps[s][next[s]++];
    if (Done(found.offset)) return std::optional<std::uint64_t>(found.offset);
    if (std::optional<Fault> fault = Anchor(s, base_[s] + found.offset, found.key)) return *fault;
  }
  // Every anchor up to the limit was taken: the next round would only find
  // where to stop.
  if (Done(round.end)) return std::optional<std::uint64_t>(round.end);
  return std::optional<std::uint64_t>();
}

}  // namespace dumpdiff
