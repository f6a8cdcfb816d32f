/*
 * Finds the first place where a pattern starts by testing two of its bytes in blocks and comparing
 * it whole only at places that pass. FindBytes sends a one-byte pattern to memchr; for longer ones
 * it picks a probe byte and a kernel that the processor supports on x86, and uses memmem
 * elsewhere. The three kernels share one shape: compare a block into a mask, let FirstOfMask try
 * its places in ascending order, and leave what is shorter than a block to FindTail.
 */
#include "view/find_bytes.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DUMPDIFF_FIND_X86 1
#endif

namespace dumpdiff {
namespace {

constexpr std::size_t kNone = ~std::size_t{0};

// The pattern's second byte to look for: the last that differs from its
// first, or its last where all are the same.
std::size_t ProbeOf(const unsigned char* p, std::size_t m) {
  // Counts down and leaves out index 0, which would only repeat the test of the first byte. For
  // "aaba" the last byte equals the first, so the probe is index 2.
  for (std::size_t j = m - 1; j > 0; --j) {
    if (p[j] != p[0]) return j;
  }
  return m - 1;
}

// The places [i, starts) one by one.
std::size_t FindTail(const unsigned char* hay, std::size_t i, std::size_t starts, const unsigned char* p,
                     std::size_t m) {
  // Also does the whole search when there are fewer starts than one block. The last compare ends
  // at hay[starts + m - 2], the last byte the caller provides.
  for (; i < starts; ++i) {
    if (hay[i] == p[0] && std::memcmp(hay + i, p, m) == 0) return i;
  }
  return kNone;
}

// The candidates of a mask of places from `i`, in order.
template <typename Mask>
std::size_t FirstOfMask(Mask mask, const unsigned char* hay, std::size_t i, const unsigned char* p, std::size_t m) {
  // Bit n stands for place i + n, so taking the lowest set bit first yields the earliest match.
  // With i = 64 and bits 2 and 4 set, 66 is tried and then 68. The loop's test also keeps a zero
  // mask from __builtin_ctzll, whose result is undefined for it.
  while (mask != 0) {
    const std::size_t s = i + static_cast<std::size_t>(__builtin_ctzll(static_cast<unsigned long long>(mask)));
    if (std::memcmp(hay + s, p, m) == 0) return s;
    // Clears the lowest set bit, the candidate that just failed.
    mask &= mask - 1;
  }
  return kNone;
}

#ifdef DUMPDIFF_FIND_X86

// 128 places a step, in two 64-byte registers, each compared into a mask.
// The loads of the probe reach hay[i + j + 127] < hay[starts + m - 1]
// while i + 128 <= starts.
__attribute__((target("avx512bw"))) std::size_t FindAvx512(const unsigned char* hay, std::size_t starts,
                                                          const unsigned char* p, std::size_t m, std::size_t j) {
  const __m512i first = _mm512_set1_epi8(static_cast<char>(p[0]));
  const __m512i probe = _mm512_set1_epi8(static_cast<char>(p[j]));
  std::size_t i = 0;
  for (; i + 128 <= starts; i += 128) {
    // The mask of first-byte hits limits the probe's compare, so a bit stays set only where both
    // bytes stand.
    const __mmask64 h0 = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(hay + i), first),
                                                     _mm512_loadu_si512(hay + i + j), probe);
    const __mmask64 h1 = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(hay + i + 64), first),
                                                     _mm512_loadu_si512(hay + i + j + 64), probe);
    // One test covers both registers, so a step without candidates costs a single branch.
    if ((h0 | h1) != 0) {
      std::size_t s = FirstOfMask(static_cast<std::uint64_t>(h0), hay, i, p, m);
      // The upper 64 places are tried only after the lower ones fail; the other order could return
      // a later match.
      if (s == kNone) s = FirstOfMask(static_cast<std::uint64_t>(h1), hay, i + 64, p, m);
      if (s != kNone) return s;
    }
  }
  // Fewer than 128 places are left here, and another full step could read past the end of the
  // block.
  return FindTail(hay, i, starts, p, m);
}

// 64 places a step, in two 32-byte registers. The loads of the probe reach
// hay[i + j + 63] < hay[starts + m - 1] while i + 64 <= starts.
__attribute__((target("avx2"))) std::size_t FindAvx2(const unsigned char* hay, std::size_t starts,
                                                      const unsigned char* p, std::size_t m, std::size_t j) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(p[0]));
  const __m256i probe = _mm256_set1_epi8(static_cast<char>(p[j]));
  std::size_t i = 0;
  for (; i + 64 <= starts; i += 64) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + j));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + j + 32));
    const __m256i h0 = _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, probe));
    const __m256i h1 = _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, probe));
    // Bit 31 of a movemask makes its int negative. Without the cast to 32 unsigned bits first,
    // widening the low half would fill the upper half with ones and mark places that didn't match.
    const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(h0)) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(h1))) << 32;
    if (mask != 0) {
      const std::size_t s = FirstOfMask(mask, hay, i, p, m);
      if (s != kNone) return s;
    }
  }
  return FindTail(hay, i, starts, p, m);
}

// 16 places a step: SSE2, which every x86-64 processor has.
std::size_t FindSse2(const unsigned char* hay, std::size_t starts, const unsigned char* p, std::size_t m,
                     std::size_t j) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(p[0]));
  const __m128i probe = _mm_set1_epi8(static_cast<char>(p[j]));
  std::size_t i = 0;
  // The probe's load reaches hay[i + j + 15], which stays below hay[starts + m - 1] because j is
  // at most m - 1.
  for (; i + 16 <= starts; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + j));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, probe))));
    if (mask != 0) {
      const std::size_t s = FirstOfMask(mask, hay, i, p, m);
      if (s != kNone) return s;
    }
  }
  return FindTail(hay, i, starts, p, m);
}

#endif

}  // namespace

std::optional<std::size_t> FindBytes(const unsigned char* hay, std::size_t starts, const std::string& pattern,
                                     FindKernel kernel) {
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
  const std::size_t m = pattern.size();
  std::size_t at = kNone;
  if (m == 1) {
    const void* found = std::memchr(hay, p[0], starts);
    if (found) at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - hay);
  } else {
#ifdef DUMPDIFF_FIND_X86
    // The processor is asked once, at the first search that gets here. The answers guard the calls
    // below: a kernel built for registers the processor lacks would stop the program with an
    // illegal instruction.
    static const bool avx512 = __builtin_cpu_supports("avx512bw");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const std::size_t j = ProbeOf(p, m);
    switch (kernel) {
      case FindKernel::widest:
        at = avx512 ? FindAvx512(hay, starts, p, m, j)
                    : avx2 ? FindAvx2(hay, starts, p, m, j) : FindSse2(hay, starts, p, m, j);
        break;
      case FindKernel::avx2:
        // A kernel asked for but not supported falls back to the narrower one, with the same
        // result.
        at = avx2 ? FindAvx2(hay, starts, p, m, j) : FindSse2(hay, starts, p, m, j);
        break;
      case FindKernel::narrow:
        at = FindSse2(hay, starts, p, m, j);
        break;
    }
#else
    (void)kernel;
    // The length limits where a match may start: with 100 starts and a pattern of 4, memmem sees
    // 103 bytes and its last possible place is 99.
    const void* found = memmem(hay, starts + m - 1, p, m);
    if (found) at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - hay);
#endif
  }
  if (at == kNone) return std::nullopt;
  return at;
}

}  // namespace dumpdiff
