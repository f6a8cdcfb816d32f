// The two rolling hashes of the shift-following comparison, both computed
// one byte at a time as a file is passed.
#pragma once

#include <cstdint>

#include "shifts/fibonacci_hash.h"
#include "shifts/shape.h"

namespace dumpdiff {

// Content-defined anchors: a gear hash (shift one bit, add a random value
// for the byte), which depends only on the last kGearSpan bytes (shape.h),
// so the same bytes give the same anchors wherever they lie.
struct GearTable {
  std::uint64_t value[256];
  constexpr GearTable() : value() {
    std::uint64_t state = kGoldenGamma;
    for (int i = 0; i < 256; ++i) {
      // splitmix64
      state += kGoldenGamma;
      std::uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
      value[i] = z ^ (z >> 31);
    }
  }
};
inline constexpr GearTable kGear{};
static_assert(kGearSpan == 64, "a byte leaves the 64-bit gear hash after 64 shifts");

inline std::uint64_t NextGear(std::uint64_t gear, unsigned char byte) {
  return (gear << 1) + kGear.value[byte];
}
// An anchor ends where the gear hash's top kAnchorBits bits are zero
// (about once in kAnchorSpacing bytes). The far anchors, the only ones
// sought past the near reach, are those whose top kFarAnchorBits bits are
// zero; they are found four lanes at a time in far_anchors.h.
inline bool IsAnchor(std::uint64_t gear) { return (gear >> (64 - kAnchorBits)) == 0; }

// The fingerprint of the last `Span` bytes: a polynomial hash modulo 2^64,
// the byte leaving the span taken out as the new one comes in.
template <unsigned Span>
class GramHash {
 public:
  static constexpr std::uint64_t kBase = 0x100000001b3u;
  static constexpr std::uint64_t Power() {
    std::uint64_t p = 1;
    for (unsigned i = 0; i < Span; ++i) p *= kBase;
    return p;
  }
  void Add(unsigned char byte) { value_ = value_ * kBase + byte + 1; }
  void Roll(unsigned char byte, unsigned char leaving) {
    value_ = value_ * kBase + byte + 1 - kPower * (std::uint64_t{leaving} + 1);
  }
  std::uint64_t value() const { return value_; }

 private:
  static constexpr std::uint64_t kPower = Power();
  std::uint64_t value_ = 0;
};

}  // namespace dumpdiff
