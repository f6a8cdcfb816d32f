/*
 * Turns a row of byte cells into glyphs, joining CP932 lead and trail bytes into one character
 * over two cells through iconv. Rows must be passed in display order with the same `carried`: it
 * holds the offset of a trail byte that the row above has already drawn, or all ones for none.
 * Bytes with no glyph become dots.
 */
#include "view/characters.h"

#include <iconv.h>

namespace dumpdiff {

Cp932Text::Cp932Text(const std::string& codeset) {
  iconv_t handle = iconv_open(codeset.c_str(), "CP932");
  // On failure Convert finds no handle and returns an empty string, which CharactersOf shows as a
  // dot.
  if (handle != reinterpret_cast<iconv_t>(-1)) handle_ = handle;
}

Cp932Text::~Cp932Text() {
  if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

// Takes one or two bytes, as `in` has room for no more. Though const, it changes the descriptor's
// state, so threads must not share one object at the same time.
std::string Cp932Text::Convert(const unsigned char* bytes, std::size_t count) const {
  if (!handle_) return "";
  char in[2] = {static_cast<char>(bytes[0]), count > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char out[16];
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = count;
  std::size_t out_left = sizeof out;
  // Null arguments reset the descriptor, so a failed conversion leaves nothing behind for this
  // one.
  iconv(static_cast<iconv_t>(handle_), nullptr, nullptr, nullptr, nullptr);
  if (iconv(static_cast<iconv_t>(handle_), &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
    return "";
  }
  return std::string(out, static_cast<std::size_t>(out_at - out));
}

bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc); }
bool IsCp932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc); }
bool IsCp932Kana(unsigned char b) { return b >= 0xa1 && b <= 0xdf; }

namespace {

bool HasByte(const Cell& cell) { return cell.mark != Mark::gap && cell.mark != Mark::blank && cell.mark != Mark::unread; }

std::string Blank(const Cell& cell) { return cell.mark == Mark::unread ? "?" : " "; }

}  // namespace

CharacterColumn CharactersOf(const PaneRow& row, Charset charset, const Cp932Text* cp932, std::uint64_t& carried) {
  CharacterColumn out;
  out.glyphs[kRowColumns] = " ";
  const std::uint64_t carried_in = carried;
  carried = ~std::uint64_t{0};
  int i = 0;
  while (i < kRowColumns) {
    const Cell& cell = row.cells[i];
    if (!HasByte(cell)) {
      out.glyphs[i++] = Blank(cell);
      continue;
    }
    const unsigned char b = cell.byte;
    // The second half of the row above's last character.
    if (i == 0 && cell.at == carried_in) {
      out.glyphs[i++] = " ";
      continue;
    }
    if (charset == Charset::cp932 && cp932 && IsCp932Lead(b)) {
      int trail = -1;
      if (i + 1 < kRowColumns) {
        const Cell& next = row.cells[i + 1];
        // Cells side by side in the row need not be adjacent in the file, so the offsets decide.
        if (HasByte(next) && next.at == cell.at + 1) trail = next.byte;
      } else {
        trail = row.following;
      }
      // Without a valid trail the lead becomes a dot, and the next byte is then judged on its own.
      if (trail >= 0 && IsCp932Trail(static_cast<unsigned char>(trail))) {
        const unsigned char pair[2] = {b, static_cast<unsigned char>(trail)};
        std::string glyph = cp932->Convert(pair, 2);
        if (!glyph.empty()) {
          out.glyphs[i] = glyph;
          // For a lead in the last column this is the extra slot past the row, which otherwise
          // holds a space.
          out.glyphs[i + 1] = "";
          if (i + 1 == kRowColumns) carried = cell.at + 1;
          i += 2;
          continue;
        }
      }
    }
    if (b >= 0x20 && b <= 0x7e) {
      out.glyphs[i] = std::string(1, static_cast<char>(b));
    } else if (charset == Charset::cp932 && cp932 && IsCp932Kana(b)) {
      std::string glyph = cp932->Convert(&b, 1);
      out.glyphs[i] = glyph.empty() ? "." : glyph;
    } else {
      out.glyphs[i] = ".";
    }
    ++i;
  }
  return out;
}

}  // namespace dumpdiff
