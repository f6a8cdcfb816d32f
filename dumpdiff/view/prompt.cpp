/*
 * Edits a typed hexadecimal offset key by key and checks it on Enter. Open sets the side, the
 * sizes and an empty text; Press changes them, and hands Enter to the private method, which parses
 * the digits and compares the offset with the chosen file's size.
 */
#include "view/prompt.h"

#include <cctype>

#include "view/status_text.h"

namespace dumpdiff {

// Longer than an offset of 64 bits can be.
constexpr std::size_t kMostDigits = 16;

bool ParseHex(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.size() > kMostDigits) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Sixteen digits of 4 bits fill 64 bits exactly, so this cannot overflow. "1f" gives 1, then 1
    // * 16 + 15 = 31.
    result = result * 16 + static_cast<std::uint64_t>(digit);
  }
  value = result;
  return true;
}

void OffsetPrompt::Open(int side, const std::uint64_t sizes[2]) {
  open_ = true;
  side_ = side;
  sizes_[0] = sizes[0];
  sizes_[1] = sizes[1];
  typed_.clear();
  note_.clear();
}

OffsetPrompt::Answer OffsetPrompt::Enter() {
  Answer answer;
  std::uint64_t offset = 0;
  if (!ParseHex(typed_, offset)) {
    note_ = "type a hexadecimal offset, or Esc";
    return answer;
  }
  const std::uint64_t size = sizes_[side_];
  // Tested first, since size - 1 below would wrap round for an empty file.
  if (size == 0) {
    note_ = "the file is empty";
    return answer;
  }
  if (offset >= size) {
    note_ = "past the end: the last offset is " + Hex(size - 1, 1);
    return answer;
  }
  open_ = false;
  answer.kind = Answer::Kind::go;
  answer.side = side_;
  answer.offset = offset;
  return answer;
}

OffsetPrompt::Answer OffsetPrompt::Press(Key key, char c) {
  // Neither is a key pressed by the user, so the note stays on the screen.
  if (key == Key::resize || key == Key::none) return Answer{};
  note_.clear();
  Answer answer;
  switch (key) {
    case Key::escape:
      open_ = false;
      answer.kind = Answer::Kind::cancelled;
      break;
    case Key::tab: side_ = 1 - side_; break;
    case Key::backspace:
      if (!typed_.empty()) typed_.pop_back();
      break;
    case Key::erase_typed: typed_.clear(); break;
    case Key::enter: answer = Enter(); break;
    default: {
      // The <cctype> functions are undefined for negative values, which a plain char above 0x7f
      // may have.
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::isxdigit(u)) {
        if (typed_.size() < kMostDigits) typed_ += c;
        else note_ = "at most 16 digits";
      } else if ((c == 'x' || c == 'X') && typed_ == "0") {
        note_ = "the digits alone, without 0x";
      } else if (std::isprint(u)) {
        note_ = std::string("'") + c + "' is not a hexadecimal digit";
      } else if (c != '\0') {
        note_ = "not a hexadecimal digit";
      }
      break;
    }
  }
  return answer;
}

}  // namespace dumpdiff
