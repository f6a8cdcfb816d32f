// The character column: printable ASCII and '.' for every other byte; or,
// with code page 932, Shift-JIS double-byte characters drawn whole (two
// terminal columns) and half-width kana, converted by the C library's iconv
// to the terminal's character set.
#pragma once

#include <cstdint>
#include <string>

#include "view/grid.h"

namespace dumpdiff {

enum class Charset { ascii, cp932 };

// A converter from code page 932 to `codeset` ("UTF-8", or the locale's).
class Cp932Text {
 public:
  explicit Cp932Text(const std::string& codeset);
  ~Cp932Text();
  Cp932Text(const Cp932Text&) = delete;
  Cp932Text& operator=(const Cp932Text&) = delete;
  bool ready() const { return handle_ != nullptr; }
  // The character of these 1 or 2 bytes in the codeset; empty when it has none.
  std::string Convert(const unsigned char* bytes, std::size_t count) const;

 private:
  void* handle_ = nullptr;
};

bool IsCp932Lead(unsigned char b);
bool IsCp932Trail(unsigned char b);
bool IsCp932Kana(unsigned char b);

// One pane row's character column: kRowColumns + 1 glyphs, each the text of
// one terminal column; "" where a double-byte character's right half stands.
// `carried` is the offset of a byte that the row above drew as the second
// half of its last character (none: ~0); it comes back set for the row below.
struct CharacterColumn {
  std::string glyphs[kRowColumns + 1];
};
CharacterColumn CharactersOf(const PaneRow& row, Charset charset, const Cp932Text* cp932, std::uint64_t& carried);

}  // namespace dumpdiff
