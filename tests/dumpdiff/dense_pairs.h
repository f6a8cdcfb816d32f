// Pairs like two builds of one program, for the aligner's tests and its
// fuzz target: FILE2 is FILE1 with a 4-byte little-endian word changed every
// 16 to 256 bytes (a pointer into code that moved by up to 64 KiB), and,
// when asked, 1 to 64 bytes inserted or deleted after every so many changes
// (the code that moved).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "random_bytes.h"

namespace dumpdiff_test {

struct DensePair {
  std::string first, second;
  std::uint64_t changes = 0;       // words changed
  std::uint64_t planted_cost = 0;  // 4 a word changed, plus the bytes inserted and deleted
};

// `repetitive`: FILE1 made of a few short instruction-like strings and runs
// of one value, whose chance agreements at other shifts are many; else
// random bytes. `indel_every`: 0 for none.
inline DensePair MakeDensePair(std::uint64_t seed, std::size_t size, bool repetitive, unsigned indel_every) {
  std::mt19937_64 random(seed);
  DensePair pair;
  if (repetitive) {
    static const char* const pieces[] = {"\x48\x89\xe5", "\x48\x8b\x45\xf8", "\xe8", "\xc3", "\x55",
                                         "\x0f\x1f\x44\x00\x00", "\xcc\xcc\xcc\xcc\xcc\xcc\xcc\xcc",
                                         "\x00\x00\x00\x00", "\x48\x83\xec\x10", "\x89\x7d\xfc"};
    while (pair.first.size() < size) {
      const char* piece = pieces[random() % 10];
      pair.first.append(piece, piece[0] == 0 ? 4 : std::char_traits<char>::length(piece));
      if (random() % 4 == 0) {
        const std::uint64_t word = random();
        pair.first.append(reinterpret_cast<const char*>(&word), 4);
      }
    }
    pair.first.resize(size);
  } else {
    pair.first = RandomBytes(size, seed);
  }
  std::size_t at = 0;
  while (true) {
    const std::size_t next = at + 16 + random() % 241;
    if (next + 4 > size) break;
    pair.second.append(pair.first, at, next - at);
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) word |= std::uint32_t{static_cast<unsigned char>(pair.first[next + k])} << (8 * k);
    word += 1 + static_cast<std::uint32_t>(random() % 65536);
    for (int k = 0; k < 4; ++k) pair.second += static_cast<char>(word >> (8 * k));
    at = next + 4;
    ++pair.changes;
    pair.planted_cost += 4;
    if (indel_every != 0 && pair.changes % indel_every == 0) {
      const std::size_t length = 1 + random() % 64;
      if (random() % 2 == 0) {
        pair.second += RandomBytes(length, random());
      } else {
        at = std::min(size, at + length);
      }
      pair.planted_cost += length;
    }
  }
  pair.second.append(pair.first, at, std::string::npos);
  return pair;
}

}  // namespace dumpdiff_test
