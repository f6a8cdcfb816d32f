#include "compare/first_difference.h"

#include <cstdint>
#include <cstring>

// As for the same-offset comparison: the 32-bit Windows build targets i686
// without SSE2 by default, and every processor that runs a current Windows
// has it.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("sse2")
#endif

namespace dumpdiff {
namespace {

typedef std::uint64_t Lanes __attribute__((vector_size(16)));

// Whether 64 bytes agree, four lanes at a time.
inline bool BlockEqual(const unsigned char* first, const unsigned char* second) {
  Lanes any = {0, 0};
  for (std::size_t i = 0; i < 64; i += sizeof(Lanes)) {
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

}  // namespace

std::size_t FirstDifference(const unsigned char* first, const unsigned char* second,
                            std::size_t length) {
  std::size_t i = 0;
  while (i + 64 <= length && BlockEqual(first + i, second + i)) i += 64;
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

}  // namespace dumpdiff
