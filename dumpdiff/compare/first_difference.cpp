#include "compare/first_difference.h"

#include <cstring>

// The 32-bit Windows build targets i686 without SSE2 by default; every
// processor that runs a current Windows has it, and it doubles the speed of
// the equality test here.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("sse2")
#endif

namespace dumpdiff {
namespace {

// Two 64-bit words: one SSE2 register where the target has them, plain
// words where it has not.
typedef std::uint64_t Lanes __attribute__((vector_size(16)));

// The blocks that equal stretches are passed in, multiples of the lanes.
// FindRuns tests a coarse block at once and looks into one that differs a
// fine block at a time, and into a fine block that differs byte by byte;
// FirstDifference goes a fine block at a time.
constexpr std::size_t kCoarseBlock = 1024;
constexpr std::size_t kFineBlock = 64;

// Whether first[0..length) and second[0..length) agree, `length` a
// multiple of the lanes: the lanes' differences are gathered, and tested
// once at the end.
inline bool LanesEqual(const unsigned char* first, const unsigned char* second, std::size_t length) {
  Lanes any = {0, 0};
  for (std::size_t i = 0; i < length; i += sizeof(Lanes)) {
    Lanes x, y;
    std::memcpy(&x, first + i, sizeof x);
    std::memcpy(&y, second + i, sizeof y);
    any |= x ^ y;
  }
  return (any[0] | any[1]) == 0;
}

inline bool WordEqual(const unsigned char* first, const unsigned char* second) {
  std::uint64_t x, y;
  std::memcpy(&x, first, sizeof x);
  std::memcpy(&y, second, sizeof y);
  return x == y;
}

// Adds the differing bytes offset..offset + length - 1, continuing the last
// run when it ends just before them.
inline void AddStretch(std::vector<Run>& runs, std::uint64_t offset, std::uint64_t length) {
  if (!runs.empty() && runs.back().only_in == 0 && runs.back().last + 1 == offset) {
    runs.back().last += length;
    runs.back().count += length;
  } else {
    runs.push_back(Run{offset, offset + length - 1, length, 0});
  }
}

inline void FindRunsBytewise(const unsigned char* first, const unsigned char* second,
                             std::size_t length, std::uint64_t base, std::vector<Run>& runs) {
  std::size_t i = 0;
  for (;;) {
    while (i < length && first[i] == second[i]) ++i;
    if (i == length) return;
    const std::size_t from = i;
    while (i < length && first[i] != second[i]) ++i;
    AddStretch(runs, base + from, i - from);
  }
}

}  // namespace

std::size_t FirstDifference(const unsigned char* first, const unsigned char* second,
                            std::size_t length) {
  std::size_t i = 0;
  while (i + kFineBlock <= length && LanesEqual(first + i, second + i, kFineBlock)) i += kFineBlock;
  while (i + 8 <= length && WordEqual(first + i, second + i)) i += 8;
  while (i < length && first[i] == second[i]) ++i;
  return i;
}

std::size_t CommonBefore(const unsigned char* first, const unsigned char* second,
                         std::size_t most) {
  std::size_t n = 0;
  while (n + 8 <= most && WordEqual(first - n - 8, second - n - 8)) n += 8;
  while (n < most && first[-1 - static_cast<std::ptrdiff_t>(n)] ==
                         second[-1 - static_cast<std::ptrdiff_t>(n)]) {
    ++n;
  }
  return n;
}

void FindRuns(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, std::vector<Run>& runs) {
  std::size_t i = 0;
  for (; i + kCoarseBlock <= length; i += kCoarseBlock) {
    if (LanesEqual(first + i, second + i, kCoarseBlock)) continue;
    for (std::size_t j = i; j < i + kCoarseBlock; j += kFineBlock) {
      if (LanesEqual(first + j, second + j, kFineBlock)) continue;
      FindRunsBytewise(first + j, second + j, kFineBlock, base + j, runs);
    }
  }
  for (; i + kFineBlock <= length; i += kFineBlock) {
    if (LanesEqual(first + i, second + i, kFineBlock)) continue;
    FindRunsBytewise(first + i, second + i, kFineBlock, base + i, runs);
  }
  FindRunsBytewise(first + i, second + i, length - i, base + i, runs);
}

bool HoldsBytes(const unsigned char* hay, std::size_t length, const unsigned char* needle,
                std::size_t needle_length) {
  if (needle_length == 0) return true;
  if (length < needle_length) return false;
  const std::size_t places = length - needle_length + 1;  // where the needle may start
  std::size_t at = 0;
  if (needle_length >= 2) {
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    Bytes head0, head1;
    std::memset(&head0, needle[0], sizeof head0);
    std::memset(&head1, needle[1], sizeof head1);
    // 16 places at a time, reading hay[at..at + 17) (within the hay while a
    // needle of two bytes or more fits after the last of them).
    for (; at + 16 <= places; at += 16) {
      Bytes x0, x1;
      std::memcpy(&x0, hay + at, sizeof x0);
      std::memcpy(&x1, hay + at + 1, sizeof x1);
      const Bytes both = static_cast<Bytes>(x0 == head0) & static_cast<Bytes>(x1 == head1);
      Lanes lanes;
      std::memcpy(&lanes, &both, sizeof lanes);
      if ((lanes[0] | lanes[1]) == 0) continue;
      for (std::size_t k = 0; k < 16; ++k) {
        if (both[k] != 0 && std::memcmp(hay + at + k, needle, needle_length) == 0) return true;
      }
    }
  }
  for (; at < places; ++at) {
    if (hay[at] == needle[0] && std::memcmp(hay + at, needle, needle_length) == 0) return true;
  }
  return false;
}

}  // namespace dumpdiff
