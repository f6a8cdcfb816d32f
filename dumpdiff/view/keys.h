// The view's keys in one table: what the terminal sends for each, the Key
// the session is given, and how the help names it. The key reader
// (terminal.cpp), the help screen and the key line (status_text.cpp) and
// the command line's --help all read it, so that they cannot disagree.
// It needs no terminal library: the command line includes it.
#pragma once

namespace dumpdiff {

enum class Key {
  up, down, page_up, page_down, home, end, wheel_up, wheel_down,
  next, previous, go_first, go_second, toggle, help, quit,
  escape, enter, backspace, erase_typed, tab, repaint, mouse, character, resize, none,
};

// A key that the terminal names rather than a character typed; the reader
// turns the terminal's codes for it into this.
enum class NamedKey {
  none, up, down, page_up, page_down, home, end, enter, backspace, escape, tab, wheel_up, wheel_down,
};

struct KeyBinding {
  Key key;
  const char* characters;  // the characters typed that give the key
  NamedKey named;          // and the key the terminal names that gives it
  // Its entry on the help screen: how the help names what gives the key,
  // and what it does; null where another entry names it or none does.
  const char* names;
  const char* meaning;
};

// Outside the offset prompt Enter moves a row down and Tab toggles the mode,
// so the help names them on those lines; inside it they end the prompt and
// change its file.
inline constexpr KeyBinding kKeyBindings[] = {
    {Key::down, "j", NamedKey::down, "Down, j, Enter", "one row down"},
    {Key::up, "k", NamedKey::up, "Up, k", "one row up"},
    {Key::page_down, " f", NamedKey::page_down, "Page Down, Space, f", "a page down"},
    {Key::page_up, "b", NamedKey::page_up, "Page Up, b", "a page up"},
    {Key::home, "g<", NamedKey::home, "Home, g, <", "the start"},
    {Key::end, "G>", NamedKey::end, "End, G, >", "the end"},
    {Key::wheel_up, "", NamedKey::wheel_up, "mouse wheel", "three rows"},
    {Key::wheel_down, "", NamedKey::wheel_down, nullptr, nullptr},
    {Key::mouse, "m", NamedKey::none, "m", "mouse on or off (off: the terminal's own selection)"},
    {Key::next, "n", NamedKey::none, "n", "next difference"},
    {Key::previous, "Np", NamedKey::none, "N, p", "previous difference"},
    {Key::go_first, "o", NamedKey::none, "o", "go to an offset of FILE1 (hexadecimal; Tab: the other file)"},
    {Key::go_second, "O", NamedKey::none, "O", "go to an offset of FILE2"},
    {Key::toggle, "s", NamedKey::none, "s, Tab", "aligned mode on or off (follow inserted and deleted bytes)"},
    {Key::escape, "", NamedKey::escape, "Esc", "stop a jump that waits for the comparison"},
    {Key::repaint, "\x0c", NamedKey::none, "Ctrl-L", "draw the screen anew"},
    {Key::help, "?h", NamedKey::none, "?, h", "this help"},
    {Key::quit, "q", NamedKey::none, "q", "quit"},
    {Key::quit, "Q", NamedKey::none, nullptr, nullptr},  // not on the help: q is
    {Key::enter, "", NamedKey::enter, nullptr, nullptr},
    {Key::tab, "", NamedKey::tab, nullptr, nullptr},
    {Key::backspace, "", NamedKey::backspace, nullptr, nullptr},  // the prompt's
    {Key::erase_typed, "\x15", NamedKey::none, "Ctrl-U", "in the o/O prompt: erase what is typed"},
};

// The keys in short, for the line under the panes and for --help: the keys
// as typed, what they do in a word or two, and in a few more.
struct KeySummary {
  const char* keys;  // characters, '/' between two keys
  const char* brief;
  const char* meaning;
};

inline constexpr KeySummary kKeySummaries[] = {
    {"n/N", "next/prev diff", "next/previous difference"},
    {"o/O", "go to offset", "go to an offset of FILE1/FILE2"},
    {"s", "align", "aligned mode on or off"},
    {"g/G", "start/end", "start/end"},
    {"?", "help", "help"},
    {"q", "quit", "quit"},
};

// The key that a typed character gives: Key::character when it is no key's.
Key KeyOfCharacter(char c);
// The key that a key the terminal names gives: Key::none when none.
Key KeyOfNamed(NamedKey named);

}  // namespace dumpdiff
