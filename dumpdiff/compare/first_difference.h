// The fast equality test of the shift-following comparison: where two
// blocks stop agreeing.
#pragma once

#include <cstddef>

namespace dumpdiff {

// The index of the first byte where first[0..length) and second[0..length)
// differ, or `length` when they agree throughout. Equal stretches are passed
// 16 bytes at a time.
std::size_t FirstDifference(const unsigned char* first, const unsigned char* second,
                            std::size_t length);

// How many bytes before first[0] and second[0] agree, looking back at most
// `most` bytes: the length of the common stretch that ends just before them.
std::size_t CommonBefore(const unsigned char* first, const unsigned char* second,
                         std::size_t most);

}  // namespace dumpdiff
