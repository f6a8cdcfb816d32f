#include "cli/options.h"

#include <limits>

#include "compare/read_size.h"
#include "shifts/shape.h"
#include "source/processors.h"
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
    // Checked before multiplying, so `result` cannot pass `most` or overflow. With most 255 and
    // result 25, the digit 5 passes, as (255 - 5) / 10 is 25, but 6 does not, as (255 - 6) / 10 is
    // 24. The first test keeps most - digit from wrapping below zero.
    if (digit > most || result > (most - digit) / 10) return false;
    result = result * 10 + digit;
  }
  if (result < least) return false;
  // Set only on success; a refused text leaves the caller's value as it was.
  value = result;
  return true;
}

constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();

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
    // 2048 gives "2K", while 1536 is no whole number of K and stays "1536". Zero is divisible by
    // every unit and would read "0G" without the first test.
    if (bytes != 0 && bytes % (std::uint64_t{1} << unit.shift) == 0) {
      return std::to_string(bytes >> unit.shift) + unit.suffix;
    }
  }
  return std::to_string(bytes);
}

// What a count or a size option takes, for its error message.
std::string RangeText(bool size, std::uint64_t least, std::uint64_t most) {
  if (size) {
    return "a size in bytes from " + SizeText(least) + " to " + SizeText(most) + "; K, M and G multiply by 1024";
  }
  std::string text = "a whole number";
  if (least > 0) text += " from " + std::to_string(least);
  if (most != kAny) text += " to " + std::to_string(most);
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
      // The second comparison takes the small letter: 'K' - 'A' + 'a' is 'k'.
      if (last == size.suffix || last == size.suffix - 'A' + 'a') unit = std::uint64_t{1} << size.shift;
    }
    // A lone "K" leaves no digits, which ParseCount() refuses.
    if (unit != 1) digits.pop_back();
  }
  std::uint64_t count = 0;
  // Dividing the limit instead of multiplying the count rules out overflow: for "64K" the count 64
  // is held against most / 1024. The lower limit has to wait for the product, since a count of 64
  // may be too small while 64 K is not.
  if (!ParseCount(digits, 0, most / unit, count)) return false;
  if (count * unit < least) return false;
  value = count * unit;
  return true;
}

// The default chunk, which follows the thread count where DefaultReadSize
// makes it do so.
std::string ChunkRuleText(unsigned threads) {
  const std::string chunk = std::to_string(DefaultReadSize(threads));
#ifdef _WIN32
  return chunk;
#else
  return "chosen from the thread\n"
         "                          count, here " + chunk;
#endif
}

// The column where --help's descriptions start.
constexpr std::size_t kHelpColumn = 26;

#ifndef _WIN32
// The view's keys in short, from its key table, as the lines of --view's
// entry: after "keys:", wrapped within 76 columns.
std::string ViewKeysText() {
  constexpr std::size_t kIndent = kHelpColumn;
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

// What an option takes after it.
enum class Takes {
  nothing,
  count,          // a whole number in [least, most]
  size,           // a size in bytes (K, M, G) in [least, most]
  word,           // one of `words`, after '=' or as the next argument
  word_after_eq,  // one of `words` after '=', or the first of them without it
};

// The parse's state: the line it builds, and what only the whole line can
// check.
struct Parse {
  CommandLine& line;
  bool charset_given = false;
};

// One option: its names, what it takes, what it sets, and its --help entry.
// The table below is every option, in the order --help lists them.
struct OptionEntry {
  const char* names[3];  // the first, if short ("-s"), shown apart in --help
  Takes takes;
  const char* shown_value;  // after the names in --help ("N", "[=WHEN]")
  std::uint64_t least, most;
  const char* words[4];  // for a word, the ones it takes; null-ended
  // Sets what the option asks for: the number, or the word's index. An
  // error message, or null.
  const char* (*store)(Parse& parse, std::uint64_t value);
  bool ends_parse;  // --help and --version: the rest is not looked at
  bool help_on_windows;
  // The --help text: the first line's description, each further line with
  // the indent of the column, "\n" after each.
  std::string (*help)();
};

const std::string kHelpIndent(kHelpColumn, ' ');

std::string ViewHelp() {
#ifdef _WIN32
  return "";
#else
  return "show both files side by side in the terminal, aligned\n" + ViewKeysText();
#endif
}

const OptionEntry kOptions[] = {
    {{"-s", "--quiet", "--silent"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.quiet = true; return nullptr; }, false, true,
     [] { return std::string("print nothing; the exit status tells\n"); }},
    {{"--max"}, Takes::count, " N", 1, kAny, {},
     [](Parse& p, std::uint64_t v) -> const char* { p.line.max_runs = v; return nullptr; }, false, true,
     [] { return std::string("stop after N lines of runs (of hunks with --shifts)\n"); }},
    {{"--merge"}, Takes::count, " GAP", 0, kAny, {},
     [](Parse& p, std::uint64_t v) -> const char* {
       p.line.merge_gap = v;
       p.line.merge_given = true;
       return nullptr;
     },
     false, true,
     [] {
       return "join runs at most GAP equal bytes apart (with --shifts,\n" + kHelpIndent +
              "hunks: into one changed hunk)\n";
     }},
    {{"--shifts"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.shifts = true; return nullptr; }, false, true,
     [] { return std::string("follow inserted and deleted bytes: list hunks\n"); }},
    {{"--window"}, Takes::size, " SIZE", kSmallestWindow, kLargestWindow, {},
     [](Parse& p, std::uint64_t v) -> const char* {
       p.line.window = static_cast<std::size_t>(v);
       return nullptr;
     },
     false, true,
     [] {
       return "with --shifts: look this far ahead for where the files\n" + kHelpIndent + "agree again (default " +
              SizeText(kDefaultWindow) + "; K, M, G suffixes)\n";
     }},
    {{"--json"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.json = true; return nullptr; }, false, true,
     [] { return std::string("one JSON object per line instead of the text lines\n"); }},
    {{"--rows"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.rows = true; return nullptr; }, false, true,
     [] {
       return "each 16-byte line with a difference, both files' bytes;\n" + kHelpIndent +
              "with --shifts, each hunk's lines in both files\n";
     }},
    {{"--color"}, Takes::word_after_eq, "[=WHEN]", 0, 0, {"auto", "always", "never"},
     [](Parse& p, std::uint64_t v) -> const char* {
       const ColourWhen whens[] = {ColourWhen::automatic, ColourWhen::always, ColourWhen::never};
       p.line.colour = whens[v];
       return nullptr;
     },
     false, true, [] { return std::string("colour differing cells in --rows: auto, always, never\n"); }},
    {{"--threads"}, Takes::count, " N", 1, kMostThreads, {},
     [](Parse& p, std::uint64_t v) -> const char* {
       p.line.threads = static_cast<unsigned>(v);
       return nullptr;
     },
     false, true,
     [] {
       return "compare with N threads (default: one per processor it\n" + kHelpIndent + "may run on, here " +
              std::to_string(UsableProcessors()) + ")\n";
     }},
    {{"--chunk-size"}, Takes::count, " BYTES", 1, kLargestReadSize, {},
     [](Parse& p, std::uint64_t v) -> const char* {
       p.line.chunk_size = static_cast<std::size_t>(v);
       return nullptr;
     },
     false, true, [] { return "the size of each read (default: " + ChunkRuleText(UsableProcessors()) + ")\n"; }},
    {{"--no-progress"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.progress = false; return nullptr; }, false, true,
     [] { return std::string("no progress line on standard error\n"); }},
    {{"--view"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* {
#ifdef _WIN32
       (void)p;
       return "--view is not part of the Windows build: use dumpview.exe to see two files";
#else
       p.line.view = true;
       return nullptr;
#endif
     },
     false, false, ViewHelp},
    {{"--charset"}, Takes::word, " CHARSET", 0, 0, {"ascii", "cp932"},
     [](Parse& p, std::uint64_t v) -> const char* {
       p.line.cp932 = v == 1;
       p.charset_given = true;
       return nullptr;
     },
     false, false,
     [] {
       return "the view's characters: ascii (default) or cp932,\n" + kHelpIndent +
              "Shift-JIS double-byte characters drawn whole\n";
     }},
    {{"--help"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.help = true; return nullptr; }, true, true,
     [] { return std::string("show this help and exit\n"); }},
    {{"--version"}, Takes::nothing, "", 0, 0, {},
     [](Parse& p, std::uint64_t) -> const char* { p.line.version = true; return nullptr; }, true, true,
     [] { return std::string("show the version and exit\n"); }},
};

const OptionEntry* FindOption(const std::string& name) {
  for (const OptionEntry& option : kOptions) {
    for (const char* known : option.names) {
      if (known != nullptr && name == known) return &option;
    }
  }
  return nullptr;
}

// "ascii or cp932", "auto, always or never".
std::string WordsText(const char* const words[4]) {
  std::string text;
  for (int k = 0; k < 4 && words[k] != nullptr; ++k) {
    if (k > 0) text += k + 1 < 4 && words[k + 1] != nullptr ? ", " : " or ";
    text += words[k];
  }
  return text;
}

// The value of `option`, as written: its number, or its word's index; false
// with the error set when it is wrong.
bool ValueOf(const OptionEntry& option, const std::string& name, const std::string& text, std::uint64_t& value,
             std::string& error) {
  if (option.takes == Takes::count || option.takes == Takes::size) {
    const bool size = option.takes == Takes::size;
    if (size ? ParseSize(text, option.least, option.most, value) : ParseCount(text, option.least, option.most, value)) {
      return true;
    }
    error = "invalid " + name + " value '" + text + "' (" + RangeText(size, option.least, option.most) + ")";
    return false;
  }
  for (std::uint64_t k = 0; k < 4 && option.words[k] != nullptr; ++k) {
    if (text == option.words[k]) {
      value = k;
      return true;
    }
  }
  error = "invalid " + name + " value '" + text + "' (" + WordsText(option.words) + ")";
  return false;
}

// One option at arguments[i] (i moves past a value taken from the next
// argument): false with the error set when it is wrong, or with `stop`
// set when the rest is not looked at.
bool TakeOption(const std::vector<std::string>& arguments, std::size_t& i, Parse& parse, std::string& error,
                bool& stop) {
  const std::string& argument = arguments[i];
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  const bool has_value = equals != std::string::npos && argument.compare(0, 2, "--") == 0;
  // "-s=1" is no option's name.
  const OptionEntry* option = FindOption(has_value || equals == std::string::npos ? name : argument);
  if (option == nullptr) {
    error = "unknown option '" + (has_value ? name : argument) + "'";
    return false;
  }
  std::string text;
  switch (option->takes) {
    case Takes::nothing:
      if (has_value) {
        error = "option '" + name + "' takes no value";
        return false;
      }
      break;
    case Takes::word_after_eq:
      text = has_value ? argument.substr(equals + 1) : option->words[0];
      break;
    case Takes::count:
    case Takes::size:
    case Takes::word:
      if (has_value) {
        text = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        text = arguments[++i];
      } else {
        error = "option '" + name + "' requires an argument";
        return false;
      }
      break;
  }
  std::uint64_t value = 0;
  if (option->takes != Takes::nothing && !ValueOf(*option, name, text, value, error)) return false;
  if (const char* refused = option->store(parse, value)) {
    error = refused;
    return false;
  }
  stop = option->ends_parse;
  return true;
}

// What only the whole line can tell: the operands and the options that
// go together or not.
std::string CheckLine(const std::vector<std::string>& operands, const Parse& parse) {
  const CommandLine& line = parse.line;
  if (operands.size() < 2) {
    return operands.empty() ? "missing operand" : "missing operand after '" + operands[0] + "'";
  }
  if (operands.size() > 2) return "extra operand '" + operands[2] + "'";
  if (operands[0] == "-" && operands[1] == "-") return "standard input ('-') can be only one of the two files";
  if (parse.charset_given && !line.view) return "--charset works only with --view";
  if (line.view && (line.quiet || line.rows || line.json || line.max_runs != 0)) {
    return "--view shows the files; it cannot be combined with --quiet, --rows, --json or --max";
  }
  if (!line.shifts && line.window != 0) return "--window works only with --shifts";
  if (line.json && line.rows) return "--json and --rows cannot be combined";
  return "";
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Parse parse{parsed.line};
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else {
      bool stop = false;
      if (!TakeOption(arguments, i, parse, parsed.error, stop) || stop) return parsed;
    }
  }
  parsed.error = CheckLine(operands, parse);
  if (parsed.error.empty()) {
    parsed.line.names[0] = operands[0];
    parsed.line.names[1] = operands[1];
  }
  return parsed;
}

std::string HelpText() {
  std::string text =
      "Usage: dumpdiff [OPTIONS] FILE1 FILE2\n"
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
      "\n";
  for (const OptionEntry& option : kOptions) {
#ifdef _WIN32
    if (!option.help_on_windows) continue;
#endif
    // "  -s, --quiet, --silent", "      --max N".
    std::string names = option.names[0][1] == '-' ? "      " : "  ";
    for (int k = 0; k < 3 && option.names[k] != nullptr; ++k) {
      names += std::string(k > 0 ? ", " : "") + option.names[k];
    }
    names += option.shown_value;
    names.resize(std::max(names.size() + 1, kHelpColumn), ' ');
    text += names + option.help();
  }
  return text +
         "\n"
         "Exit status: 0 if the files are the same, 1 if they differ, 2 on trouble.\n";
}

}  // namespace dumpdiff
