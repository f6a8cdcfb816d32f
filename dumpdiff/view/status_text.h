// The texts the view shows besides the panes: the status line, the line of
// keys under it, the offset prompt and the help screen, each laid out for a
// width: what matters most stays whole, the rest is shortened or left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/difference_index.h"

namespace dumpdiff {

// VALUE in hexadecimal, at least DIGITS digits.
std::string Hex(std::uint64_t value, int digits);
// "START-END", or the lone offset of an empty range.
std::string Range(std::uint64_t offset, std::uint64_t length, int digits);

// TEXT in at most WIDTH columns: whole when it fits, else its end after
// "...", so that a path keeps its file's name.
std::string CutFromLeft(const std::string& text, std::size_t width);
// A path's last part, after the last '/' (or '\\', Windows' separator).
std::string BaseName(const std::string& path);

// What the status line tells, gathered by the session.
struct StatusFacts {
  const std::string* names = nullptr;  // the two files'
  bool aligned = false;
  int digits = 8;
  std::string message;                  // the last key's answer, or empty
  std::string fault;                    // a read fault, described, or empty
  std::optional<std::uint64_t> top[2];  // the top row's offsets, when drawn
  std::optional<Difference> shown;      // the difference on the screen
  std::uint64_t found = 0;              // the differences known
  bool complete = false;
  std::uint64_t reached = 0;            // how far FILE1 has been compared
  bool waiting = false;                 // a jump waits for the comparison
  std::uint64_t progress = 0;           // where in FILE1 its run is
  std::uint64_t first_size = 0;
  bool empty[2] = {false, false};       // a file of no bytes, whose pane is empty
  bool merge_given = false;
  std::uint64_t merge_gap = 0;
};

// The status line in at most WIDTH columns. In order: the last key's answer,
// a read fault, the top row's offsets, the mode, the difference shown, the
// comparison's progress, the merge gap, the names. Where it does not fit the
// least needed goes first: the names' folders, the merge gap, the names
// (each pane's heading shows its own), the progress's offset and its "Esc
// stops", the offsets' leading zeros, the mode (hunk or run tells it), a
// tail's file name, FILE2's and FILE1's ranges of the difference; the place,
// the difference's number and kind and the percentage stay down to 76
// columns, the narrowest view. Narrower still, the progress's words and the
// count of differences go, and the line is cut after its last whole part.
std::string StatusLine(const StatusFacts& facts, int width);
// The keys in short, under the status line.
std::string KeyLine();

// The offset prompt laid out in WIDTH columns: its text, and the column of
// the cursor, after the typed digits. NOTE (why the last key or the offset
// was not taken) follows them.
struct PromptText {
  std::string text;
  int cursor = 0;
};
PromptText PromptLine(const std::string& name, const std::string& typed, const std::string& note, int width);

// The help screen, from the key table, with no line wider than WIDTH.
std::vector<std::string> HelpLines(int width);
// The line under a help screen taller than the terminal: which of its
// COUNT lines show from FIRST on, and the keys that scroll it.
std::string HelpScrollLine(std::size_t first, std::size_t shown, std::size_t count, int width);

// TEXT broken at spaces into lines of at most WIDTH columns; a word longer
// than a line is cut.
std::vector<std::string> Wrap(const std::string& text, std::size_t width);

}  // namespace dumpdiff
