// The texts the view shows besides the panes: the status line, the line of
// keys under it, the offset prompt and the help screen.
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
  bool merge_given = false;
  std::uint64_t merge_gap = 0;
};

std::string StatusLine(const StatusFacts& facts);
// The keys in short, under the status line.
std::string KeyLine();
// The offset prompt, with what is typed so far.
std::string PromptLine(const std::string& name, const std::string& typed);
// The help screen, from the key table.
std::vector<std::string> HelpLines();

}  // namespace dumpdiff
