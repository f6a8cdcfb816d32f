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

}  // namespace

std::optional<Resync> TryAtShift(FilePair& files, const std::uint64_t at[2], std::uint64_t outlast_budget) {
  ByteWindow& w0 = files.window(0);
  ByteWindow& w1 = files.window(1);
  if (at[0] < w0.resident_begin() || at[1] < w1.resident_begin()) return std::nullopt;
  const std::uint64_t avail = std::min(w0.end() - at[0], w1.end() - at[1]);
  const unsigned char* const first = w0.at(at[0]);
  const unsigned char* const second = w1.at(at[1]);

  // The first agreement at the shift, p bytes on, with room for the looks
  // below at other shifts (up to p either way).
  const std::uint64_t reach = std::min<std::uint64_t>(kShiftReach, avail / 2);
  std::uint64_t p = 1;
  for (;;) {
    if (p > reach || 2 * p + 2 * kMinimumAgreement > avail) return std::nullopt;
    const std::size_t same = FirstDifference(first + p, second + p, kMinimumAgreement);
    if (same == kMinimumAgreement) break;
    p += same + 1;
  }

  // A solid place of TryNearby() agrees over the kMinimumAgreement bytes
  // kTryReach on (on one of the diagonals it may lie on), or runs to the end
  // of both files (on the one diagonal on which they end together).
  const std::int64_t nearby = static_cast<std::int64_t>(kTryReach);
  if (2 * kTryReach + kMinimumAgreement > avail) return std::nullopt;
  std::uint64_t head;
  std::memcpy(&head, first + nearby, sizeof head);
  for (std::int64_t k = -nearby; k <= nearby; ++k) {
    std::uint64_t word;
    std::memcpy(&word, second + nearby + k, sizeof word);
    if (k != 0 && word == head && std::memcmp(first + nearby, second + nearby + k, kMinimumAgreement) == 0) {
      return std::nullopt;
    }
  }
  if (w0.ended() && w1.ended()) {
    const std::int64_t ends_on =
        static_cast<std::int64_t>(w1.end() - at[1]) - static_cast<std::int64_t>(w0.end() - at[0]);
    if (ends_on != 0 && ends_on >= -nearby && ends_on <= nearby) return std::nullopt;
  }

  // No other diagonal as cheap: starts x of FILE1 and x + k of FILE2, both
  // in [0, p].
  const std::int64_t cost = static_cast<std::int64_t>(p);
  for (std::int64_t k = -cost; k <= cost; ++k) {
    if (k == 0) continue;
    const std::int64_t lowest = std::max<std::int64_t>(0, -k), highest = cost - std::max<std::int64_t>(0, k);
    if (AgreesOnDiagonal(first, second, k, lowest, highest)) return std::nullopt;
  }

  const std::uint64_t rest = avail - p;
  const std::uint64_t agree = FirstDifference(first + p, second + p, std::min<std::uint64_t>(rest, kSolidAgreement));
  const Resync place =
      MakeResync(at[0] + p, at[1] + p, agree, agree == rest && files.AtBothEnds(at[0] + p + agree, at[1] + p + agree), at);
  if (place.solid) return place;

  // Nothing outlasts it. Where its agreement ends must be in memory, with
  // every place where the search would find one that does.
  if (agree == rest) return std::nullopt;
  const std::uint64_t span = p + agree;  // where the agreement ends, in both files
  // A place x on another diagonal (FILE2 k bytes further on, say) that
  // outlasts it starts at most kMinimumAgreement bytes before `span` in
  // FILE1, so it holds FILE1's bytes [span - kMinimumAgreement, span]; the
  // search sees x by one of its grams, whose step (its end in FILE2) is at
  // most `limit`, so x starts in FILE2 at most limit - kMinimumAgreement + 1
  // bytes on, and those bytes lie at span - kMinimumAgreement + k, from
  // span - kMinimumAgreement + 1 to limit + span - 2 kMinimumAgreement + 1.
  const std::uint64_t limit = std::max(SearchLimit(place, at), OutlastLimit(place, outlast_budget));
  const std::uint64_t hay_from = span + 1 - kMinimumAgreement;
  const std::uint64_t hay_end = limit + span + 2 - kMinimumAgreement;
  if (hay_end > avail) return std::nullopt;
  for (int s = 0; s < 2; ++s) {
    const unsigned char* needle = (s == 0 ? first : second) + (span - kMinimumAgreement);
    const unsigned char* hay = (s == 0 ? second : first) + hay_from;
    if (HoldsBytes(hay, static_cast<std::size_t>(hay_end - hay_from), needle, kMinimumAgreement + 1)) {
      return std::nullopt;
    }
  }
  return place;
}

}  // namespace dumpdiff
