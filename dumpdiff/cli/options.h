// The command line: what the user asked for, or what is wrong with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/core_options.h"

namespace dumpdiff {

enum class ColourWhen { automatic, always, never };

struct CommandLine {
  bool quiet = false;
  bool rows = false;
  bool progress = true;
  bool help = false;
  bool version = false;
  ColourWhen colour = ColourWhen::automatic;
  std::uint64_t max_runs = 0;  // 0: every run
  std::uint64_t merge_gap = 0;
  unsigned threads = 0;        // 0: one per processor
  std::size_t chunk_size = 0;  // 0: DefaultReadSize() for the thread count, in either mode
  bool merge_given = false;
  bool shifts = false;       // follow inserted and deleted bytes
  bool json = false;         // one JSON object per line
  std::size_t window = 0;    // --shifts look-ahead; 0: the default
  bool view = false;         // the full-screen terminal view (not on Windows)
  bool cp932 = false;        // --charset cp932: the view's characters as Shift-JIS
  std::string names[2];
};

struct ParsedCommandLine {
  CommandLine line;
  std::string error;  // why the command line is wrong; empty when it is right
};

// `arguments` without the program's name, in UTF-8.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help, lines ending in "\n".
std::string HelpText();

}  // namespace dumpdiff
