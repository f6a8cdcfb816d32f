// Fibonacci hashing: a key multiplied by 2^64 over the golden ratio (made
// odd) carries every bit of the key into its top bits, which then index a
// table of a power-of-two size. The same constant steps splitmix64, which
// makes the gear hash's table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dumpdiff {

constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15u;

// The top 64 - `shift` bits of `key` times kGoldenGamma: a slot of a table
// of 2^(64 - shift) slots.
constexpr std::size_t FibonacciSlot(std::uint64_t key, unsigned shift) {
  return static_cast<std::size_t>((key * kGoldenGamma) >> shift);
}

}  // namespace dumpdiff
