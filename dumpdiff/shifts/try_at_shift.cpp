#include "shifts/try_at_shift.h"

#include <algorithm>
#include <cstring>

#include "compare/first_difference.h"
#include "shifts/shape.h"
#include "shifts/speed.h"

namespace dumpdiff {
namespace {

// Whether `first` and `second` agree for kMinimumAgreement bytes from a
// start x in [lowest, highest] of FILE1 and x + shift of FILE2 (offsets
// from `first` and `second`). Each agreement that long holds the 8-byte
// word at one of the samples taken kMinimumAgreement - 7 bytes apart; a
// sample that matches is extended both ways.
bool AgreesOnDiagonal(const unsigned char* first, const unsigned char* second, std::int64_t shift,
                      std::int64_t lowest, std::int64_t highest) {
  constexpr std::int64_t kWord = 8, kStride = kMinimumAgreement - kWord + 1;
  for (std::int64_t y = lowest + kStride - 1; y <= highest + kStride - 1; y += kStride) {
    std::uint64_t x1, x2;
    std::memcpy(&x1, first + y, sizeof x1);
    std::memcpy(&x2, second + y + shift, sizeof x2);
    if (x1 != x2) continue;
    const std::int64_t back = static_cast<std::int64_t>(
        CommonBefore(first + y, second + y + shift, static_cast<std::size_t>(y - lowest)));
    const std::int64_t start = y - back;
    if (start > highest) continue;
    const std::size_t rest = static_cast<std::size_t>(start + kMinimumAgreement - y - kWord);
    const std::int64_t end =
        y + kWord + static_cast<std::int64_t>(FirstDifference(first + y + kWord, second + y + shift + kWord, rest));
    if (end - start >= static_cast<std::int64_t>(kMinimumAgreement)) return true;
  }
  return false;
}

// The shortest prefix of hay[0..length) that holds needle[0..needle_length),
// or length + 1 when none does.
std::uint64_t FirstHeld(const unsigned char* hay, std::uint64_t length, const unsigned char* needle,
                        std::size_t needle_length) {
  if (!HoldsBytes(hay, static_cast<std::size_t>(length), needle, needle_length)) return length + 1;
  for (std::uint64_t q = 0; q + needle_length <= length; ++q) {
    if (hay[q] == needle[0] && std::memcmp(hay + q, needle, needle_length) == 0) return q + needle_length;
  }
  return length + 1;
}

// Where a place that outlasts a short agreement of `agree` bytes p bytes on
// in both files would show itself (OutlastHayOf(), offsets from the
// difference), for a search with `budget` (its limit: SearchLimit() and
// OutlastLimit()). The same in both files on this diagonal.
OutlastHay HayAfter(std::uint64_t p, std::uint64_t agree, std::uint64_t budget) {
  const std::uint64_t base[2] = {0, 0};
  const Resync place = MakeResync(p, p, agree, false, base);
  return OutlastHayOf(place, 0, std::max(SearchLimit(place, base), OutlastLimit(place, budget)), base);
}

}  // namespace

AtShift JudgeAtShift(const unsigned char* first, const unsigned char* second, std::uint64_t avail,
                     const EndsSeen& ends, std::uint64_t outlast_budget) {
  AtShift judged;
  // The first agreement at the shift, p bytes on, with room for the looks
  // below at other shifts (up to p either way).
  const std::uint64_t reach = std::min<std::uint64_t>(kShiftReach, avail / 2);
  std::uint64_t p = 1;
  for (;;) {
    if (p > reach || 2 * p + 2 * kMinimumAgreement > avail) return judged;
    const std::size_t same = FirstDifference(first + p, second + p, kMinimumAgreement);
    if (same == kMinimumAgreement) break;
    p += same + 1;
  }

  // A solid place of TryNearby() agrees over the kMinimumAgreement bytes
  // kTryReach on (on one of the diagonals it may lie on), or runs to the end
  // of both files (on the one diagonal on which they end together).
  const std::int64_t nearby = static_cast<std::int64_t>(kTryReach);
  if (2 * kTryReach + kMinimumAgreement > avail) return judged;
  std::uint64_t head;
  std::memcpy(&head, first + nearby, sizeof head);
  for (std::int64_t k = -nearby; k <= nearby; ++k) {
    std::uint64_t word;
    std::memcpy(&word, second + nearby + k, sizeof word);
    if (k != 0 && word == head && std::memcmp(first + nearby, second + nearby + k, kMinimumAgreement) == 0) {
      return judged;
    }
  }
  if (ends.both_ended && ends.ends_on != 0 && ends.ends_on >= -nearby && ends.ends_on <= nearby) return judged;

  // No other diagonal as cheap: starts x of FILE1 and x + k of FILE2, both
  // in [0, p].
  const std::int64_t cost = static_cast<std::int64_t>(p);
  for (std::int64_t k = -cost; k <= cost; ++k) {
    if (k == 0) continue;
    const std::int64_t lowest = std::max<std::int64_t>(0, -k), highest = cost - std::max<std::int64_t>(0, k);
    if (AgreesOnDiagonal(first, second, k, lowest, highest)) return judged;
  }

  const std::uint64_t rest = avail - p;
  const std::uint64_t agree = FirstDifference(first + p, second + p, std::min<std::uint64_t>(rest, kSolidAgreement));
  judged.p = p;
  judged.agree = agree;
  judged.solid = agree >= kSolidAgreement || (agree == rest && ends.both_ended && ends.ends_on == 0);
  if (judged.solid) {
    judged.found = true;
    return judged;
  }

  // Where its agreement ends must be in memory, with every place where the
  // search would find one that outlasts it.
  if (agree == rest) return judged;
  judged.found = true;
  const OutlastHay hay = HayAfter(p, agree, outlast_budget);
  const std::uint64_t looked = std::min(hay.end, avail) - hay.from;
  judged.outlast_seen = looked + 1;
  for (int s = 0; s < 2; ++s) {
    const unsigned char* needle = (s == 0 ? first : second) + hay.needle;
    const unsigned char* in = (s == 0 ? second : first) + hay.from;
    judged.outlast_seen = std::min(judged.outlast_seen, FirstHeld(in, looked, needle, kMinimumAgreement + 1));
  }
  return judged;
}

bool TakesAtShift(const AtShift& judged, std::uint64_t outlast_budget) {
  if (!judged.found) return false;
  if (judged.solid) return true;
  const OutlastHay hay = HayAfter(judged.p, judged.agree, outlast_budget);
  return hay.end - hay.from < judged.outlast_seen;
}

std::optional<Resync> TryAtShift(FilePair& files, const std::uint64_t at[2], std::uint64_t outlast_budget) {
  ByteWindow& w0 = files.window(0);
  ByteWindow& w1 = files.window(1);
  if (at[0] < w0.resident_begin() || at[1] < w1.resident_begin()) return std::nullopt;
  const std::uint64_t avail = std::min(w0.end() - at[0], w1.end() - at[1]);
  EndsSeen ends;
  ends.both_ended = files.BothRead();
  ends.ends_on = static_cast<std::int64_t>(w1.end() - at[1]) - static_cast<std::int64_t>(w0.end() - at[0]);
  const AtShift judged = JudgeAtShift(w0.at(at[0]), w1.at(at[1]), avail, ends, outlast_budget);
  if (!TakesAtShift(judged, outlast_budget)) return std::nullopt;
  return MakeResync(at[0] + judged.p, at[1] + judged.p, judged.agree, judged.solid, at);
}

}  // namespace dumpdiff
