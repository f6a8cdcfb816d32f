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
  for (const std::string& line : HelpLines()) screen += line + "\n";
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

TEST(ViewKeys, ThePromptTakesEveryHexadecimalDigit) {
  using Kind = OffsetPrompt::Answer::Kind;
  struct Case {
    int side;
    std::string typed;
    Kind kind;
    int answer_side;
    std::uint64_t offset;
    std::string message;
  };
  const Case cases[] = {
      {0, "1f\r", Kind::go, 0, 0x1f, ""},
      {0, "bEEf\r", Kind::go, 0, 0xbeef, ""},  // b and f are paging keys too
      {1, "0123456789\r", Kind::go, 1, 0x123456789, ""},
      {0, "abcdef\tABCDEF\r", Kind::go, 1, 0xabcdefabcdef, ""},
      {0, "12\b3\r", Kind::go, 0, 0x13, ""},
      {0, "ffffffffffffffff9\r", Kind::go, 0, ~std::uint64_t{0}, ""},  // 16 digits kept
      {0, "\b\r", Kind::refused, 0, 0, "not a hexadecimal offset: ''"},
      {0, "xyz\r", Kind::refused, 0, 0, "not a hexadecimal offset: ''"},
      {0, "12\x1b", Kind::cancelled, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OffsetPrompt prompt;
    prompt.Open(c.side);
    const OffsetPrompt::Answer answer = TypeIntoPrompt(prompt, c.typed);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_FALSE(prompt.open());
    if (c.kind == Kind::go) {
      EXPECT_EQ(answer.side, c.answer_side);
      EXPECT_EQ(answer.offset, c.offset);
    }
    EXPECT_EQ(answer.message, c.message);
  }
}

}  // namespace
}  // namespace dumpdiff
