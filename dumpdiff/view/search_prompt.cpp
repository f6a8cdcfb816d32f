#include "view/search_prompt.h"

#include "view/search_pattern.h"

namespace dumpdiff {
namespace {

// What the prompt holds at most: a pattern of the longest kind in hex with
// blanks, and a little more.
constexpr std::size_t kMostTyped = 3 * kLongestPattern + 16;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

void SearchPrompt::Open(int side) {
  open_ = true;
  side_ = side;
  typed_.clear();
}

SearchPrompt::Answer SearchPrompt::Press(Key key, char c) {
  using Kind = Answer::Kind;
  Answer answer;
  switch (key) {
    case Key::escape:
      open_ = false;
      answer.kind = Kind::cancelled;
      break;
    case Key::tab: side_ = 1 - side_; break;
    case Key::erase_typed: typed_.clear(); break;
    case Key::backspace:
      // A whole character of the terminal's UTF-8.
      while (!typed_.empty() && IsContinuation(typed_.back())) typed_.pop_back();
      if (!typed_.empty()) typed_.pop_back();
      break;
    case Key::enter: {
      open_ = false;
      const ParsedPattern parsed = ParsePattern(typed_, charset_, codeset_);
      if (parsed.ok()) {
        answer.kind = Kind::search;
        answer.side = side_;
        answer.pattern = parsed.bytes;
        answer.typed = typed_;
      } else {
        answer.kind = Kind::refused;
        answer.message = "search: " + parsed.error;
      }
      break;
    }
    default:
      // Control characters are no text; bytes past 0x7f are the terminal's
      // multibyte characters.
      if (c != '\0' && (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) && typed_.size() < kMostTyped) {
        typed_ += c;
      }
      break;
  }
  return answer;
}

}  // namespace dumpdiff
