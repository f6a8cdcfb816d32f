// The view's key table against what reads it: every key the help screen
// names is one the reader takes, and does what its line says; every key the
// reader takes is named on the help screen; the typed digits of the offset
// prompt reach it whatever keys the letters also are.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "view/keys.h"
#include "view/prompt.h"
#include "view/status_text.h"

namespace dumpdiff {
namespace {

// A key as the help names it: a character typed, or a key the terminal names.
using Input = std::pair<char, NamedKey>;

Input Typed(char c) { return {c, NamedKey::none}; }
Input Named(NamedKey named) { return {'\0', named}; }

Key Read(const Input& input) {
  return input.second == NamedKey::none ? KeyOfCharacter(input.first) : KeyOfNamed(input.second);
}

// The inputs that a name of the help screen stands for.
std::vector<Input> InputsNamed(const std::string& name) {
  static const std::vector<std::pair<std::string, std::vector<Input>>> kWords = {
      {"Down", {Named(NamedKey::down)}},
      {"Up", {Named(NamedKey::up)}},
      {"Page Down", {Named(NamedKey::page_down)}},
      {"Page Up", {Named(NamedKey::page_up)}},
      {"Home", {Named(NamedKey::home)}},
      {"End", {Named(NamedKey::end)}},
      {"Enter", {Named(NamedKey::enter)}},
      {"Esc", {Named(NamedKey::escape)}},
      {"Tab", {Named(NamedKey::tab)}},
      {"Space", {Typed(' ')}},
      {"Ctrl-L", {Typed('L' & 0x1f)}},
      {"Ctrl-U", {Typed('\x15')}},
      {"mouse wheel", {Named(NamedKey::wheel_up), Named(NamedKey::wheel_down)}},
  };
  for (const auto& word : kWords) {
    if (word.first == name) return word.second;
  }
  if (name.size() == 1) return {Typed(name[0])};
  ADD_FAILURE() << "the help names a key the test does not know: '" << name << "'";
  return {};
}

std::vector<std::string> Split(const std::string& text, const std::string& between) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(between, start)) != std::string::npos; start = at + between.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

const KeyBinding* BindingOf(const Input& input) {
  for (const KeyBinding& binding : kKeyBindings) {
    const bool typed = input.second == NamedKey::none && input.first != '\0' &&
                       std::string(binding.characters).find(input.first) != std::string::npos;
    if (typed || (input.second != NamedKey::none && binding.named == input.second)) return &binding;
  }
  return nullptr;
}

TEST(ViewKeys, EveryKeyTheHelpNamesIsReadAsItsLineSays) {
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.names == nullptr) continue;
    for (const std::string& name : Split(binding.names, ", ")) {
      for (const Input& input : InputsNamed(name)) {
        const Key read = Read(input);
        EXPECT_NE(read, Key::character) << name;
        EXPECT_NE(read, Key::none) << name;
        // Either the line's own key, or one whose meaning this line gives.
        const KeyBinding* own = BindingOf(input);
        ASSERT_NE(own, nullptr) << name;
        if (own->names != nullptr) {
          EXPECT_EQ(read, binding.key) << name << " on the line of " << binding.names;
        }
      }
    }
  }
}

TEST(ViewKeys, EveryKeyTheReaderTakesIsOnTheHelp) {
  std::set<Input> named;
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.names == nullptr) continue;
    for (const std::string& name : Split(binding.names, ", ")) {
      for (const Input& input : InputsNamed(name)) named.insert(input);
    }
  }
  // Shift-q quits as q does; Backspace edits the prompt, which says how.
  const std::set<Input> unlisted = {Typed('Q'), Named(NamedKey::backspace)};
  for (const KeyBinding& binding : kKeyBindings) {
    std::vector<Input> inputs;
    for (const char* c = binding.characters; *c != '\0'; ++c) inputs.push_back(Typed(*c));
    if (binding.named != NamedKey::none) inputs.push_back(Named(binding.named));
    for (const Input& input : inputs) {
      EXPECT_EQ(Read(input), binding.key);
      EXPECT_TRUE(named.count(input) == 1 || unlisted.count(input) == 1)
          << "not on the help: '" << input.first << "' / " << static_cast<int>(input.second);
    }
  }
}

TEST(ViewKeys, TheHelpScreenShowsEveryEntry) {
  std::string screen;
  for (const std::string& line : HelpLines(200)) screen += line + "\n";
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.names == nullptr) continue;
    EXPECT_NE(screen.find("  " + std::string(binding.names) + " "), std::string::npos) << binding.names;
    EXPECT_NE(screen.find(binding.meaning), std::string::npos) << binding.meaning;
  }
}

TEST(ViewKeys, TheSummariesNameKeysTheReaderTakes) {
  for (const KeySummary& summary : kKeySummaries) {
    for (const std::string& key : Split(summary.keys, "/")) {
      ASSERT_EQ(key.size(), 1u) << summary.keys;
      const Key read = KeyOfCharacter(key[0]);
      EXPECT_NE(read, Key::character) << key;
      EXPECT_NE(read, Key::none) << key;
    }
    EXPECT_NE(KeyLine().find(std::string(summary.keys) + " " + summary.brief), std::string::npos);
  }
}

TEST(ViewKeys, CharactersOfNoKeyAreTyped) {
  for (char c : std::string("0123456789acdeABCDEFxyz")) EXPECT_EQ(KeyOfCharacter(c), Key::character) << c;
}

// The prompt as the terminal drives it: each character through the reader.
OffsetPrompt::Answer TypeIntoPrompt(OffsetPrompt& prompt, const std::string& typed) {
  OffsetPrompt::Answer answer;
  for (char c : typed) {
    Key key = KeyOfCharacter(c);
    if (c == '\t') key = KeyOfNamed(NamedKey::tab);
    if (c == '\r') key = KeyOfNamed(NamedKey::enter);
    if (c == '\b') key = KeyOfNamed(NamedKey::backspace);
    if (c == 27) key = KeyOfNamed(NamedKey::escape);
    answer = prompt.Press(key, c);
  }
  return answer;
}

// Every key typed into the prompt either edits the digits or says why it
// was not taken, and the prompt stays open on an offset it cannot go to.
TEST(ViewKeys, ThePromptTakesDigitsAndSaysWhyNot) {
  using Kind = OffsetPrompt::Answer::Kind;
  constexpr std::uint64_t kLarge = std::uint64_t{1} << 48;
  struct Case {
    std::uint64_t sizes[2];
    int side;
    std::string typed;
    Kind kind;
    int answer_side;
    std::uint64_t offset;
    std::string left;  // the digits still typed
    std::string note;
  };
  const Case cases[] = {
      {{0x10000, kLarge}, 0, "1f\r", Kind::go, 0, 0x1f, "", ""},
      {{0x10000, kLarge}, 0, "bEEf\r", Kind::go, 0, 0xbeef, "", ""},  // b and f are paging keys too
      {{0x10000, kLarge}, 1, "0123456789\r", Kind::go, 1, 0x123456789, "", ""},
      {{0x10000, kLarge}, 0, "abcdef\tABCDEF\r", Kind::go, 1, 0xabcdefabcdef, "", ""},
      {{0x10000, kLarge}, 0, "12\b3\r", Kind::go, 0, 0x13, "", ""},
      {{0x10000, kLarge}, 0, "12\x15" "3\r", Kind::go, 0, 0x3, "", ""},  // Ctrl-U erases all
      {{0x10000, kLarge}, 0, "ffff\r", Kind::go, 0, 0xffff, "", ""},       // the last byte
      // A key refused keeps the digits typed before it and says why.
      {{0x10000, kLarge}, 0, "1x2\r", Kind::go, 0, 0x12, "", ""},
      {{0x10000, kLarge}, 0, "xyz", Kind::editing, 0, 0, "", "'z' is not a hexadecimal digit"},
      {{0x10000, kLarge}, 0, "5q", Kind::editing, 0, 0, "5", "'q' is not a hexadecimal digit"},
      {{0x10000, kLarge}, 0, "0x", Kind::editing, 0, 0, "0", "the digits alone, without 0x"},
      {{0x10000, kLarge}, 1, "ffffffffffffffff9", Kind::editing, 0, 0, "ffffffffffffffff", "at most 16 digits"},
      {{0x10000, kLarge}, 0, "\r", Kind::editing, 0, 0, "", "type a hexadecimal offset, or Esc"},
      {{0x10000, kLarge}, 0, "1\b\r", Kind::editing, 0, 0, "", "type a hexadecimal offset, or Esc"},
      // Past the end: not taken, and the prompt says where the file ends.
      {{0x10000, kLarge}, 0, "10000\r", Kind::editing, 0, 0, "10000", "past the end: the last offset is ffff"},
      {{0x10000, kLarge}, 1, "ffffffffffffffff\r", Kind::editing, 0, 0, "ffffffffffffffff",
       "past the end: the last offset is ffffffffffff"},
      {{0, 5}, 0, "0\r", Kind::editing, 0, 0, "0", "the file is empty"},
      {{0, 5}, 0, "4\t\r", Kind::go, 1, 4, "", ""},
      {{0x10000, kLarge}, 0, "12\x1b", Kind::cancelled, 0, 0, "12", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OffsetPrompt prompt;
    prompt.Open(c.side, c.sizes);
    const OffsetPrompt::Answer answer = TypeIntoPrompt(prompt, c.typed);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(prompt.open(), c.kind == Kind::editing);
    if (c.kind == Kind::go) {
      EXPECT_EQ(answer.side, c.answer_side);
      EXPECT_EQ(answer.offset, c.offset);
    } else {
      EXPECT_EQ(prompt.typed(), c.left);
    }
    EXPECT_EQ(prompt.note(), c.note);
  }
}

// The next key after a refusal clears its note; keys that are no input
// (a resize) keep it.
TEST(ViewKeys, ThePromptsNoteLastsUntilTheNextKey) {
  const std::uint64_t sizes[2] = {0x100, 0x100};
  OffsetPrompt prompt;
  prompt.Open(0, sizes);
  TypeIntoPrompt(prompt, "z");
  EXPECT_FALSE(prompt.note().empty());
  prompt.Press(Key::resize, 0);
  EXPECT_FALSE(prompt.note().empty());
  TypeIntoPrompt(prompt, "1");
  EXPECT_EQ(prompt.note(), "");
  EXPECT_EQ(prompt.typed(), "1");
}

}  // namespace
}  // namespace dumpdiff
