// The search for the next or the previous byte where the main file
// differs from the comparison file, as the rows would colour it once that
// byte's line is placed at the top. It reads both files in large blocks
// into buffers of its own and goes on slice by slice, so that the window
// keeps handling its messages between slices.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform.h"

enum {
  kSearchForward = 1,
  kSearchBackward = -1,
};

// Tuning values of the search, in one place.
enum {
  // Both files are read in blocks of this size: large enough that a read
  // costs what a plain read of the same bytes does, small enough that one
  // block never holds up the window.
  kSearchBlockBytes = 1 << 20,
  // One slice goes on reading blocks for about this long before it lets
  // the window handle its messages.
  kSearchSliceMs = 40,
};

enum SearchOutcome {
  kSearchGoesOn,     // nothing found yet; the next slice goes on
  kSearchFound,      // *found holds the offset
  kSearchNotFound,   // no difference in that direction
};

// Starts a search from the view: forward from the line after topLine, or
// backward from the end of the line before it. Reads nothing yet.
void BeginDifferenceSearch(int32_t direction);

// Reads and compares the next blocks of both files for about one slice.
// Only the part of the main file that the viewer shows, its first 2 GiB,
// is searched. A main file that cannot be opened holds nothing to find; a
// comparison file that cannot be opened holds no bytes, so that every
// byte is compared as the rows compare bytes past its end. A read error
// ends a file's bytes where it stops the read, as in a span's load: the
// comparison's bytes after it are compared as bytes past its end, and
// the search ends after what was read of the main file. Changes nothing
// but searchOffset, and shows nothing.
SearchOutcome SearchSomeMore(int64_t* found);

// The comparison byte that the rows draw beside the main file's byte at
// `offset`, once that offset's line has been placed at the top as a jump
// places it, where the comparison file has no byte at that offset: the
// placing reload leaves that index of the comparison buffer as it was.
BYTE ComparedPastItsEnd(int64_t offset);

// The first index below `count` where the blocks differ, or `count`.
size_t FirstDifference(const BYTE* a, const BYTE* b, size_t count);
// The last index below `count` where the blocks differ, or `count`.
size_t LastDifference(const BYTE* a, const BYTE* b, size_t count);

// The same with the runtime's memcmp alone, a piece at a time: what the
// two above do on a processor without SSE2.
size_t FirstDifferenceByPieces(const BYTE* a, const BYTE* b, size_t count);
size_t LastDifferenceByPieces(const BYTE* a, const BYTE* b, size_t count);
