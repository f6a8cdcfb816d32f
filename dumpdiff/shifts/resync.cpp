#include "shifts/resync.h"

#include <algorithm>

#include "shifts/shape.h"

namespace dumpdiff {

Resync MakeResync(std::uint64_t i, std::uint64_t j, std::uint64_t agree, bool to_both_ends,
                  const std::uint64_t base[2]) {
  Resync resync;
  resync.i = i;
  resync.j = j;
  resync.agree = agree;
  resync.solid = agree >= kSolidAgreement || to_both_ends;
  resync.cost = std::max(i - base[0], j - base[1]);
  resync.keeps_shift = i - base[0] == j - base[1];
  return resync;
}

bool Better(const Resync& c, const Resync& b) {
  const auto different_diagonal = [](const Resync& x, const Resync& y) {
    return x.j - x.i != y.j - y.i;
  };
  // x competes with a short agreement y (it starts well before y's end,
  // not merely where a chance equal byte or two before the next hunk lets
  // it reach back) and agrees on beyond y's end in both files: y would
  // only lead into another hunk.
  const auto outlasts = [&](const Resync& x, const Resync& y) {
    if (y.solid || !different_diagonal(x, y)) return false;
    const bool competes = x.i + kMinimumAgreement <= y.i + y.agree ||
                          x.j + kMinimumAgreement <= y.j + y.agree;
    return competes && x.i + x.agree > y.i + y.agree && x.j + x.agree > y.j + y.agree;
  };
  if (outlasts(c, b)) return true;
  if (outlasts(b, c)) return false;
  if (c.cost != b.cost) return c.cost < b.cost;
  if (c.reach != 0 && b.reach != 0) {
    if (c.reach != b.reach) return c.reach > b.reach;
    if (c.keeps_shift != b.keeps_shift) return c.keeps_shift;
  }
  return c.i + c.j < b.i + b.j;
}

std::uint64_t SearchLimit(const Resync& best, const std::uint64_t base[2]) {
  const std::uint64_t di = best.i - base[0], dj = best.j - base[1];
  // Every place within the near reach of either hunk start is seen at the
  // step of its cost; further on only anchors are, a little later.
  std::uint64_t reach;  // the step by which every place that could win is passed
  bool exact;
  if (best.solid) {
    reach = best.cost;
    exact = std::max(di, dj) < kNearReach;
  } else {
    reach = std::max(di, dj) + best.agree;
    exact = reach < kNearReach;
  }
  return reach + kMinimumAgreement + (exact ? 0 : kFarSlack);
}

std::uint64_t OutlastLimit(const Resync& best, std::uint64_t budget) {
  return best.solid ? 0 : std::min(kOutlastFactor * best.cost, budget);
}

OutlastHay OutlastHayOf(const Resync& best, int s, std::uint64_t limit, const std::uint64_t base[2]) {
  const int other = 1 - s;
  const std::uint64_t end[2] = {best.i + best.agree, best.j + best.agree};
  // x starts at most kMinimumAgreement bytes before best's end in file s,
  // so it holds that file's bytes [end - kMinimumAgreement, end]; in the
  // other file they lie after best's own copy of them. The search sees x by
  // one of its grams, whose step (its end) is at most `limit`: x starts in
  // the other file at most limit - kMinimumAgreement + 1 bytes past the
  // base, and the needle at most end[s] - kMinimumAgreement - x's start in
  // file s (at least the base) further on. That is limit + 1 places on the
  // base diagonal.
  OutlastHay hay;
  hay.needle = end[s] - kMinimumAgreement;
  hay.from = end[other] + 1 - kMinimumAgreement;
  hay.end = base[other] + limit + (end[s] - base[s]) + 2 - kMinimumAgreement;
  return hay;
}

}  // namespace dumpdiff
