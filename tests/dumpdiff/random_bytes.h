// Random bytes from a seed, the same on every machine: the files of the
// core's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace dumpdiff_test {

inline std::string RandomBytes(std::size_t length, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; i += 8) {
    const std::uint64_t word = random();
    for (std::size_t k = 0; k < 8 && i + k < length; ++k) bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  return bytes;
}

}  // namespace dumpdiff_test
