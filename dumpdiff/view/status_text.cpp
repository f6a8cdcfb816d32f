#include "view/status_text.h"

#include <algorithm>
#include <cstdio>

#include "view/keys.h"

namespace dumpdiff {
namespace {

// The help screen's lines of keys: the key whose entry stands on the left,
// and the one on the right (Key::none: none), in the widths below.
struct HelpRow {
  Key left;
  Key right;
};
constexpr HelpRow kHelpRows[] = {
    {Key::down, Key::up},        {Key::page_down, Key::page_up}, {Key::home, Key::end},
    {Key::wheel_up, Key::none},  {Key::next, Key::previous},     {Key::go_first, Key::none},
    {Key::go_second, Key::none}, {Key::toggle, Key::none},       {Key::escape, Key::none},
    {Key::help, Key::quit},
};
constexpr std::size_t kLeftNamesWidth = 20;
constexpr std::size_t kLeftMeaningWidth = 24;
constexpr std::size_t kRightNamesWidth = 14;

const KeyBinding& EntryOf(Key key) {
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.key == key && binding.names != nullptr) return binding;
  }
  return kKeyBindings[0];  // every key of kHelpRows has an entry
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

unsigned Percent(std::uint64_t at, std::uint64_t size) {
  if (size == 0) return 100u;
  return static_cast<unsigned>(std::min<std::uint64_t>(100, at * 100 / size));
}

std::string DifferenceText(const StatusFacts& facts, const Difference& d) {
  const int digits = facts.digits;
  std::string text = std::string("  ") + (facts.aligned ? "hunk " : "run ") + std::to_string(d.number + 1) + "/" +
                     std::to_string(facts.found) + (facts.complete ? "" : "+") + " " +
                     Range(d.hunk.first_offset, d.hunk.first_length, digits);
  if (facts.aligned) {
    const HunkKind kind = d.hunk.kind();
    text += " " + Range(d.hunk.second_offset, d.hunk.second_length, digits) + " " +
            (kind == HunkKind::inserted ? "inserted" : kind == HunkKind::deleted ? "deleted" : "changed");
  } else if (d.only_in != 0) {
    text += " " + std::to_string(d.count) + " only in " + facts.names[d.only_in - 1];
  } else {
    text += " " + std::to_string(d.count);
  }
  return text;
}

}  // namespace

std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string Range(std::uint64_t offset, std::uint64_t length, int digits) {
  if (length == 0) return Hex(offset, digits);
  return Hex(offset, digits) + "-" + Hex(offset + length - 1, digits);
}

std::string StatusLine(const StatusFacts& facts) {
  std::string text = facts.names[0] + " | " + facts.names[1] + (facts.aligned ? "  aligned" : "  same offsets");
  if (facts.shown) text += DifferenceText(facts, *facts.shown);
  if (facts.waiting) {
    text += "  comparing " + Hex(facts.progress, facts.digits) + " " +
            std::to_string(Percent(facts.progress, facts.first_size)) + "%, Esc stops";
  } else if (facts.complete) {
    text += "  compared all";
  } else {
    text += "  compared " + std::to_string(Percent(facts.reached, facts.first_size)) + "%";
  }
  if (facts.merge_given) text += "  merge " + std::to_string(facts.merge_gap);
  if (!facts.fault.empty()) text = facts.fault + "  " + text;
  if (facts.top[0] && facts.top[1]) {
    text = "top " + Hex(*facts.top[0], facts.digits) + " " + Hex(*facts.top[1], facts.digits) + "  " + text;
  }
  if (!facts.message.empty()) text = facts.message + "  " + text;
  return text;
}

std::string KeyLine() {
  std::string text;
  for (const KeySummary& summary : kKeySummaries) {
    if (!text.empty()) text += "  ";
    text += std::string(summary.keys) + " " + summary.brief;
  }
  return text;
}

std::string PromptLine(const std::string& name, const std::string& typed) {
  return "Go to offset in " + name + " (hex, Tab: other file): " + typed;
}

std::vector<std::string> HelpLines() {
  std::vector<std::string> lines = {"dumpdiff --view: keys", ""};
  for (const HelpRow& row : kHelpRows) {
    const KeyBinding& left = EntryOf(row.left);
    std::string line = "  " + Padded(left.names, kLeftNamesWidth);
    if (row.right == Key::none) {
      line += left.meaning;
    } else {
      const KeyBinding& right = EntryOf(row.right);
      line += Padded(left.meaning, kLeftMeaningWidth) + Padded(right.names, kRightNamesWidth) + right.meaning;
    }
    lines.push_back(line);
  }
  lines.push_back("");
  lines.push_back("Cells: green (or reverse video) bytes differ; -- is a gap where the other");
  lines.push_back("file's bytes were inserted or deleted. Any key closes this help.");
  return lines;
}

}  // namespace dumpdiff
