#include "view/status_text.h"

#include <algorithm>
#include <cstdio>

#include "view/keys.h"

namespace dumpdiff {
namespace {

// The help screen's lines of keys: the key whose entry stands on the left,
// and the one on the right (Key::none: none), in the widths below. Where the
// two do not fit across, each entry takes a line of its own.
struct HelpRow {
  Key left;
  Key right;
};
constexpr HelpRow kHelpRows[] = {
    {Key::down, Key::up},        {Key::page_down, Key::page_up}, {Key::home, Key::end},
    {Key::wheel_up, Key::none},  {Key::mouse, Key::none},        {Key::next, Key::previous},
    {Key::go_first, Key::none},  {Key::go_second, Key::none},    {Key::erase_typed, Key::none},
    {Key::toggle, Key::none},    {Key::escape, Key::none},       {Key::repaint, Key::none},
    {Key::help, Key::quit},
};
constexpr std::size_t kHelpIndent = 2;
constexpr std::size_t kLeftNamesWidth = 20;
constexpr std::size_t kLeftMeaningWidth = 24;
constexpr std::size_t kRightNamesWidth = 14;
// Below this many columns for a meaning, it starts on the line under its key.
constexpr std::size_t kLeastMeaningWidth = 20;

constexpr const char* kHelpNotes[] = {
    "Cells: green (or reverse video) where the two files' bytes differ, in the character column too; "
    "equal bytes never, also inside a changed hunk. -- is a gap where the other file's bytes were inserted "
    "or deleted.",
    "n and N step from the difference landed on, or after o, O or s from the one on the top row; --merge "
    "groups the steps only.",
    "In the o/O prompt: Backspace erases a digit, Ctrl-U all of them, Tab switches the file, Enter goes, "
    "Esc gives up.",
    "Up, Down, Page Up, Page Down, Home and End scroll this help; any other key closes it.",
};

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

// What the status line keeps, each given up in turn (kGiveUp) until the
// line fits.
struct Keep {
  bool folders = true;          // the names whole, not only their last parts
  bool merge = true;
  bool names = true;
  bool progress_offset = true;  // "comparing 0012ab00 45%" rather than "comparing 45%"
  bool esc_stops = true;
  bool zeros = true;            // offsets in the pair's digits, not without leading zeros
  bool mode = true;
  bool tail_name = true;        // "only in NAME" rather than "only in FILE2"
  bool second_range = true;     // FILE2's range of a hunk
  bool first_range = true;      // the difference's range (FILE1's of a hunk)
  bool progress_words = true;   // "comparing 45%" rather than "45%"
  bool count = true;            // "hunk 1/50000+" rather than "hunk 1"
};
constexpr bool Keep::*kGiveUp[] = {
    &Keep::folders,        &Keep::merge,        &Keep::names,       &Keep::progress_offset,
    &Keep::esc_stops,      &Keep::zeros,        &Keep::mode,        &Keep::tail_name,
    &Keep::second_range,   &Keep::first_range,  &Keep::progress_words, &Keep::count,
};

std::string NameOf(const StatusFacts& facts, int side, const Keep& keep) {
  return keep.folders ? facts.names[side] : BaseName(facts.names[side]);
}

std::string DifferenceText(const StatusFacts& facts, const Difference& d, const Keep& keep) {
  const int digits = keep.zeros ? facts.digits : 1;
  std::string text = std::string(facts.aligned ? "hunk " : "run ") + std::to_string(d.number + 1);
  if (keep.count) text += "/" + std::to_string(facts.found) + (facts.complete ? "" : "+");
  const std::string first = Range(d.hunk.first_offset, d.hunk.first_length, digits);
  if (facts.aligned) {
    if (keep.first_range) text += " " + first;
    if (keep.first_range && keep.second_range) text += " " + Range(d.hunk.second_offset, d.hunk.second_length, digits);
    const HunkKind kind = d.hunk.kind();
    text += kind == HunkKind::inserted ? " inserted" : kind == HunkKind::deleted ? " deleted" : " changed";
  } else {
    if (keep.first_range) text += " " + first + " " + std::to_string(d.count);
    if (d.only_in != 0) {
      text += " only in " + (keep.tail_name ? NameOf(facts, d.only_in - 1, keep) : d.only_in == 1 ? "FILE1" : "FILE2");
    }
  }
  return text;
}

std::string ProgressText(const StatusFacts& facts, const Keep& keep) {
  const std::string percent = std::to_string(Percent(facts.waiting ? facts.progress : facts.reached, facts.first_size)) + "%";
  if (!keep.progress_words) return facts.complete && !facts.waiting ? "all" : percent;
  if (facts.waiting) {
    std::string text = "comparing ";
    if (keep.progress_offset) text += Hex(facts.progress, keep.zeros ? facts.digits : 1) + " ";
    text += percent;
    if (keep.esc_stops) text += ", Esc stops";
    return text;
  }
  if (facts.complete) return "compared all";
  return "compared " + percent;
}

std::string Compose(const StatusFacts& facts, const Keep& keep) {
  std::vector<std::string> parts;
  if (!facts.message.empty()) parts.push_back(facts.message);
  if (!facts.fault.empty()) parts.push_back(facts.fault);
  if (facts.top[0] && facts.top[1]) {
    const int digits = keep.zeros ? facts.digits : 1;
    parts.push_back("top " + Hex(*facts.top[0], digits) + " " + Hex(*facts.top[1], digits));
  }
  if (keep.mode) parts.push_back(facts.aligned ? "aligned" : "same offsets");
  // An empty file's pane is empty: the line says why, whatever else it
  // gives up.
  for (int side = 0; side < 2; ++side) {
    if (!facts.empty[side]) continue;
    parts.push_back((keep.names ? NameOf(facts, side, keep) : side == 0 ? "FILE1" : "FILE2") + " empty");
  }
  if (facts.shown) parts.push_back(DifferenceText(facts, *facts.shown, keep));
  parts.push_back(ProgressText(facts, keep));
  if (facts.merge_given && keep.merge) parts.push_back("merge " + std::to_string(facts.merge_gap));
  if (keep.names) parts.push_back(NameOf(facts, 0, keep) + " | " + NameOf(facts, 1, keep));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "  ") + part;
  return text;
}

// TEXT as lines of at most WIDTH columns, the first after FIRST, the others
// after INDENT spaces.
void WrapInto(std::vector<std::string>& lines, const std::string& first, const std::string& text,
              std::size_t indent, std::size_t width) {
  if (first.size() + kLeastMeaningWidth <= width || first.size() + text.size() <= width) {
    const std::vector<std::string> wrapped = Wrap(text, width - first.size());
    lines.push_back(first + wrapped.front());
    for (std::size_t i = 1; i < wrapped.size(); ++i) lines.push_back(std::string(indent, ' ') + wrapped[i]);
    return;
  }
  // Too narrow for the meaning beside its key: the key, then the meaning
  // under it, indented a little.
  std::string key = first;
  while (!key.empty() && key.back() == ' ') key.pop_back();
  lines.push_back(key.substr(0, width));
  const std::size_t under = std::min<std::size_t>(2 * kHelpIndent, width - 1);
  for (const std::string& line : Wrap(text, width - under)) lines.push_back(std::string(under, ' ') + line);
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

std::string CutFromLeft(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  constexpr std::size_t kMark = 3;  // "..."
  if (width <= kMark) return text.substr(text.size() - width);
  return "..." + text.substr(text.size() - (width - kMark));
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    while (word.size() > width) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::string StatusLine(const StatusFacts& facts, int width) {
  const std::size_t room = static_cast<std::size_t>(std::max(width, 0));
  Keep keep;
  std::string text = Compose(facts, keep);
  std::size_t given_up = 0;
  while (text.size() > room && given_up < std::size(kGiveUp)) {
    keep.*kGiveUp[given_up++] = false;
    text = Compose(facts, keep);
  }
  // Taken back, the most needed first, where it still fits: giving up a
  // later part may have made room for an earlier one.
  for (std::size_t i = given_up; i-- > 0;) {
    keep.*kGiveUp[i] = true;
    const std::string longer = Compose(facts, keep);
    if (longer.size() <= room) {
      text = longer;
    } else {
      keep.*kGiveUp[i] = false;
    }
  }
  if (text.size() > room) {
    // Cut after the last part that fits whole, where one does.
    const std::size_t between = text.rfind("  ", room);
    text.resize(between != std::string::npos && between > 0 ? between : room);
  }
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

PromptText PromptLine(const std::string& name, const std::string& typed, const std::string& note, int width) {
  const std::size_t room = static_cast<std::size_t>(std::max(width, 1));
  const std::string after = note.empty() ? "" : "  " + note;
  const std::string base = BaseName(name);
  // The label shortened until the digits, the cursor and the note fit.
  const std::string labels[] = {
      "Go to offset in " + name + " (hex, Tab: other file): ",
      "Go to offset in " + base + " (hex, Tab: other file): ",
      "Go to offset in " + base + ": ",
      "Offset in " + base + ": ",
  };
  const std::size_t needed = typed.size() + 1 + after.size();
  std::string label;
  for (const std::string& candidate : labels) {
    if (candidate.size() + needed <= room) {
      label = candidate;
      break;
    }
  }
  // Else the file's name cut from the left, where enough of it shows.
  constexpr std::size_t kLeastName = 8;
  const std::string around = std::string("Offset in ") + ": ";
  if (label.empty() && room >= needed + around.size() + kLeastName) {
    label = "Offset in " + CutFromLeft(base, room - needed - around.size()) + ": ";
  }
  if (label.empty()) label = "Offset: ";
  // The digits scroll: their end and the cursor stay in view.
  std::string shown = typed;
  const std::size_t digits_room = room > label.size() + 1 ? room - label.size() - 1 : 0;
  if (shown.size() > digits_room) shown = digits_room == 0 ? "" : "<" + shown.substr(shown.size() - digits_room + 1);
  PromptText prompt;
  prompt.text = label + shown;
  prompt.cursor = static_cast<int>(std::min(prompt.text.size(), room - 1));
  prompt.text += " " + after;
  if (prompt.text.size() > room) prompt.text.resize(room);
  return prompt;
}

std::vector<std::string> HelpLines(int width) {
  const std::size_t room = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines = {"dumpdiff --view: keys", ""};
  const std::string indent(kHelpIndent, ' ');
  // Two entries on a line where every such line fits.
  bool two_across = true;
  for (const HelpRow& row : kHelpRows) {
    if (row.right == Key::none) continue;
    const std::size_t across =
        kHelpIndent + kLeftNamesWidth + kLeftMeaningWidth + kRightNamesWidth + std::string(EntryOf(row.right).meaning).size();
    two_across = two_across && across <= room && std::string(EntryOf(row.left).meaning).size() < kLeftMeaningWidth;
  }
  const std::size_t meaning_x = kHelpIndent + kLeftNamesWidth;
  for (const HelpRow& row : kHelpRows) {
    const KeyBinding& left = EntryOf(row.left);
    const std::string key = indent + Padded(left.names, kLeftNamesWidth);
    if (row.right != Key::none && two_across) {
      const KeyBinding& right = EntryOf(row.right);
      lines.push_back(key + Padded(left.meaning, kLeftMeaningWidth) + Padded(right.names, kRightNamesWidth) +
                      right.meaning);
      continue;
    }
    WrapInto(lines, key, left.meaning, meaning_x, room);
    if (row.right != Key::none) {
      const KeyBinding& right = EntryOf(row.right);
      WrapInto(lines, indent + Padded(right.names, kLeftNamesWidth), right.meaning, meaning_x, room);
    }
  }
  for (const char* note : kHelpNotes) {
    lines.push_back("");
    for (const std::string& line : Wrap(note, room)) lines.push_back(line);
  }
  return lines;
}

std::string HelpScrollLine(std::size_t first, std::size_t shown, std::size_t count, int width) {
  const std::size_t room = static_cast<std::size_t>(std::max(width, 0));
  const std::string lines =
      "lines " + std::to_string(first + 1) + "-" + std::to_string(first + shown) + " of " + std::to_string(count);
  const std::string texts[] = {
      lines + "  Up/Down, Page Up/Down, Home/End: scroll; other keys close",
      lines + "  arrows, Page Up/Down: scroll",
      lines,
  };
  for (const std::string& text : texts) {
    if (text.size() <= room) return text;
  }
  return lines.substr(0, room);
}

}  // namespace dumpdiff
