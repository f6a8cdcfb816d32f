/*
 * Picks a read size from the thread count, or a constant on Windows.
 */
#include "compare/read_size.h"

#include <algorithm>

namespace dumpdiff {

std::size_t DefaultReadSize(unsigned threads) {
#ifdef _WIN32
  (void)threads;
  return kDefaultReadSize;
#else
  constexpr std::size_t kAllBuffers = 4 << 20;
  constexpr std::size_t kSmallest = 64 << 10;
  constexpr std::size_t kLargest = 1 << 20;
  // Two buffers per thread, with 0 threads taken as 1: 8 threads give 4 MiB / 16 = 256 KiB.
  const std::size_t each = kAllBuffers / (2 * std::size_t{std::max(threads, 1u)});
  std::size_t chunk = kSmallest;
  while (chunk * 2 <= each && chunk < kLargest) chunk *= 2;
  return chunk;
#endif
}

}  // namespace dumpdiff
