// What the search prompt takes: bytes in hexadecimal ("7f 45 4c 46", the
// blanks optional) and texts in double quotes ("ELF"), in any order, joined
// into the bytes to find. A text is matched as the bytes the terminal typed;
// with code page 932 it is first converted from the terminal's character set
// to Shift-JIS. A pattern that cannot be taken comes back with the reason.
#pragma once

#include <cstddef>
#include <string>

#include "view/characters.h"

namespace dumpdiff {

// Longer patterns are refused: a search reads this much more than its
// blocks at every read.
constexpr std::size_t kLongestPattern = 4096;

struct ParsedPattern {
  std::string bytes;  // what to find; empty when the pattern was refused
  std::string error;  // why it was refused: "odd number of hex digits in '7f4'"
  bool ok() const { return error.empty(); }
};

// `typed` as the prompt holds it. In hexadecimal each group between blanks
// has an even number of digits ("7f454c46" or "7f 45 4c 46", not "7 f").
// In a text, \" stands for a quote and \\ for a backslash; any other
// backslash is itself. `codeset` is the terminal's, for code page 932.
ParsedPattern ParsePattern(const std::string& typed, Charset charset, const std::string& codeset);

}  // namespace dumpdiff
