// F6 from the top line 0: the engine's whole search for the next difference
// in this process, slice after slice until it ends. The host and the Wine
// benchmarks time it beside the floor (search_floor.h).
#pragma once

#include "engine/difference_search.h"
#include "engine/viewer_state.h"

namespace bench {

// The offset found, or -1 when there is none.
inline long long SearchFromTheTop() {
  viewerState.topLine = 0;
  BeginDifferenceSearch(kSearchForward);
  int64_t found = -1;
  SearchOutcome outcome;
  do {
    outcome = SearchSomeMore(&found);
  } while (outcome == kSearchGoesOn);
  viewerState.searchDirection = 0;
  return outcome == kSearchFound ? (long long)found : -1;
}

}  // namespace bench
