/*
 * Tries places to resume in rings of growing cost d, where d is the larger of the two offsets from
 * the difference. The first ring with a solid place ends the search, so a costlier place is not
 * looked at even if it would agree longer.
 */
#include "shifts/try_nearby.h"

#include <algorithm>
#include <cstddef>

#include "compare/first_difference.h"
#include "shifts/shape.h"
#include "shifts/tie.h"

namespace dumpdiff {

Outcome<std::optional<Resync>> TryNearby(FilePair& files, const std::uint64_t at[2]) {
  ByteWindow& first = files.window(0);
  ByteWindow& second = files.window(1);
  for (std::uint64_t d = 1; d <= kTryReach; ++d) {
    // (i, j) offsets from `at` of the places that cost d.
    std::uint64_t places[2 * kTryReach + 1][2];
    // For d = 2 the list is (0,2), (2,0), (2,2), (1,2), (2,1): 2d + 1 places, which the array
    // holds up to kTryReach.
    std::size_t count = 0;
    places[count][0] = 0, places[count++][1] = d;
    places[count][0] = d, places[count++][1] = 0;
    places[count][0] = d, places[count++][1] = d;
    for (std::uint64_t x = 1; x < d; ++x) {
      places[count][0] = x, places[count++][1] = d;
      places[count][0] = d, places[count++][1] = x;
    }
    std::optional<Resync> best;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t i = at[0] + places[k][0], j = at[1] + places[k][1];
      if (i > first.end() || j > second.end()) continue;
      const std::uint64_t avail = std::min(first.end() - i, second.end() - j);
      const std::size_t agree =
          FirstDifference(first.at(i), second.at(j), std::min<std::uint64_t>(avail, kSolidAgreement));
      Resync place = MakeResync(i, j, agree, agree == avail && files.AtBothEnds(i + agree, j + agree), at);
      if (!place.solid) continue;
      // In a run of one value several places of one cost agree as long.
      if (best) {
        // Must come before Better(), which weighs the reach measured here. A reach already set is
        // not measured again.
        if (std::optional<Fault> fault = MeasureTie(files, place, *best)) return *fault;
      }
      if (!best || Better(place, *best)) {
        // Noted before the assignment overwrites the loser.
        if (best) NoteTie(place, *best);
        best = place;
      } else {
        NoteTie(*best, place);
      }
    }
    if (best) return best;
  }
  // Finding no solid place is an ordinary result, not a fault.
  return std::optional<Resync>();
}

}  // namespace dumpdiff
