// Where two blocks stop agreeing: the one equality test of both
// comparisons. Equal stretches are passed 16 bytes (two 64-bit lanes) at a
// time; only where a block differs are its bytes looked at one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/run.h"

namespace dumpdiff {

// The index of the first byte where first[0..length) and second[0..length)
// differ, or `length` when they agree throughout.
std::size_t FirstDifference(const unsigned char* first, const unsigned char* second,
                            std::size_t length);

// How many bytes before first[0] and second[0] agree, looking back at most
// `most` bytes: the length of the common stretch that ends just before them.
std::size_t CommonBefore(const unsigned char* first, const unsigned char* second,
                         std::size_t most);

// Whether needle[0..needle_length) occurs in hay[0..length): the places
// whose first two bytes match are found 16 at a time.
bool HoldsBytes(const unsigned char* hay, std::size_t length, const unsigned char* needle,
                std::size_t needle_length);

// Appends to `runs` the runs of differing bytes of first[0..length) and
// second[0..length), whose byte 0 lies at file offset `base`. A run that
// ends where the vector's last run ended one byte before `base` continues
// it.
void FindRuns(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, std::vector<Run>& runs);

}  // namespace dumpdiff
