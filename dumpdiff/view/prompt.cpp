#include "view/prompt.h"

#include <cctype>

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
    result = result * 16 + static_cast<std::uint64_t>(digit);
  }
  value = result;
  return true;
}

void OffsetPrompt::Open(int side) {
  open_ = true;
  side_ = side;
  typed_.clear();
}

OffsetPrompt::Answer OffsetPrompt::Press(Key key, char c) {
  using Kind = Answer::Kind;
  Answer answer;
  switch (key) {
    case Key::escape:
      open_ = false;
      answer.kind = Kind::cancelled;
      break;
    case Key::tab: side_ = 1 - side_; break;
    case Key::backspace:
      if (!typed_.empty()) typed_.pop_back();
      break;
    case Key::enter:
      open_ = false;
      if (ParseHex(typed_, answer.offset)) {
        answer.kind = Kind::go;
        answer.side = side_;
      } else {
        answer.kind = Kind::refused;
        answer.message = "not a hexadecimal offset: '" + typed_ + "'";
      }
      break;
    default:
      if (typed_.size() < kMostDigits && std::isxdigit(static_cast<unsigned char>(c))) typed_ += c;
      break;
  }
  return answer;
}

}  // namespace dumpdiff
