// A place to resume after a hunk: when it is solid, which of two places
// wins, and how far a search goes on past its best.
#include <gtest/gtest.h>

#include <cstdint>

#include "shifts/resync.h"
#include "shifts/shape.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::Better;
using dumpdiff::kFarSlack;
using dumpdiff::kMinimumAgreement;
using dumpdiff::kNearReach;
using dumpdiff::kSolidAgreement;
using dumpdiff::MakeResync;
using dumpdiff::Resync;
using dumpdiff::SearchLimit;

// Every case's hunk starts at FILE1's 1000 and FILE2's 5000.
const std::uint64_t kBase[2] = {1000, 5000};

TEST(ResyncTest, SolidWhenTheAgreementIsLongOrRunsToBothEnds) {
  struct Case {
    const char* name;
    std::uint64_t i, j, agree;
    bool to_both_ends;
    bool solid;
    std::uint64_t cost;
  };
  const Case cases[] = {
      {"a change of 3 bytes, then a solid agreement", 1003, 5003, kSolidAgreement, false, true, 3},
      {"one byte short of solid", 1003, 5003, kSolidAgreement - 1, false, false, 3},
      {"the minimum agreement only", 1003, 5003, kMinimumAgreement, false, false, 3},
      {"a short agreement to the end of both files", 1003, 5003, 40, true, true, 3},
      {"nothing left: the two ends themselves", 1200, 5100, 0, true, true, 200},
      {"an insertion of 20 bytes costs 20", 1000, 5020, kSolidAgreement, false, true, 20},
      {"a deletion of 7 bytes costs 7", 1007, 5000, kSolidAgreement, false, true, 7},
      {"a change of 5 for 9 costs the longer side", 1005, 5009, kSolidAgreement + 1, false, true, 9},
  };
  for (const Case& c : cases) {
    const Resync place = MakeResync(c.i, c.j, c.agree, c.to_both_ends, kBase);
    EXPECT_EQ(place.i, c.i) << c.name;
    EXPECT_EQ(place.j, c.j) << c.name;
    EXPECT_EQ(place.agree, c.agree) << c.name;
    EXPECT_EQ(place.solid, c.solid) << c.name;
    EXPECT_EQ(place.cost, c.cost) << c.name;
  }
}

// A solid place whose agreement was measured `reach` bytes far.
Resync Measured(std::uint64_t i, std::uint64_t j, std::uint64_t reach) {
  Resync place = MakeResync(i, j, kSolidAgreement, false, kBase);
  place.reach = reach;
  return place;
}

TEST(ResyncTest, BetterPrefersWhatOutlastsAShortAgreementThenTheCheaperThenTheLongerThenAtTheShiftThenTheEarlier) {
  // A short agreement: 3 bytes changed, then 40 equal ones.
  const Resync chance = MakeResync(1003, 5003, 40, false, kBase);
  struct Case {
    const char* name;
    Resync c, b;
    bool better;
  };
  const Case cases[] = {
      {"cheaper, both solid", MakeResync(1005, 5005, kSolidAgreement, false, kBase),
       MakeResync(1007, 5007, kSolidAgreement, false, kBase), true},
      {"dearer, both solid", MakeResync(1007, 5007, kSolidAgreement, false, kBase),
       MakeResync(1005, 5005, kSolidAgreement, false, kBase), false},
      {"same cost: the one nearer the start", MakeResync(1000, 5006, kSolidAgreement, false, kBase),
       MakeResync(1006, 5006, kSolidAgreement, false, kBase), true},
      // Both measured further: the one that agrees longer, then the nearer.
      {"same cost, measured: the longer", Measured(1006, 5006, 200000), Measured(1000, 5006, 100000), true},
      {"same cost, measured: not the shorter", Measured(1000, 5006, 100000), Measured(1006, 5006, 200000), false},
      // As long as measured: the one that keeps the shift (FILE2 4000 bytes
      // on), then the nearer the start.
      {"same cost, measured as long: the one at the shift", Measured(1006, 5006, 100000),
       Measured(1000, 5006, 100000), true},
      {"same cost, measured as long: not the one off the shift", Measured(1000, 5006, 100000),
       Measured(1006, 5006, 100000), false},
      {"same cost, measured as long, both off the shift: the nearer the start", Measured(1000, 5006, 100000),
       Measured(1006, 5005, 100000), true},
      {"same cost, measured: the longer even off the shift", Measured(1000, 5006, 200000),
       Measured(1006, 5006, 100000), true},
      {"same cost and place: not better", MakeResync(1006, 5006, kSolidAgreement, false, kBase),
       MakeResync(1006, 5006, kSolidAgreement, false, kBase), false},
      // Starts within the chance agreement and lasts past its end in both
      // files: the chance one would only lead into another hunk.
      {"dearer but outlasts a short agreement", MakeResync(1010, 5020, 1000, false, kBase), chance, true},
      {"a short agreement against one that outlasts it", chance, MakeResync(1010, 5020, 1000, false, kBase),
       false},
      // Starts only after the chance agreement's last kMinimumAgreement
      // bytes: it does not compete with it.
      {"starts too late to compete", MakeResync(1012, 5020, 1000, false, kBase), chance, false},
      {"on the same diagonal it does not outlast", MakeResync(1010, 5010, 1000, false, kBase), chance, false},
      {"lasts past the short agreement in FILE1 only", MakeResync(1020, 5000, 40, false, kBase), chance,
       false},
      {"a solid place is never outlasted", MakeResync(1010, 5020, kSolidAgreement, false, kBase),
       MakeResync(1003, 5003, kSolidAgreement, false, kBase), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Better(c.c, c.b), c.better) << c.name;
}

TEST(ResyncTest, SearchGoesOnUntilNoCheaperOrOutlastingFindCanComeUp) {
  struct Case {
    const char* name;
    Resync best;
    std::uint64_t limit;
  };
  const Case cases[] = {
      // Every place in the near reach is seen at the step of its cost.
      {"solid, within the near reach", MakeResync(1010, 5003, kSolidAgreement, false, kBase),
       10 + kMinimumAgreement},
      // Further on only anchors are, a little later.
      {"solid, past the near reach", MakeResync(1000 + kNearReach, 5000, kSolidAgreement, false, kBase),
       kNearReach + kMinimumAgreement + kFarSlack},
      // Until past the short agreement's end, where one that outlasts it
      // would be seen.
      {"short, ending within the near reach", MakeResync(1010, 5004, 40, false, kBase),
       10 + 40 + kMinimumAgreement},
      {"short, ending past the near reach", MakeResync(1010, 5004, kNearReach, false, kBase),
       10 + kNearReach + kMinimumAgreement + kFarSlack},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchLimit(c.best, kBase), c.limit) << c.name;
}

TEST(ResyncTest, AfterAShortAgreementTheSearchLooksFurtherWithinItsBudget) {
  using dumpdiff::kOutlastFactor;
  using dumpdiff::OutlastLimit;
  const Resync short_after_costly = MakeResync(1300, 5200, 40, false, kBase);  // cost 300
  EXPECT_EQ(OutlastLimit(short_after_costly, 1u << 30), kOutlastFactor * 300);
  EXPECT_EQ(OutlastLimit(short_after_costly, 1000), 1000u);
  EXPECT_EQ(OutlastLimit(short_after_costly, 0), 0u);
  EXPECT_EQ(OutlastLimit(MakeResync(1300, 5200, kSolidAgreement, false, kBase), 1u << 30), 0u);
}

}  // namespace
}  // namespace dumpdiff_test
