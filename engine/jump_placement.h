// Where a jump places the spans: the jumped-to line stands in the first
// row, and both spans begin 160 lines above it, or at line 0. The address
// dialog's jump and the search for a difference place a line alike.
#pragma once

#include <stdint.h>

enum { kJumpMargin = 160 };

inline int32_t SpanStartOfJump(int32_t line) {
  return line <= kJumpMargin ? 0 : line - kJumpMargin;
}
