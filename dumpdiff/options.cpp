/*
 * Turns the command line into a CommandLine or a single error text, and builds the help text. The
 * arguments are walked once, left to right: options go straight into the result, while operands
 * are gathered and checked after the walk. A table drives the options that take a number, so their
 * bounds serve both the check and the error message. The first problem ends the parse.
 */
#include "options.h"

#include <limits>

#include "processors.h"
#include "scan.h"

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
    // Tests before multiplying, so the sum neither passes `most` nor wraps, even when `most` is
    // the largest 64-bit value. With most = 25 and 2 already read, a 5 passes since (25 - 5) / 10
    // = 2, but a 6 fails since (25 - 6) / 10 = 1. The digit > most test keeps most - digit from
    // wrapping when `most` is below 9.
    if (digit > most || result > (most - digit) / 10) return false;
    result = result * 10 + digit;
  }
  // The lower bound can be judged only at the end, as the leading digits of a good number may be
  // below it. On failure `value` keeps what it had.
  if (result < least) return false;
  value = result;
  return true;
}

struct NumberOption {
  const char* name;
  std::uint64_t least;
  std::uint64_t most;
};

// Also marks an option without an upper bound, which RangeText then leaves out of its message.
constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
// --max starts at 1 because the scan takes a max_runs of 0 as no limit. --merge allows 0, which
// joins only runs that touch.
const NumberOption kNumberOptions[] = {
    {"--max", 1, kAny},
    {"--merge", 0, kAny},
    {"--threads", 1, kMostThreads},
    {"--chunk-size", 1, kLargestChunk},
};

std::string RangeText(const NumberOption& option) {
  std::string text = "a whole number";
  if (option.least > 0) text += " from " + std::to_string(option.least);
  if (option.most != kAny) text += " to " + std::to_string(option.most);
  return text;
}

// Each name in kNumberOptions needs its branch here, since a name that matches none stores
// nothing. The casts rely on the table's bounds having been checked.
void Store(CommandLine& line, const std::string& name, std::uint64_t value) {
  if (name == "--max") line.max_runs = value;
  if (name == "--merge") line.merge_gap = value;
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

}  // namespace

// Options and operands may mix, and a repeated number or colour option keeps its last value. The
// names are filled in only once every check has passed.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  std::vector<std::string> operands;
  bool options_end = false;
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
    // Only long options take '=': "--max=5" splits into "--max" and "5", while "-s=1" ends up as
    // an unknown option, quoted whole.
    const bool has_value = equals != std::string::npos && argument.compare(0, 2, "--") == 0;

    const NumberOption* number = nullptr;
    for (const NumberOption& option : kNumberOptions) {
      if (name == option.name) number = &option;
    }
    if (number != nullptr) {
      std::string value;
      if (has_value) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, so "--max --rows" reports '--rows' as
        // an invalid value.
        value = arguments[++i];
      } else {
        parsed.error = "option '" + name + "' requires an argument";
        return parsed;
      }
      std::uint64_t count = 0;
      if (!ParseCount(value, number->least, number->most, count)) {
        parsed.error = "invalid " + name + " value '" + value + "' (" + RangeText(*number) + ")";
        return parsed;
      }
      Store(line, name, count);
      continue;
    }
    if (name == "--color") {
      // WHEN is read only after '='; in "--color always" the second word is an operand.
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
    if (has_value) {
      // A flag added below belongs in this list too, or giving it a value reports it as unknown.
      if (name == "--quiet" || name == "--silent" || name == "--rows" || name == "--no-progress" ||
          name == "--help" || name == "--version") {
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
    } else if (argument == "--no-progress") {
      line.progress = false;
    } else if (argument == "--help") {
      line.help = true;
      // Returns before the operand checks, so help needs no file names and later arguments go
      // unread.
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
  // One stream cannot feed both sides. This holds after "--" as well, because only the text is
  // compared.
  if (operands[0] == "-" && operands[1] == "-") {
    parsed.error = "standard input ('-') can be only one of the two files";
    return parsed;
  }
  line.names[0] = operands[0];
  line.names[1] = operands[1];
  return parsed;
}

std::string HelpText() {
  // Asked once, so that the thread count and the chunk size shown agree.
  const unsigned processors = UsableProcessors();
  return "Usage: dumpdiff [OPTIONS] FILE1 FILE2\n"
         "List every run of differing bytes of two files, one line per run:\n"
         "  START-END COUNT\n"
         "START and END are hexadecimal offsets (at least 8 digits), COUNT is decimal.\n"
         "When one file is longer, a last line 'START-END COUNT only in NAME' names its tail.\n"
         "'-' as a file name reads standard input.\n"
         "\n"
         "  -s, --quiet, --silent   print nothing; the exit status tells\n"
         "      --max N             stop after N lines of runs\n"
         "      --merge GAP         join runs at most GAP equal bytes apart\n"
         "      --rows              each 16-byte line with a difference, both files' bytes\n"
         "      --color[=WHEN]      colour differing cells in --rows: auto, always, never\n"
         "      --threads N         compare with N threads (default: one per processor it\n"
         "                          may run on, here " + std::to_string(processors) + ")\n"
         "      --chunk-size BYTES  the size of each read (default: " + ChunkRuleText(processors) + ")\n"
         "      --no-progress       no progress line on standard error\n"
         "      --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "Exit status: 0 if the files are the same, 1 if they differ, 2 on trouble.\n";
}

}  // namespace dumpdiff
