// A jump: what the view waits for (the end, a difference, the place of an
// offset) and, each time the comparison has found more, whether it can land
// yet and where. The decision reads the index alone, under the background's
// lock; the session moves the view as it says.
#pragma once

#include <cstdint>
#include <optional>

#include "view/difference_index.h"

namespace dumpdiff {

// What a jump waits for: the comparison runs on until it is reached (and
// then waits, so that what it found stays kept), or to the end.
struct Goal {
  enum class Kind {
    none,           // nothing beyond the screen
    end,            // the end of both files
    after_column,   // the first difference that begins at or after column `value`
    before_column,  // the last difference that begins before column `value`
    number,         // the difference numbered `value`
    first,          // the place of FILE1's offset `value`
    second,         // the place of FILE2's offset `value`
  };
  Kind kind = Kind::none;
  std::uint64_t value = 0;
};

// What one look at the index says about a jump.
struct JumpStep {
  enum class Landing {
    waiting,        // not known yet: the jump goes on, for `goal`
    end,            // the comparison is complete: the view goes to the end
    difference,     // on `difference`
    column,         // on the row of column `column`
    no_more,        // there is no difference after the column
    none_earlier,   // nor one before it
  };
  Landing landing = Landing::waiting;
  Goal goal;  // what the jump waits for now; none once it has landed
  Difference difference;
  std::uint64_t column = 0;
  // Where a new run of the comparison should begin, when the run going on
  // cannot reach the goal soon.
  std::optional<Place> restart;
};

JumpStep StepJump(const DifferenceIndex& index, const Goal& goal);

}  // namespace dumpdiff
