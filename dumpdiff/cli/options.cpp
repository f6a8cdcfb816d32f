#include "cli/options.h"

#include <limits>

#include "shifts/align.h"
#include "source/processors.h"
#include "scan/scan.h"
#ifndef _WIN32
#include "view/view_main.h"
#endif

namespace dumpdiff {
namespace {

// A decimal count: digits only, no sign, within [least, most].
bool ParseCount(const std::string& text, std::uint64_t least, std::uint64_t most,
                std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > most || result > (most - digit) / 10) return false;
    result = result * 10 + digit;
  }
  if (result < least) return false;
  value = result;
  return true;
}

struct NumberOption {
  const char* name;
  std::uint64_t least;
  std::uint64_t most;
};

constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
const NumberOption kNumberOptions[] = {
    {"--max", 1, kAny},
    {"--merge", 0, kAny},
    {"--threads", 1, kMostThreads},
    {"--chunk-size", 1, kLargestChunk},
    {"--window", kSmallestWindow, kLargestWindow},
};

// The units a size may end in (either case), largest first.
struct SizeUnit {
  char suffix;
  unsigned shift;  // the unit is 1 << shift bytes
};
constexpr SizeUnit kSizeUnits[] = {{'G', 30}, {'M', 20}, {'K', 10}};

// A size as the options take it: a count of the largest unit that divides
// it, or of bytes.
std::string SizeText(std::uint64_t bytes) {
  for (const SizeUnit& unit : kSizeUnits) {
    if (bytes != 0 && bytes % (std::uint64_t{1} << unit.shift) == 0) {
      return std::to_string(bytes >> unit.shift) + unit.suffix;
    }
  }
  return std::to_string(bytes);
}

std::string RangeText(const NumberOption& option) {
  if (std::string(option.name) == "--window") {
    return "a size in bytes from " + SizeText(option.least) + " to " + SizeText(option.most) +
           "; K, M and G multiply by 1024";
  }
  std::string text = "a whole number";
  if (option.least > 0) text += " from " + std::to_string(option.least);
  if (option.most != kAny) text += " to " + std::to_string(option.most);
  return text;
}

// A size in bytes: decimal digits, optionally followed by K, M or G
// (times 1024, 1024^2, 1024^3).
bool ParseSize(const std::string& text, std::uint64_t least, std::uint64_t most,
               std::uint64_t& value) {
  std::string digits = text;
  std::uint64_t unit = 1;
  if (!digits.empty()) {
    const char last = digits.back();
    for (const SizeUnit& size : kSizeUnits) {
      if (last == size.suffix || last == size.suffix - 'A' + 'a') unit = std::uint64_t{1} << size.shift;
    }
    if (unit != 1) digits.pop_back();
  }
  std::uint64_t count = 0;
  if (!ParseCount(digits, 0, most / unit, count)) return false;
  if (count * unit < least) return false;
  value = count * unit;
  return true;
}

void Store(CommandLine& line, const std::string& name, std::uint64_t value) {
  if (name == "--max") line.max_runs = value;
  if (name == "--merge") {
    line.merge_gap = value;
    line.merge_given = true;
  }
  if (name == "--window") line.window = static_cast<std::size_t>(value);
  if (name == "--threads") line.threads = static_cast<unsigned>(value);
  if (name == "--chunk-size") line.chunk_size = static_cast<std::size_t>(value);
}

// The default chunk, which follows the thread count where DefaultChunkSize
// makes it do so.
std::string ChunkRuleText(unsigned threads) {
  const std::string chunk = std::to_string(DefaultChunkSize(threads));
#ifdef _WIN32
  return chunk;
#else
  return "chosen from the thread\n"
         "                          count, here " + chunk;
#endif
}

#ifndef _WIN32
// The view's keys in short, from its key table, as the lines of --view's
// entry: after "keys:", wrapped within 76 columns.
std::string ViewKeysText() {
  constexpr std::size_t kIndent = 26;
  constexpr std::size_t kMostColumns = 76;
  std::string words = "with --shifts; keys:";
  bool first = true;
  for (const KeySummary& summary : kKeySummaries) {
    words += std::string(first ? " " : ", ") + summary.keys + " " + summary.meaning;
    first = false;
  }
  std::string text;
  std::string line(kIndent, ' ');
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    if (line.size() > kIndent && line.size() + 1 + word.size() > kMostColumns) {
      text += line + "\n";
      line.assign(kIndent, ' ');
    }
    if (line.size() > kIndent) line += ' ';
    line += word;
    start = end + 1;
  }
  return text + line + "\n";
}
#endif

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  std::vector<std::string> operands;
  bool options_end = false;
  bool charset_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos && argument.compare(0, 2, "--") == 0;
    // An option's required value: after '=', or the next argument.
    auto take_value = [&](std::string& value) {
      if (has_value) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        parsed.error = "option '" + name + "' requires an argument";
        return false;
      }
      return true;
    };

    const NumberOption* number = nullptr;
    for (const NumberOption& option : kNumberOptions) {
      if (name == option.name) number = &option;
    }
    if (number != nullptr) {
      std::string value;
      if (!take_value(value)) return parsed;
      std::uint64_t count = 0;
      const bool size = name == "--window";
      if (size ? !ParseSize(value, number->least, number->most, count)
               : !ParseCount(value, number->least, number->most, count)) {
        parsed.error = "invalid " + name + " value '" + value + "' (" + RangeText(*number) + ")";
        return parsed;
      }
      Store(line, name, count);
      continue;
    }
    if (name == "--color") {
      const std::string when = has_value ? argument.substr(equals + 1) : "auto";
      if (when == "auto") {
        line.colour = ColourWhen::automatic;
      } else if (when == "always") {
        line.colour = ColourWhen::always;
      } else if (when == "never") {
        line.colour = ColourWhen::never;
      } else {
        parsed.error = "invalid --color value '" + when + "' (auto, always or never)";
        return parsed;
      }
      continue;
    }
    if (name == "--charset") {
      std::string value;
      if (!take_value(value)) return parsed;
      if (value != "ascii" && value != "cp932") {
        parsed.error = "invalid --charset value '" + value + "' (ascii or cp932)";
        return parsed;
      }
      line.cp932 = value == "cp932";
      charset_given = true;
      continue;
    }
    if (has_value) {
      if (name == "--quiet" || name == "--silent" || name == "--rows" || name == "--no-progress" ||
          name == "--help" || name == "--version" || name == "--shifts" || name == "--json" || name == "--view") {
        parsed.error = "option '" + name + "' takes no value";
      } else {
        parsed.error = "unknown option '" + name + "'";
      }
      return parsed;
    }
    if (argument == "-s" || argument == "--quiet" || argument == "--silent") {
      line.quiet = true;
    } else if (argument == "--rows") {
      line.rows = true;
    } else if (argument == "--shifts") {
      line.shifts = true;
    } else if (argument == "--view") {
#ifdef _WIN32
      parsed.error = "--view is not part of the Windows build: use dumpview.exe to see two files";
      return parsed;
#else
      line.view = true;
#endif
    } else if (argument == "--json") {
      line.json = true;
    } else if (argument == "--no-progress") {
      line.progress = false;
    } else if (argument == "--help") {
      line.help = true;
      return parsed;
    } else if (argument == "--version") {
      line.version = true;
      return parsed;
    } else {
      parsed.error = "unknown option '" + argument + "'";
      return parsed;
    }
  }
  if (operands.size() < 2) {
    parsed.error = operands.empty() ? "missing operand" : "missing operand after '" + operands[0] + "'";
    return parsed;
  }
  if (operands.size() > 2) {
    parsed.error = "extra operand '" + operands[2] + "'";
    return parsed;
  }
  if (operands[0] == "-" && operands[1] == "-") {
    parsed.error = "standard input ('-') can be only one of the two files";
    return parsed;
  }
  if (charset_given && !line.view) {
    parsed.error = "--charset works only with --view";
    return parsed;
  }
  if (line.view && (line.quiet || line.rows || line.json || line.max_runs != 0)) {
    parsed.error = "--view shows the files; it cannot be combined with --quiet, --rows, --json or --max";
    return parsed;
  }
  if (!line.shifts && line.window != 0) {
    parsed.error = "--window works only with --shifts";
    return parsed;
  }
  if (line.json && line.rows) {
    parsed.error = "--json and --rows cannot be combined";
    return parsed;
  }
  line.names[0] = operands[0];
  line.names[1] = operands[1];
  return parsed;
}

std::string HelpText() {
  const unsigned processors = UsableProcessors();
  return "Usage: dumpdiff [OPTIONS] FILE1 FILE2\n"
         "List every run of differing bytes of two files, one line per run:\n"
         "  START-END COUNT\n"
         "START and END are hexadecimal offsets (at least 8 digits), COUNT is decimal.\n"
         "When one file is longer, a last line 'START-END COUNT only in NAME' names its tail.\n"
         "With --shifts, how FILE2 differs from FILE1 as inserted, deleted and changed bytes:\n"
         "  0001e240-0001e24f 0001e240-0001e24f changed\n"
         "  00002000 00002000-000023ff inserted\n"
         "  00003000-000030ff 00003400 deleted\n"
         "FILE1's range, then FILE2's; a lone offset is where the other file's bytes stand.\n"
         "'-' as a file name reads standard input.\n"
         "\n"
         "  -s, --quiet, --silent   print nothing; the exit status tells\n"
         "      --max N             stop after N lines of runs (of hunks with --shifts)\n"
         "      --merge GAP         join runs at most GAP equal bytes apart (with --shifts,\n"
         "                          hunks: into one changed hunk)\n"
         "      --shifts            follow inserted and deleted bytes: list hunks\n"
         "      --window SIZE       with --shifts: look this far ahead for where the files\n"
         "                          agree again (default " + SizeText(kDefaultWindow) +
         "; K, M, G suffixes)\n"
         "      --json              one JSON object per line instead of the text lines\n"
         "      --rows              each 16-byte line with a difference, both files' bytes;\n"
         "                          with --shifts, each hunk's lines in both files\n"
         "      --color[=WHEN]      colour differing cells in --rows: auto, always, never\n"
         "      --threads N         compare with N threads (default: one per processor it\n"
         "                          may run on, here " + std::to_string(processors) + ")\n"
         "      --chunk-size BYTES  the size of each read (default: " + ChunkRuleText(processors) + ")\n"
         "      --no-progress       no progress line on standard error\n"
#ifndef _WIN32
         "      --view              show both files side by side in the terminal, aligned\n" +
         ViewKeysText() +
         "      --charset CHARSET   the view's characters: ascii (default) or cp932,\n"
         "                          Shift-JIS double-byte characters drawn whole\n"
#endif
         "      --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "Exit status: 0 if the files are the same, 1 if they differ, 2 on trouble.\n";
}

}  // namespace dumpdiff
