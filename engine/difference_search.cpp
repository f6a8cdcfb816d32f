#include "difference_search.h"

#include <stdio.h>
#include <string.h>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define SEARCH_HAS_SSE2_LOOP 1
#endif

#include "jump_placement.h"
#include "spans.h"
#include "viewer_state.h"

namespace {

ViewerState& vs = viewerState;

// One block of each file. They are touched only while a search runs.
BYTE mainBlock[kSearchBlockBytes];
BYTE compareBlock[kSearchBlockBytes];

// The blocks are compared 64 bytes a step with SSE2 where the processor
// has it (every x86-64 one; of the 32-bit ones, those since about 2001),
// which keeps the search near the speed of the reads; elsewhere a piece
// at a time with the runtime's memcmp, which beats a plain loop of ours.
// Only the step or piece that holds a difference is looked at byte by
// byte.
enum {
  kStepBytes = 64,
  kPieceBytes = 4096,
};

#ifdef SEARCH_HAS_SSE2_LOOP
__attribute__((target("sse2"))) bool StepIsEqual(const BYTE* a, const BYTE* b) {
  __m128i same = _mm_set1_epi8(-1);
  for (int k = 0; k < kStepBytes; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    same = _mm_and_si128(same, _mm_cmpeq_epi8(x, y));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
}

__attribute__((target("sse2"))) size_t FirstUnequalStep(const BYTE* a, const BYTE* b,
                                                       size_t count) {
  size_t i = 0;
  while (i + kStepBytes <= count && StepIsEqual(a + i, b + i)) i += kStepBytes;
  return i;
}

__attribute__((target("sse2"))) size_t EndOfLastUnequalStep(const BYTE* a, const BYTE* b,
                                                           size_t count) {
  size_t end = count;
  while (end >= kStepBytes && StepIsEqual(a + end - kStepBytes, b + end - kStepBytes)) {
    end -= kStepBytes;
  }
  return end;
}

bool HasSse2() { return __builtin_cpu_supports("sse2") != 0; }
#else
size_t FirstUnequalStep(const BYTE*, const BYTE*, size_t) { return 0; }
size_t EndOfLastUnequalStep(const BYTE*, const BYTE*, size_t count) { return count; }
bool HasSse2() { return false; }
#endif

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
  if (!HasSse2()) return FirstDifferenceByPieces(a, b, count);
  const size_t from = FirstUnequalStep(a, b, count);
  return from + FirstDifferenceByPieces(a + from, b + from, count - from);
}

size_t LastDifference(const BYTE* a, const BYTE* b, size_t count) {
  const size_t end = HasSse2() ? EndOfLastUnequalStep(a, b, count) : count;
  const size_t last = LastDifferenceByPieces(a, b, end);
  return last < end ? last : count;
}

size_t FirstDifferenceByPieces(const BYTE* a, const BYTE* b, size_t count) {
  for (size_t i = 0; i < count; i += kPieceBytes) {
    const size_t piece = count - i < kPieceBytes ? count - i : (size_t)kPieceBytes;
    if (memcmp(a + i, b + i, piece) == 0) continue;
    while (a[i] == b[i]) ++i;
    return i;
  }
  return count;
}

size_t LastDifferenceByPieces(const BYTE* a, const BYTE* b, size_t count) {
  for (size_t end = count; end > 0;) {
    const size_t piece = end < kPieceBytes ? end : (size_t)kPieceBytes;
    if (memcmp(a + end - piece, b + end - piece, piece) == 0) {
      end -= piece;
      continue;
    }
    size_t i = end - 1;
    while (a[i] == b[i]) --i;
    return i;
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
