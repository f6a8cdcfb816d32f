// Finding the far anchors of a stretch of bytes, the search's work past the
// near reach: the hot loop of a long insertion or deletion.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shifts/rolling_hash.h"
#include "shifts/shape.h"

namespace dumpdiff {

using Gram = GramHash<kMinimumAgreement>;

// The fingerprint of the kMinimumAgreement bytes that end at `last`.
inline std::uint64_t GramEndingAt(const unsigned char* last) {
  Gram gram;
  for (const unsigned char* at = last + 1 - kMinimumAgreement; at <= last; ++at) gram.Add(*at);
  return gram.value();
}

// Calls note(i), in order, for each far anchor that ends at bytes[i], i in
// [0, length); the kGearSpan - 1 bytes before bytes[0] are there too. Each
// step of one gear hash waits for the last, so four quarters of the bytes
// are hashed side by side (their anchors kept apart, then noted in order).
template <typename Note>
void FindFarAnchors(const unsigned char* bytes, std::size_t length, const Note& note) {
  const std::size_t quarter = length / 4;
  const unsigned char* const start[4] = {bytes, bytes + quarter, bytes + 2 * quarter, bytes + 3 * quarter};
  std::uint64_t warm[4] = {0, 0, 0, 0};
  for (int l = 0; l < 4; ++l) {
    for (const unsigned char* at = start[l] - (kGearSpan - 1); at < start[l]; ++at) warm[l] = NextGear(warm[l], *at);
  }
  // Far anchors are rare (one in 1,024 bytes): one test of the four at
  // once, whether any has its top kFarAnchorBits bits zero.
  constexpr std::uint64_t kBelow = std::uint64_t{1} << (64 - kFarAnchorBits);
  std::uint64_t g0 = warm[0], g1 = warm[1], g2 = warm[2], g3 = warm[3];
  const unsigned char *b0 = start[0], *b1 = start[1], *b2 = start[2], *b3 = start[3];
  thread_local std::vector<std::size_t> found[4];
  for (std::vector<std::size_t>& lane : found) lane.clear();
  for (std::size_t i = 0; i < quarter; ++i) {
    g0 = NextGear(g0, b0[i]);
    g1 = NextGear(g1, b1[i]);
    g2 = NextGear(g2, b2[i]);
    g3 = NextGear(g3, b3[i]);
    if (std::min(std::min(g0, g1), std::min(g2, g3)) < kBelow) {
      if (g0 < kBelow) found[0].push_back(i);
      if (g1 < kBelow) found[1].push_back(quarter + i);
      if (g2 < kBelow) found[2].push_back(2 * quarter + i);
      if (g3 < kBelow) found[3].push_back(3 * quarter + i);
    }
  }
  // The last quarter takes the bytes left over.
  for (std::size_t i = 4 * quarter; i < length; ++i) {
    g3 = NextGear(g3, bytes[i]);
    if (g3 < kBelow) found[3].push_back(i);
  }
  for (const std::vector<std::size_t>& lane : found) {
    for (std::size_t i : lane) note(i);
  }
}

}  // namespace dumpdiff
