#include "view/jump.h"

namespace dumpdiff {
namespace {

using Answer = DifferenceIndex::Answer;
using Landing = JumpStep::Landing;

JumpStep Wait(const Goal& goal, std::optional<Place> restart = std::nullopt) {
  JumpStep step;
  step.goal = goal;
  step.restart = restart;
  return step;
}

JumpStep LandOn(const Difference& d) {
  JumpStep step;
  step.landing = Landing::difference;
  step.difference = d;
  return step;
}

// On the first hunk of the difference that hunk D belongs to (with
// --merge, one difference may be several), when it is kept.
JumpStep LandOnDifference(const DifferenceIndex& index, const Difference& d) {
  if (!d.opens) {
    if (std::optional<Difference> first = index.Find(d.number)) return LandOn(*first);
  }
  return LandOn(d);
}

JumpStep Ended(Landing landing) {
  JumpStep step;
  step.landing = landing;
  return step;
}

// The checkpoint before column C, when the run going on cannot reach C
// soon: C lies before it, or a later checkpoint is nearer.
std::optional<Place> RestartTowardColumn(const DifferenceIndex& index, std::uint64_t column) {
  const Place checkpoint = index.CheckpointBeforeColumn(column);
  if (column < index.dense_start().column || checkpoint.column > index.frontier().column) return checkpoint;
  return std::nullopt;
}

JumpStep StepEnd(const DifferenceIndex& index, const Goal& goal) {
  if (index.complete()) return Ended(Landing::end);
  return Wait(goal, RestartTowardColumn(index, ~std::uint64_t{0}));
}

JumpStep StepNumber(const DifferenceIndex& index, const Goal& goal) {
  if (std::optional<Difference> d = index.Find(goal.value)) return LandOn(*d);
  if (index.end() && goal.value >= index.end()->before) return Ended(Landing::no_more);
  // Restarts unless the run going on is on its way there.
  const Place checkpoint = index.CheckpointBeforeNumber(goal.value);
  if (goal.value < index.dense_start().before || checkpoint.before > index.frontier().before) {
    return Wait(goal, checkpoint);
  }
  return Wait(goal);
}

// n from a column: one that begins before it and ends after it (or, with
// --merge, a later hunk of one that does) is passed over, so that n never
// moves the view up.
JumpStep StepAfterColumn(const DifferenceIndex& index, const Goal& goal) {
  Difference found;
  switch (index.FirstEndingAfter(goal.value, found)) {
    case Answer::found:
      if (found.column >= goal.value && found.opens) return LandOn(found);
      return StepNumber(index, Goal{Goal::Kind::number, found.number + 1});
    case Answer::none: return Ended(Landing::no_more);
    case Answer::unknown: break;
  }
  return Wait(goal, RestartTowardColumn(index, goal.value));
}


// The last difference that begins before the column: the one found when it
// straddles it, else the one before the one found after it, by its number.
JumpStep StepBeforeColumn(const DifferenceIndex& index, const Goal& goal) {
  Difference found;
  const Answer answer = index.FirstEndingAfter(goal.value, found);
  if (answer == Answer::unknown) return Wait(goal, RestartTowardColumn(index, goal.value));
  // A hunk that does not open its difference: the difference began before
  // it, and before the column, where its hunk before this one ended.
  if (answer == Answer::found && (found.column < goal.value || !found.opens)) {
    return LandOnDifference(index, found);
  }
  const std::uint64_t after = answer == Answer::found ? found.number : index.end() ? index.end()->before : 0;
  if (after == 0) return Ended(Landing::none_earlier);
  return StepNumber(index, Goal{Goal::Kind::number, after - 1});
}

JumpStep StepByte(const DifferenceIndex& index, const Goal& goal) {
  const int side = goal.kind == Goal::Kind::first ? 0 : 1;
  if (std::optional<Place> place = index.PlaceOfByte(side, goal.value)) {
    JumpStep step = Ended(Landing::column);
    step.column = place->column;
    return step;
  }
  const Place checkpoint = index.CheckpointBeforeByte(side, goal.value);
  const std::uint64_t at = side == 0 ? index.dense_start().first : index.dense_start().second;
  if (goal.value < at || checkpoint.column > index.frontier().column) return Wait(goal, checkpoint);
  return Wait(goal);
}

}  // namespace

JumpStep StepJump(const DifferenceIndex& index, const Goal& goal) {
  switch (goal.kind) {
    case Goal::Kind::end: return StepEnd(index, goal);
    case Goal::Kind::after_column: return StepAfterColumn(index, goal);
    case Goal::Kind::before_column: return StepBeforeColumn(index, goal);
    case Goal::Kind::number: return StepNumber(index, goal);
    case Goal::Kind::first:
    case Goal::Kind::second: return StepByte(index, goal);
    case Goal::Kind::none: break;
  }
  return Ended(Landing::waiting);
}

}  // namespace dumpdiff
