// The search prompt of /: which file is searched, the text typed, and what
// a key does to it. Enter takes the text as a pattern (search_pattern.h).
#pragma once

#include <string>

#include "view/characters.h"
#include "view/keys.h"

namespace dumpdiff {

class SearchPrompt {
 public:
  struct Answer {
    enum class Kind { editing, cancelled, search, refused };
    Kind kind = Kind::editing;
    int side = 0;         // search: the file, 0 or 1
    std::string pattern;  // search: the bytes to find
    std::string typed;    // search: as typed, for messages
    std::string message;  // refused: why
  };

  // `charset` and `codeset` as the pattern is parsed with.
  SearchPrompt(Charset charset, std::string codeset) : charset_(charset), codeset_(std::move(codeset)) {}
  void Open(int side);
  bool open() const { return open_; }
  int side() const { return side_; }
  const std::string& typed() const { return typed_; }
  // A key while open; `c` is the character typed with it, if any: letters
  // that are keys elsewhere (n, q, ...) are typed here.
  Answer Press(Key key, char c);

 private:
  Charset charset_;
  std::string codeset_;
  bool open_ = false;
  int side_ = 0;
  std::string typed_;
};

}  // namespace dumpdiff
