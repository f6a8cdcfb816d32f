// The offset prompt of o and O: which file's offset is asked for, the
// digits typed, and what a key does to them.
#pragma once

#include <cstdint>
#include <string>

#include "view/keys.h"

namespace dumpdiff {

// A hexadecimal offset of up to 16 digits, either case; false otherwise.
bool ParseHex(const std::string& text, std::uint64_t& value);

class OffsetPrompt {
 public:
  // What a key pressed in the prompt asks of the view.
  struct Answer {
    enum class Kind { editing, cancelled, go, refused };
    Kind kind = Kind::editing;
    int side = 0;              // go: the file, 0 or 1
    std::uint64_t offset = 0;  // go: its offset
    std::string message;       // refused: why
  };

  void Open(int side);
  bool open() const { return open_; }
  int side() const { return side_; }
  const std::string& typed() const { return typed_; }
  // A key while open; `c` is the character typed for Key::character.
  Answer Press(Key key, char c);

 private:
  bool open_ = false;
  int side_ = 0;
  std::string typed_;
};

}  // namespace dumpdiff
