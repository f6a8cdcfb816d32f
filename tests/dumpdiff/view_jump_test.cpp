// Where a jump lands, decided on an index built by hand: the differences
// kept, dropped or not found yet, the comparison complete or not; and where
// the comparison must start again for the jump to land.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "view/jump.h"

namespace dumpdiff {
namespace {

using Kind = Goal::Kind;
using Landing = JumpStep::Landing;

// A changed run of `length` bytes at the same offset of both files, which
// the same-offset mode lays out at column = offset.
Difference Changed(std::uint64_t offset, std::uint64_t length, std::uint64_t number) {
  Difference d;
  d.hunk = Hunk{offset, length, offset, length};
  d.column = offset;
  d.number = number;
  d.count = length;
  return d;
}

// Two files of 1000 bytes that differ at [100, 110) and [300, 305).
struct IndexState {
  const char* name;
  bool complete;      // the comparison reached the end
  std::size_t keep;   // the differences kept, the last ones; 2: all
};

DifferenceIndex Build(const IndexState& state) {
  DifferenceIndex index;
  index.Add(Changed(100, 10, 0));
  index.Add(Changed(300, 5, 1));
  if (state.complete) index.Complete(Place{1000, 1000, 1000, 2});
  index.DropFront(state.keep);
  return index;
}

struct Case {
  IndexState state;
  Goal goal;
  Landing landing;
  std::optional<std::uint64_t> number;  // the difference landed on
  std::uint64_t column;                 // Landing::column: where
  Goal goal_after;                      // what the jump waits for after the step
  bool restart;                         // from the start: the only checkpoint
};

constexpr IndexState kAllKept{"all kept", true, 2};
constexpr IndexState kRunning{"comparing, past the second", false, 2};
constexpr IndexState kFirstDropped{"the first dropped", true, 1};

const Case kCases[] = {
    // next: the first difference that begins at or after the column; one
    // that straddles it is passed over.
    {kAllKept, {Kind::after_column, 0}, Landing::difference, 0, 0, {}, false},
    {kAllKept, {Kind::after_column, 100}, Landing::difference, 0, 0, {}, false},
    {kAllKept, {Kind::after_column, 105}, Landing::difference, 1, 0, {}, false},
    {kAllKept, {Kind::after_column, 302}, Landing::no_more, {}, 0, {}, false},
    {kAllKept, {Kind::after_column, 110}, Landing::difference, 1, 0, {}, false},
    {kAllKept, {Kind::after_column, 305}, Landing::no_more, {}, 0, {}, false},
    {kRunning, {Kind::after_column, 305}, Landing::waiting, {}, 0, {Kind::after_column, 305}, false},
    {kFirstDropped, {Kind::after_column, 0}, Landing::waiting, {}, 0, {Kind::after_column, 0}, true},
    // previous: the last difference that begins before the column.
    {kAllKept, {Kind::before_column, 302}, Landing::difference, 1, 0, {}, false},
    {kAllKept, {Kind::before_column, 300}, Landing::difference, 0, 0, {}, false},
    {kAllKept, {Kind::before_column, 1000}, Landing::difference, 1, 0, {}, false},
    {kAllKept, {Kind::before_column, 100}, Landing::none_earlier, {}, 0, {}, false},
    {kRunning, {Kind::before_column, 900}, Landing::waiting, {}, 0, {Kind::before_column, 900}, false},
    // The one before the second is known to be the first, which is gone.
    {kFirstDropped, {Kind::before_column, 300}, Landing::waiting, {}, 0, {Kind::number, 0}, true},
    // By number.
    {kAllKept, {Kind::number, 1}, Landing::difference, 1, 0, {}, false},
    {kRunning, {Kind::number, 2}, Landing::waiting, {}, 0, {Kind::number, 2}, false},
    {kFirstDropped, {Kind::number, 0}, Landing::waiting, {}, 0, {Kind::number, 0}, true},
    // Past the last one: n from the last difference.
    {kAllKept, {Kind::number, 2}, Landing::no_more, {}, 0, {}, false},
    {kFirstDropped, {Kind::number, 2}, Landing::no_more, {}, 0, {}, false},
    // The end.
    {kAllKept, {Kind::end, 0}, Landing::end, {}, 0, {}, false},
    {kRunning, {Kind::end, 0}, Landing::waiting, {}, 0, {Kind::end, 0}, false},
    // An offset of either file: its column.
    {kAllKept, {Kind::first, 200}, Landing::column, {}, 200, {}, false},
    {kAllKept, {Kind::second, 999}, Landing::column, {}, 999, {}, false},
    {kRunning, {Kind::first, 303}, Landing::column, {}, 303, {}, false},
};

TEST(ViewJump, LandsWhereTheIndexSays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.state.name) + ", goal " + std::to_string(static_cast<int>(c.goal.kind)) + " " +
                 std::to_string(c.goal.value));
    const DifferenceIndex index = Build(c.state);
    const JumpStep step = StepJump(index, c.goal);
    EXPECT_EQ(step.landing, c.landing);
    if (c.number) {
      EXPECT_EQ(step.difference.number, *c.number);
    }
    if (c.landing == Landing::column) {
      EXPECT_EQ(step.column, c.column);
    }
    EXPECT_EQ(step.goal.kind, c.goal_after.kind);
    EXPECT_EQ(step.goal.value, c.goal_after.value);
    EXPECT_EQ(step.restart.has_value(), c.restart);
    if (c.restart && step.restart) {
      EXPECT_EQ(*step.restart, Place{});
    }
  }
}

// A jump that waits restarts the comparison only when the run going on
// cannot reach its goal: past the last checkpoint it is on its way.
TEST(ViewJump, RestartsFromTheCheckpointNearestTheGoal) {
  IndexLimits limits;
  limits.first_stride = 64;
  limits.margin = 8;
  DifferenceIndex index(limits);
  // Equal stretches of 200 columns between one-byte differences: each
  // leaves checkpoints at both of its ends.
  for (std::uint64_t k = 0; k < 10; ++k) index.Add(Changed(200 * (k + 1), 1, k));
  ASSERT_GT(index.kept_checkpoints(), 2u);
  // Now a run begins again from the start, as after a jump back home.
  index.Restart(Place{});

  const JumpStep far = StepJump(index, Goal{Kind::after_column, 1500});
  EXPECT_EQ(far.landing, Landing::waiting);
  ASSERT_TRUE(far.restart.has_value());
  EXPECT_EQ(*far.restart, index.CheckpointBeforeColumn(1500));
  EXPECT_GT(far.restart->column, 1000u);
  EXPECT_LE(far.restart->column, 1500u);

  // Before the first checkpoint past the start the run from the start is
  // the nearest.
  const JumpStep near = StepJump(index, Goal{Kind::after_column, 50});
  EXPECT_EQ(near.landing, Landing::waiting);
  EXPECT_FALSE(near.restart.has_value());

  // The end: from the last checkpoint, a margin before the last difference.
  const JumpStep end = StepJump(index, Goal{Kind::end, 0});
  ASSERT_TRUE(end.restart.has_value());
  EXPECT_EQ(*end.restart, index.CheckpointBeforeColumn(~std::uint64_t{0}));
  EXPECT_EQ(end.restart->column, 2000u - limits.margin);
}

}  // namespace
}  // namespace dumpdiff
