// The search's kernel: the first place in a block of bytes where a pattern
// starts. Two of the pattern's bytes (its first, and the last that differs
// from the first) are looked for 64, 32 or 16 places at once, and only where
// both stand is the pattern compared whole: on most data few places pass,
// and on runs of one byte (a sparse file's zeros) the second byte tells them
// apart from the pattern.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dumpdiff {

// Which registers the places are looked at in: the widest the processor
// has (64 bytes, 32 or 16), or for the tests of the others at most 32, or 16.
enum class FindKernel { widest, avx2, narrow };

// The first s in [0, starts) where `pattern` (not empty) matches
// hay[s, s + pattern.size()); `hay` holds starts + pattern.size() - 1 bytes.
std::optional<std::size_t> FindBytes(const unsigned char* hay, std::size_t starts, const std::string& pattern,
                                     FindKernel kernel = FindKernel::widest);

}  // namespace dumpdiff
