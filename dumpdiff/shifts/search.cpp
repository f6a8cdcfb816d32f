#include "shifts/search.h"

#include <algorithm>
#include <cstring>

#include "compare/first_difference.h"
#include "shifts/speed.h"
#include "shifts/tie.h"

namespace dumpdiff {
namespace {

// Where every position stops being fingerprinted: the grams that start
// within the near reach are complete.
constexpr std::uint64_t kNearEnd = kNearReach + kMinimumAgreement;

// The offsets of each file that a table takes for `room`: half the power
// of two at or above it.
std::size_t Share(std::uint64_t room) {
  std::size_t power = 16;
  while (power < room) power *= 2;
  return power / 2;
}

// The longer file's length if both are known, else `reach`; at most `reach`.
std::uint64_t Reach(ByteSource& first, ByteSource& second, std::uint64_t reach) {
  const std::optional<std::uint64_t> sizes[2] = {first.known_size(), second.known_size()};
  if (sizes[0] && sizes[1]) reach = std::min<std::uint64_t>(reach, std::max(*sizes[0], *sizes[1]));
  return reach;
}

}  // namespace

// The tables' sizes for the positions of the near reach and the anchors of
// a window's bytes (one in kAnchorSpacing bytes): kNearTableRoom and
// kFarTableRoom of shape.h.
SearchTables::SearchTables(ByteSource& first, ByteSource& second, std::size_t window, bool lean)
    : near(Share(kNearTableRoom * Reach(first, second, kNearReach))),
      far(Share(kFarTableRoom * Reach(first, second, window) / kAnchorSpacing + kLeastFarTable), lean) {}

Search::Search(FilePair& files, SearchTables& tables, const ProgressReport& progress, const std::uint64_t at[2],
               std::uint64_t outlast_budget)
    : files_(files),
      tables_(tables),
      progress_(progress),
      base_{at[0], at[1]},
      outlast_budget_(outlast_budget),
      far_round_(kFirstFarRound) {
  tables_.near.Clear();
  tables_.far.Clear();
}

Outcome<Resync> Search::Run() {
  ByteWindow* const w[2] = {&files_.window(0), &files_.window(1)};
  const std::uint64_t window = files_.options().window;
  for (std::uint64_t d = 0;;) {
    if (Done(d)) break;
    if (files_.AtBothEnds(base_[0] + d, base_[1] + d)) {
      // Both files passed: the last place is their common tail, however
      // short (at least the two ends).
      const std::uint64_t end_i = w[0]->end(), end_j = w[1]->end();
      const std::uint64_t passed = std::max(end_i - base_[0], end_j - base_[1]);
      const std::uint64_t lowest_i = WindowFloor(0, passed), lowest_j = WindowFloor(1, passed);
      const Outcome<std::uint64_t> tail =
          files_.AgreeBefore(end_i, end_j, std::min(end_i - lowest_i, end_j - lowest_j));
      if (!tail.ok()) return tail.fault();
      if (std::optional<Fault> fault =
              Offer(MakeResync(end_i - tail.value(), end_j - tail.value(), tail.value(), true, base_))) {
        return *fault;
      }
      break;
    }
    const bool near = d < kNearEnd;
    const std::uint64_t batch = near ? kNearEnd - d : kFarPiece * std::min(kFarPieces, files_.threads());
    std::uint64_t keep[2], want[2];
    for (int s = 0; s < 2; ++s) {
      const std::uint64_t here = base_[s] + d;
      keep[s] = here > base_[s] + window ? here - window : base_[s];
      keep[s] -= std::min(keep[s], kKeepBehind);
      want[s] = here + batch + kSolidAgreement;
    }
    Outcome<std::uint64_t> reached = d;
    if (near) {
      // NearSteps() reads each gram's first byte again.
      if (std::optional<Fault> fault = files_.FillInPieces(keep, want, keep)) return *fault;
      reached = NearSteps(d, d + batch);
    } else {
      const Outcome<bool> settled = Settles(d);
      if (!settled.ok()) return settled.fault();
      if (settled.value()) break;
      reached = FarBatch(d, d + batch, keep);
    }
    if (!reached.ok()) return reached.fault();
    d = reached.value();
    progress_(base_[0] + d);
  }
  return *best_;
}

std::optional<Fault> Search::Offer(const Resync& candidate) {
  Resync c = candidate;
  if (best_) {
    if (std::optional<Fault> fault = MeasureTie(files_, c, *best_)) return fault;
  }
  if (!best_ || Better(c, *best_)) {
    if (best_) NoteTie(c, *best_);
    best_ = c;
    exact_limit_ = SearchLimit(c, base_);
    limit_ = std::max(exact_limit_, OutlastLimit(c, outlast_budget_));
    settle_tried_ = false;
  } else {
    NoteTie(*best_, c);
  }
  return std::nullopt;
}

Outcome<bool> Search::Settles(std::uint64_t d) {
  if (!best_ || best_->solid || settle_tried_) return false;
  Resync as_solid = *best_;
  as_solid.solid = true;
  if (d <= SearchLimit(as_solid, base_)) return false;
  // Where the files end, the search's last place is their common tail,
  // however short: not weighed here.
  if (files_.window(0).ended() || files_.window(1).ended()) return false;
  // Only a place that outlasts the best could still win (OutlastHayOf()).
  OutlastHay hays[2];
  for (int s = 0; s < 2; ++s) {
    const int other = 1 - s;
    hays[s] = OutlastHayOf(*best_, s, limit_, base_);
    // Not read yet: looked at again a stretch on.
    if (hays[s].from < files_.window(other).begin() || hays[s].end > files_.window(other).end() ||
        hays[s].needle + kMinimumAgreement + 1 > files_.window(s).end()) {
      return false;
    }
  }
  settle_tried_ = true;
  for (int s = 0; s < 2; ++s) {
    unsigned char needle[kMinimumAgreement + 1];
    const Outcome<const unsigned char*> bytes = files_.Bytes(s, hays[s].needle, sizeof needle);
    if (!bytes.ok()) return bytes.fault();
    std::memcpy(needle, bytes.value(), sizeof needle);
    const std::uint64_t length = hays[s].end - hays[s].from;
    const Outcome<const unsigned char*> hay = files_.Bytes(1 - s, hays[s].from, length);
    if (!hay.ok()) return hay.fault();
    if (HoldsBytes(hay.value(), static_cast<std::size_t>(length), needle, sizeof needle)) return false;
  }
  settled_ = true;
  return true;
}

void Search::Refresh() {
  constexpr std::uint64_t kNever = ~std::uint64_t{0};
  stop_after_ = best_ ? limit_ : kNever;
  every_until_ = best_ ? exact_limit_ : kNever;
  both_ends_ = files_.FirstStepAtBothEnds(base_);
}

// FILE1's offset i and FILE2's j start the same fingerprinted bytes, and
// Worth() let them through: if they really agree, extend the agreement back
// to its start and offer it. (Out of line: the steps that call it are hot.)
__attribute__((noinline)) std::optional<Fault> Search::Measure(std::uint64_t i, std::uint64_t j,
                                                              std::uint64_t step) {
  ByteWindow& first = files_.window(0);
  ByteWindow& second = files_.window(1);
  const std::uint64_t lowest_i = WindowFloor(0, step), lowest_j = WindowFloor(1, step);
  const std::uint64_t diagonal = j - i;
  MeasuredAgreement& seen = seen_[FibonacciSlot(diagonal, 64 - kSeenBits)];
  {
    const Outcome<const unsigned char*> bytes0 = files_.Bytes(0, i, kMinimumAgreement);
    if (!bytes0.ok()) return bytes0.fault();
    const Outcome<const unsigned char*> bytes1 = files_.Bytes(1, j, kMinimumAgreement);
    if (!bytes1.ok()) return bytes1.fault();
    if (std::memcmp(bytes0.value(), bytes1.value(), kMinimumAgreement) != 0) return std::nullopt;
  }
  ++candidates_;
  const Outcome<std::uint64_t> back =
      files_.AgreeBefore(i, j, std::min<std::uint64_t>({i - lowest_i, j - lowest_j, kSolidAgreement}));
  if (!back.ok()) return back.fault();
  i -= back.value();
  j -= back.value();
  const std::uint64_t avail = std::min(first.end() - i, second.end() - j);
  const Outcome<std::uint64_t> agree = files_.AgreeFrom(i, j, std::min<std::uint64_t>(avail, kSolidAgreement));
  if (!agree.ok()) return agree.fault();
  seen = MeasuredAgreement{true, diagonal, i, i + agree.value()};
  const bool to_both_ends = agree.value() == avail && files_.AtBothEnds(i + agree.value(), j + agree.value());
  std::optional<Fault> fault = Offer(MakeResync(i, j, agree.value(), to_both_ends, base_));
  Refresh();
  return fault;
}

// Passes byte d of side s's stretch, whose gram (the one that ends there)
// has fingerprint `key`, an anchor if `anchor`: looks it up in the other
// file's notes. (For the first steps and a file's last bytes, where no gram
// of both files ends: BothSteps() does the same for the rest, and compares
// the files at the shift too.)
__attribute__((always_inline)) inline std::optional<Fault> Search::Step(int s, std::uint64_t d, std::uint64_t key,
                                                                       bool anchor, bool every) {
  Side& side = side_[s];
  const std::uint64_t offset = base_[s] + d;
  if (d + 1 < kMinimumAgreement) return std::nullopt;
  // The near table holds steps: a gram's start less its file's base.
  const std::uint64_t start_step = d + 1 - kMinimumAgreement;
  const std::uint64_t start = base_[s] + start_step;
  std::uint32_t other_step;
  if (every && tables_.near.NoteAndFind(s, key, start_step, start_step < kNearReach, other_step)) {
    const std::uint64_t other = base_[1 - s] + other_step;
    if (std::optional<Fault> fault = s == 0 ? Consider(start, other, d) : Consider(other, start, d)) return fault;
  }
  if (d + 1 >= kGearSpan && anchor && (!side.any_anchor || offset >= side.last_anchor + kAnchorGap)) {
    return Anchor(s, offset, key);
  }
  return std::nullopt;
}

// Step() of both files at step d, where each holds its byte and a whole
// gram ends there: the same work in the same order, kept lean.
__attribute__((always_inline)) inline std::optional<Fault> Search::BothSteps(std::uint64_t d, const std::uint64_t key[2],
                                                                            const std::uint32_t index[2],
                                                                            const bool anchor[2]) {
  // Past a short agreement's limit only the anchors (OutlastLimit()).
  const bool every = d <= every_until_;
  const std::uint64_t start_step = d + 1 - kMinimumAgreement;
  const bool note = start_step < kNearReach;
  bool at_shift_seen = false;
  std::uint32_t other_step;
  if (every && tables_.near.NoteAndFindAt(0, index[0], key[0], start_step, note, other_step)) {
    if (std::optional<Fault> fault = Consider(base_[0] + start_step, base_[1] + other_step, d)) return fault;
  }
  if (anchor[0]) {
    if (std::optional<Fault> fault = AnchorStep(0, d, key[0])) return fault;
  }
  if (every && tables_.near.NoteAndFindAt(1, index[1], key[1], start_step, note, other_step)) {
    if (std::optional<Fault> fault = Consider(base_[0] + other_step, base_[1] + start_step, d)) return fault;
    at_shift_seen = other_step == start_step;
  }
  if (anchor[1]) {
    at_shift_seen = false;
    if (std::optional<Fault> fault = AnchorStep(1, d, key[1])) return fault;
  }
  // The files compared at the shift where they stopped agreeing: the near
  // table holds only the first place of each gram, which in repeated bytes
  // lies elsewhere. (Unless FILE2's look just considered the same two
  // places, with nothing considered since: a second look would find them
  // measured, or turned away as before. Measured, they are inside the
  // stretch noted as seen: within the near reach it reaches back less than
  // kSolidAgreement - kMinimumAgreement bytes, so it covers them.)
  static_assert(kNearReach + kMinimumAgreement <= kSolidAgreement, "a near find's stretch covers it");
  if (key[0] == key[1] && !at_shift_seen) {
    return Consider(base_[0] + start_step, base_[1] + start_step, d);
  }
  return std::nullopt;
}

// The anchor test of Step(), out of line: anchors are rare.
__attribute__((noinline)) std::optional<Fault> Search::AnchorStep(int s, std::uint64_t d, std::uint64_t key) {
  const Side& side = side_[s];
  const std::uint64_t offset = base_[s] + d;
  if (d + 1 >= kGearSpan && (!side.any_anchor || offset >= side.last_anchor + kAnchorGap)) {
    return Anchor(s, offset, key);
  }
  return std::nullopt;
}

// Fingerprints the steps from step d of both files that each holds
// (`held`), into `out`: both files' hashes side by side (each step of
// one hash waits for the last), in registers; the steps past a file's end
// are not made.
__attribute__((always_inline)) inline void Search::Fingerprint(std::uint64_t d, const std::uint64_t held[2],
                                                               NearStretch& out) {
  ByteWindow* const w[2] = {&files_.window(0), &files_.window(1)};
  const NearTable& near = tables_.near;
  std::uint64_t gear[2] = {side_[0].gear, side_[1].gear};
  Gram gram[2] = {side_[0].gram, side_[1].gram};
  const unsigned char* bytes[2] = {held[0] > 0 ? w[0]->at(base_[0] + d) : nullptr,
                                   held[1] > 0 ? w[1]->at(base_[1] + d) : nullptr};
  const std::uint64_t both = std::min(held[0], held[1]);
  std::uint64_t k = 0;
  for (; k < both && d + k < kMinimumAgreement; ++k) {
    for (int s = 0; s < 2; ++s) {
      gear[s] = NextGear(gear[s], bytes[s][k]);
      gram[s].Add(bytes[s][k]);
      out.keys[k][s] = gram[s].value();
      out.anchors[k][s] = IsAnchor(gear[s]);
      out.indices[k][s] = static_cast<std::uint32_t>(near.Index(out.keys[k][s]));
    }
  }
  for (; k < both; ++k) {
    const unsigned char byte0 = bytes[0][k], byte1 = bytes[1][k];
    gear[0] = NextGear(gear[0], byte0);
    gear[1] = NextGear(gear[1], byte1);
    // (The byte leaving may lie before this stretch.)
    gram[0].Roll(byte0, *(bytes[0] + k - kMinimumAgreement));
    gram[1].Roll(byte1, *(bytes[1] + k - kMinimumAgreement));
    out.keys[k][0] = gram[0].value();
    out.keys[k][1] = gram[1].value();
    out.anchors[k][0] = IsAnchor(gear[0]);
    out.anchors[k][1] = IsAnchor(gear[1]);
    out.indices[k][0] = static_cast<std::uint32_t>(near.Index(out.keys[k][0]));
    out.indices[k][1] = static_cast<std::uint32_t>(near.Index(out.keys[k][1]));
  }
  for (int s = 0; s < 2; ++s) {
    for (std::uint64_t j = k; j < held[s]; ++j) {
      gear[s] = NextGear(gear[s], bytes[s][j]);
      if (d + j >= kMinimumAgreement) {
        gram[s].Roll(bytes[s][j], *(bytes[s] + j - kMinimumAgreement));
      } else {
        gram[s].Add(bytes[s][j]);
      }
      out.keys[j][s] = gram[s].value();
      out.anchors[j][s] = IsAnchor(gear[s]);
      out.indices[j][s] = static_cast<std::uint32_t>(near.Index(out.keys[j][s]));
    }
    side_[s].gear = gear[s];
    side_[s].gram = gram[s];
  }
}

// Passes steps [d, d + count) of a stretch that Fingerprint() made, while
// the search goes on; d moves to the step reached. True when the search
// ended in the stretch (Done(), or both files passed).
__attribute__((always_inline)) inline Outcome<bool> Search::PassStretch(std::uint64_t& d, std::uint64_t count,
                                                                        const std::uint64_t held[2],
                                                                        const NearStretch& stretch) {
  NearTable& near = tables_.near;
  const std::uint64_t both = std::min(held[0], held[1]);
  for (std::uint64_t k = 0; k < count; ++k, ++d) {
    // Done(d), or both files passed.
    if (d > stop_after_ || d >= both_ends_) return true;
    if (k + kNearAhead < both) {
      near.PrefetchAt(stretch.indices[k + kNearAhead][0]);
      near.PrefetchAt(stretch.indices[k + kNearAhead][1]);
    } else if (k + kNearAhead < count) {
      for (int s = 0; s < 2; ++s) {
        if (k + kNearAhead < held[s]) near.PrefetchAt(stretch.indices[k + kNearAhead][s]);
      }
    }
    if (k < both && d + 1 >= kMinimumAgreement) {
      if (std::optional<Fault> fault = BothSteps(d, stretch.keys[k], stretch.indices[k], stretch.anchors[k])) {
        return *fault;
      }
      continue;
    }
    // A step that one file lacks, or before a whole gram: no gram of both
    // files ends here, so the files are not compared at the shift.
    // Past a short agreement's limit only the anchors (OutlastLimit()).
    const bool every = d <= every_until_;
    for (int s = 0; s < 2; ++s) {
      if (k < held[s]) {
        if (std::optional<Fault> fault = Step(s, d, stretch.keys[k][s], stretch.anchors[k][s], every)) return *fault;
      }
    }
  }
  return false;
}

// Passes steps [d, end) of the near reach, both files a step at a time,
// while the search goes on. The fingerprints are made a stretch ahead of
// their table work, so that the slots they go to are asked for before they
// are needed: on random bytes nearly every insert and look-up goes to a
// slot that no other step touched.
Outcome<std::uint64_t> Search::NearSteps(std::uint64_t d, std::uint64_t end) {
  ByteWindow* const w[2] = {&files_.window(0), &files_.window(1)};
  NearStretch stretch;
  while (d < end) {
    const Outcome<bool> settled = Settles(d);
    if (!settled.ok()) return settled.fault();
    if (settled.value()) return d;
    const std::uint64_t count = std::min(end, d + kNearStretch) - d;
    const std::uint64_t held[2] = {std::min(count, w[0]->end() - std::min(w[0]->end(), base_[0] + d)),
                                   std::min(count, w[1]->end() - std::min(w[1]->end(), base_[1] + d))};
    Fingerprint(d, held, stretch);
    Refresh();
    const Outcome<bool> ended = PassStretch(d, count, held, stretch);
    if (!ended.ok()) return ended.fault();
    if (ended.value()) return d;
  }
  return d;
}

// An anchor of side s ends at `offset`: noted, and looked up in the other
// file's anchors.
std::optional<Fault> Search::Anchor(int s, std::uint64_t offset, std::uint64_t key) {
  Side& side = side_[s];
  side.any_anchor = true;
  side.last_anchor = offset;
  const std::uint64_t start = offset + 1 - kMinimumAgreement;
  // Bounded memory: the oldest anchors go all at once.
  if (tables_.far.full()) tables_.far.Clear();
  std::uint32_t low;
  if (tables_.far.NoteAndFind(s, key, start, true, low)) {
    const std::uint64_t other = Widen(1 - s, low);
    const std::uint64_t step = offset - base_[s];
    return s == 0 ? Consider(start, other, step) : Consider(other, start, step);
  }
  return std::nullopt;
}

}  // namespace dumpdiff
