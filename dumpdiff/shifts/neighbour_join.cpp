#include "shifts/neighbour_join.h"

#include <algorithm>

#include "shifts/shape.h"

namespace dumpdiff {
namespace {

std::uint64_t Cost(const Hunk& h) { return std::max(h.first_length, h.second_length); }

// The larger side less the smaller one.
std::uint64_t Imbalance(const Hunk& h) {
  return h.first_length > h.second_length ? h.first_length - h.second_length : h.second_length - h.first_length;
}

}  // namespace

Hunk Joined(const Hunk& a, const Hunk& b) {
  Hunk joined = a;
  joined.first_length = b.first_offset + b.first_length - a.first_offset;
  joined.second_length = b.second_offset + b.second_length - a.second_offset;
  return joined;
}

std::uint64_t JoinedCost(const Hunk& a, const Hunk& b) { return Cost(Joined(a, b)); }

bool JoinIsCheaper(const Hunk& a, const Hunk& b) { return JoinedCost(a, b) < Cost(a) + Cost(b); }

NeighbourJoiner::NeighbourJoiner(std::uint64_t max_hunks, HunkSink& next) : max_hunks_(max_hunks), next_(next) {}

void NeighbourJoiner::OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) {
  if (stopped_) return;
  if (held_.empty() && Imbalance(hunk) <= 1) {
    // Nothing before it to take in, and it joins nothing after it (below):
    // on at once, as most hunks of dense differences go.
    PassOne(hunk, first, second);
    return;
  }
  Held held;
  held.hunk = hunk;
  const HunkContext* given[2] = {first, second};
  for (int s = 0; s < 2; ++s) {
    held.has_context[s] = given[s] != nullptr;
    if (given[s] != nullptr) held.context[s] = *given[s];
  }
  // The new hunk takes in every hunk before it that is cheaper joined, the
  // last first: a join can make the one before it joinable. A joined hunk
  // keeps the lines of its first part.
  while (!held_.empty() && JoinIsCheaper(held_.back().hunk, held.hunk)) {
    const Hunk joined = Joined(held_.back().hunk, held.hunk);
    held = held_.back();
    held.hunk = joined;
    held_.pop_back();
  }
  held_.push_back(held);
  // The hunk before the new one no longer changes where the sides of no
  // later hunk could outweigh the equal bytes after it; then neither do
  // those before it. A hunk of two equal sides never joins at all.
  std::size_t settled = 0;
  // Hunks never touch: with one byte between, a hunk whose sides differ by
  // one does not join the next either.
  if (Imbalance(held_.back().hunk) <= 1) {
    settled = held_.size();
  } else if (held_.size() >= 2) {
    const Hunk& before = held_[held_.size() - 2].hunk;
    const Hunk& last = held_.back().hunk;  // the new hunk with those it took in
    if (Imbalance(before) <= last.first_offset - (before.first_offset + before.first_length)) {
      settled = held_.size() - 1;
    }
  }
  if (settled == 0 && held_.size() > kMostHeldHunks) settled = 1;
  Pass(settled);
}

void NeighbourJoiner::AgreesTo(std::uint64_t offset) {
  if (held_.empty()) return;
  const Hunk& last = held_.back().hunk;
  const std::uint64_t end = last.first_offset + last.first_length;
  if (offset >= end && offset - end >= Imbalance(last)) Pass(held_.size());
}

void NeighbourJoiner::Pass(std::size_t count) {
  for (; count > 0 && !stopped_; --count) {
    const Held& held = held_.front();
    PassOne(held.hunk, held.has_context[0] ? &held.context[0] : nullptr,
            held.has_context[1] ? &held.context[1] : nullptr);
    held_.pop_front();
  }
}

void NeighbourJoiner::PassOne(const Hunk& hunk, const HunkContext* first, const HunkContext* second) {
  if (!next_.WantsMore()) {
    stopped_ = true;
    return;
  }
  counted_.Count(hunk);
  passed_end_ = hunk.first_offset + hunk.first_length;
  next_.OnHunk(hunk, first, second);
  // As the aligner stops at its own limit: once that many went on.
  if (max_hunks_ != 0 && counted_.total_hunks() >= max_hunks_) stopped_ = true;
}

AlignSummary NeighbourJoiner::Finish(const AlignSummary& aligned) {
  Pass(held_.size());
  return SummaryOfHandedOn(aligned, counted_, stopped_ || aligned.stopped, passed_end_);
}

}  // namespace dumpdiff
