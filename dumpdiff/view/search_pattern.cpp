/*
 * Parses a typed search pattern, hex digits mixed with quoted texts, into the bytes to look for.
 * ParsePattern walks the input once and appends to one byte string, so the parts join in the order
 * typed. A quoted text passes through ToCp932 when the charset is code page 932, and otherwise
 * keeps its bytes as typed. The first error ends the parse, and its message is returned in place
 * of bytes.
 */
#include "view/search_pattern.h"

#include <cerrno>
#include <iconv.h>

namespace dumpdiff {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The character that begins at `at`, whole where it is UTF-8, for a message.
std::string CharacterAt(const std::string& text, std::size_t at) {
  std::size_t end = at + 1;
  // From 0xc0 up a byte leads a UTF-8 sequence; the bytes of the form 10xxxxxx after it belong to
  // the same character.
  if (static_cast<unsigned char>(text[at]) >= 0xc0) {
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) ++end;
  }
  return text.substr(at, end - at);
}

// Converts a typed text from the terminal's codeset to code page 932.
ParsedPattern ToCp932(const std::string& text, const std::string& codeset) {
  ParsedPattern out;
  iconv_t handle = iconv_open("CP932", codeset.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    out.error = "cannot convert from " + codeset + " to Shift-JIS";
    return out;
  }
  // iconv takes a pointer to non-const input, hence the copy.
  std::string input = text;
  char* in_at = &input[0];
  std::size_t in_left = input.size();
  // A character of code page 932 takes at most two bytes, and no character
  // of a codeset fewer than one.
  std::string converted(2 * input.size() + 1, '\0');
  char* out_at = &converted[0];
  std::size_t out_left = converted.size();
  if (iconv(handle, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
    // iconv stops at the character it could not convert, so what it has consumed is that
    // character's position.
    const std::size_t failed_at = input.size() - in_left;
    if (errno == EINVAL) {
      out.error = "the text ends inside a character";
    } else {
      out.error = "no Shift-JIS character for '" + CharacterAt(input, failed_at) + "'";
    }
  } else {
    // Drops the part of the buffer that iconv did not fill.
    converted.resize(converted.size() - out_left);
    out.bytes = converted;
  }
  iconv_close(handle);
  return out;
}

}  // namespace

ParsedPattern ParsePattern(const std::string& typed, Charset charset, const std::string& codeset) {
  ParsedPattern out;
  std::string bytes;
  std::string group;  // the hex digits since the last blank or text
  auto end_group = [&] {
    // Digits pair only within a group: "7f45" and "7f 45" give the same two bytes, but "7 f" is an
    // error.
    if (group.size() % 2 != 0) {
      out.error = "odd number of hex digits in '" + group + "'";
      return false;
    }
    for (std::size_t k = 0; k < group.size(); k += 2) {
      bytes += static_cast<char>(HexDigit(group[k]) * 16 + HexDigit(group[k + 1]));
    }
    group.clear();
    return true;
  };
  std::size_t i = 0;
  while (i < typed.size()) {
    const char c = typed[i];
    if (IsBlank(c)) {
      if (!end_group()) return out;
      ++i;
    } else if (c == '"') {
      if (!end_group()) return out;
      std::string text;
      std::size_t k = i + 1;
      for (; k < typed.size() && typed[k] != '"'; ++k) {
        // A backslash escapes only a quote or another backslash; before anything else it stands
        // for itself.
        if (typed[k] == '\\' && k + 1 < typed.size() && (typed[k + 1] == '"' || typed[k + 1] == '\\')) ++k;
        text += typed[k];
      }
      if (k == typed.size()) {
        out.error = "the text has no closing quote";
        return out;
      }
      if (charset == Charset::cp932) {
        ParsedPattern converted = ToCp932(text, codeset);
        if (!converted.ok()) return converted;
        text = converted.bytes;
      }
      bytes += text;
      i = k + 1;
    } else if (HexDigit(c) >= 0) {
      group += c;
      ++i;
    } else {
      out.error = "not a hex digit: '" + CharacterAt(typed, i) + "'";
      return out;
    }
  }
  // The last group has no blank or quote after it to end it.
  if (!end_group()) return out;
  if (bytes.empty()) {
    out.error = "empty: type bytes in hex (7f 45) or a text in quotes (\"ELF\")";
  } else if (bytes.size() > kLongestPattern) {
    out.error = "longer than " + std::to_string(kLongestPattern) + " bytes";
  } else {
    out.bytes = bytes;
  }
  return out;
}

}  // namespace dumpdiff
