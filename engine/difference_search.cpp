#include "difference_search.h"

#include <stdio.h>
#include <string.h>

#include "jump_placement.h"
#include "spans.h"
#include "viewer_state.h"

namespace {

ViewerState& vs = viewerState;

// One block of each file. They are touched only while a search runs.
BYTE mainBlock[kSearchBlockBytes];
BYTE compareBlock[kSearchBlockBytes];

// The blocks are compared a machine word at a time, eight words a step;
// only a step that holds a difference is looked at byte by byte.
typedef uintptr_t Word;
enum { kStepBytes = 8 * sizeof(Word) };

bool StepDiffers(const BYTE* a, const BYTE* b) {
  Word any = 0;
  for (size_t k = 0; k < kStepBytes; k += sizeof(Word)) {
    Word x, y;
    memcpy(&x, a + k, sizeof x);
    memcpy(&y, b + k, sizeof y);
    any |= x ^ y;
  }
  return any != 0;
}

// A file opened for the search, unbuffered: every read is a whole block
// straight into the search's own buffer.
FILE* OpenForSearch(const char* path) {
  char name[kTextBytes];
  FileNameFromPath(path, name);
  FILE* file = fopen(name, "rb");
  if (file != NULL) setvbuf(file, NULL, _IONBF, 0);
  return file;
}

// Up to `count` bytes from `offset`; fewer at the end of the file. A read
// error ends the read as the end of the file does, and sets *failed.
size_t ReadBlock(FILE* file, int64_t offset, BYTE* to, size_t count, bool* failed) {
  if (file == NULL) return 0;
  if (fseek(file, (long)offset, SEEK_SET) != 0) {
    *failed = true;
    return 0;
  }
  size_t got = 0;
  while (got < count) {
    const size_t part = fread(to + got, 1, count - got, file);
    got += part;
    if (part == 0 || feof(file) || ferror(file)) break;
  }
  if (ferror(file)) *failed = true;
  return got;
}

// Bytes of the main file at `offset` on, where the comparison file has
// none: the first and the last index that the rows would draw green.
size_t FirstPastEnd(int64_t offset, const BYTE* main, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (main[i] != ComparedPastItsEnd(offset + (int64_t)i)) return i;
  }
  return count;
}

size_t LastPastEnd(int64_t offset, const BYTE* main, size_t count) {
  for (size_t i = count; i-- > 0;) {
    if (main[i] != ComparedPastItsEnd(offset + (int64_t)i)) return i;
  }
  return count;
}

// One block forward from searchOffset.
SearchOutcome ForwardBlock(FILE* main, FILE* compare, int64_t* found) {
  const int64_t at = vs.searchOffset;
  if (at >= kMaxFileOffset) return kSearchNotFound;
  const int64_t left = kMaxFileOffset - at;
  const size_t wanted = left < kSearchBlockBytes ? (size_t)left : (size_t)kSearchBlockBytes;

  bool mainFailed = false;
  bool compareFailed = false;  // only shortens the comparison's bytes, as in a span's load
  const size_t got = ReadBlock(main, at, mainBlock, wanted, &mainFailed);
  const size_t both = ReadBlock(compare, at, compareBlock, got, &compareFailed);

  size_t hit = FirstDifference(mainBlock, compareBlock, both);
  if (hit == both) hit = both + FirstPastEnd(at + (int64_t)both, mainBlock + both, got - both);
  if (hit < got) {
    *found = at + (int64_t)hit;
    return kSearchFound;
  }
  if (mainFailed || got < wanted) return kSearchNotFound;
  vs.searchOffset = at + (int64_t)got;
  return kSearchGoesOn;
}

// One block backward, ending at searchOffset.
SearchOutcome BackwardBlock(FILE* main, FILE* compare, int64_t* found) {
  const int64_t end = vs.searchOffset;
  if (end <= 0) return kSearchNotFound;
  const int64_t at = end > kSearchBlockBytes ? end - kSearchBlockBytes : 0;

  bool mainFailed = false;
  bool compareFailed = false;
  const size_t got = ReadBlock(main, at, mainBlock, (size_t)(end - at), &mainFailed);
  const size_t both = ReadBlock(compare, at, compareBlock, got, &compareFailed);

  // The bytes past the comparison's end come last in the block.
  const size_t pastEnd = LastPastEnd(at + (int64_t)both, mainBlock + both, got - both);
  if (pastEnd < got - both) {
    *found = at + (int64_t)(both + pastEnd);
    return kSearchFound;
  }
  const size_t hit = LastDifference(mainBlock, compareBlock, both);
  if (hit < both) {
    *found = at + (int64_t)hit;
    return kSearchFound;
  }
  // A read error of the main file ends the search, as it ends a load.
  if (mainFailed || at == 0) return kSearchNotFound;
  vs.searchOffset = at;
  return kSearchGoesOn;
}

}  // namespace

size_t FirstDifference(const BYTE* a, const BYTE* b, size_t count) {
  size_t i = 0;
  while (i + kStepBytes <= count && !StepDiffers(a + i, b + i)) i += kStepBytes;
  for (; i < count; ++i) {
    if (a[i] != b[i]) return i;
  }
  return count;
}

size_t LastDifference(const BYTE* a, const BYTE* b, size_t count) {
  size_t end = count;
  while (end >= kStepBytes && !StepDiffers(a + end - kStepBytes, b + end - kStepBytes)) {
    end -= kStepBytes;
  }
  for (size_t i = end; i-- > 0;) {
    if (a[i] != b[i]) return i;
  }
  return count;
}

BYTE ComparedPastItsEnd(int64_t offset) {
  const int32_t line = (int32_t)(offset / kLineBytes);
  const int64_t index = offset - (int64_t)SpanStartOfJump(line) * kLineBytes;
  return vs.compareBuffer[index];
}

void BeginDifferenceSearch(int32_t direction) {
  vs.searchDirection = direction;
  vs.searchOffset = (int64_t)(direction > 0 ? vs.topLine + 1 : vs.topLine) * kLineBytes;
}

SearchOutcome SearchSomeMore(int64_t* found) {
  FILE* main = OpenForSearch(vs.mainPath);
  if (main == NULL) return kSearchNotFound;
  FILE* compare = OpenForSearch(vs.comparePath);

  const DWORD start = GetTickCount();
  SearchOutcome outcome;
  do {
    outcome = vs.searchDirection > 0 ? ForwardBlock(main, compare, found)
                                     : BackwardBlock(main, compare, found);
  } while (outcome == kSearchGoesOn && GetTickCount() - start < (DWORD)kSearchSliceMs);

  if (compare != NULL) fclose(compare);
  fclose(main);
  return outcome;
}
