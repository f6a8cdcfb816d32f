// The offset prompt of o and O: which file's offset is asked for, the
// digits typed, what a key does to them, and why a key or an offset was
// not taken.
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
    enum class Kind { editing, cancelled, go };
    Kind kind = Kind::editing;
    int side = 0;              // go: the file, 0 or 1
    std::uint64_t offset = 0;  // go: its offset, inside the file
  };

  // Asks for an offset of file SIDE (0 or 1) of files of SIZES bytes.
  void Open(int side, const std::uint64_t sizes[2]);
  bool open() const { return open_; }
  int side() const { return side_; }
  const std::string& typed() const { return typed_; }
  // Why the last key was not taken, or the offset typed: shown beside the
  // digits until the next key. Empty when all went well.
  const std::string& note() const { return note_; }
  // A key while open; `c` is the character typed for Key::character. The
  // prompt stays open on an offset it cannot take, and says why.
  Answer Press(Key key, char c);

 private:
  Answer Enter();

  bool open_ = false;
  int side_ = 0;
  std::uint64_t sizes_[2] = {0, 0};
  std::string typed_;
  std::string note_;
};

}  // namespace dumpdiff
