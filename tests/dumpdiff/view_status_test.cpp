// The view's texts laid out for a width: the status line keeps the place,
// the difference and the progress whatever the names; the headings, the
// offset prompt, the help screen and the too-small message fit the
// terminal's width without losing what they are there to tell.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "memory_source.h"
#include "view/keys.h"
#include "view/screen.h"
#include "view/session.h"
#include "view/status_text.h"

namespace dumpdiff {
namespace {

const std::string kShortNames[2] = {"a.bin", "b.bin"};
// Two builds in folders whose names are long and agree in their first
// 60 characters.
const std::string kLongNames[2] = {
    "/home/builder/projects/native-module/releases/2026-11-30-nightly/x86_64-linux-gnu/lib/"
    "libnative-module.so.4.12.0",
    "/home/builder/projects/native-module/releases/2026-12-07-nightly/x86_64-linux-gnu/lib/"
    "libnative-module.so.4.13.0",
};

// A changed hunk of the aligned mode, the first of 50,000 and more found,
// while a jump waits at 45 %.
StatusFacts AlignedWaiting(const std::string* names) {
  StatusFacts facts;
  facts.names = names;
  facts.aligned = true;
  facts.top[0] = 0x00a01210;
  facts.top[1] = 0x00a01213;
  Difference d;
  d.hunk = Hunk{0x00a01229, 0x17, 0x00a0122c, 0x15};
  d.number = 0;
  facts.shown = d;
  facts.found = 50000;
  facts.waiting = true;
  facts.progress = 0x0073b000;
  facts.first_size = 0x01000000;
  facts.reached = 0x00800000;
  facts.merge_given = true;
  facts.merge_gap = 64;
  return facts;
}

// A same-offset run past the shorter file's end, all compared.
StatusFacts SameOffsetTail(const std::string* names) {
  StatusFacts facts;
  facts.names = names;
  facts.top[0] = 0x0000fff0;
  facts.top[1] = 0x0000fff0;
  Difference d;
  d.hunk = Hunk{0x00010000, 0x4, 0x00010000, 0x4};
  d.number = 1976;
  d.count = 4;
  d.only_in = 2;
  facts.shown = d;
  facts.found = 1977;
  facts.complete = true;
  facts.first_size = 0x00010000;
  facts.reached = 0x00010000;
  return facts;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The widths of the cases below; the view draws at 76 columns and more.
const int kWidths[] = {40, 80, 120, 200};
constexpr int kNarrowest = 76;

struct StatusCase {
  const char* what;
  StatusFacts facts;
  std::string place;       // the top row's offsets, as the line shows them in full
  std::string difference;  // the difference as the listing writes it
  std::string number;      // what stays of it below the narrowest view
  std::string counted;     // and at the narrowest view
  std::string kind;
  std::string progress;
};

// A deleted hunk past 4 GiB, far into a pair of many differences: offsets
// of 10 digits and long numbers.
StatusFacts FarIntoALargePair(const std::string* names) {
  StatusFacts facts = AlignedWaiting(names);
  facts.digits = 10;
  facts.top[0] = 0x10a012100;
  facts.top[1] = 0x10a0120f0;
  Difference d;
  d.hunk = Hunk{0x10a012129, 0x17, 0x10a012119, 0};
  d.number = 143106;
  facts.shown = d;
  facts.found = 143107;
  facts.progress = 0x0f0000000;
  facts.first_size = 0x200000000;
  return facts;
}

std::vector<StatusCase> StatusCases() {
  std::vector<StatusCase> cases;
  for (const std::string* names : {kShortNames, kLongNames}) {
    const bool long_names = names == kLongNames;
    cases.push_back({long_names ? "aligned, long names" : "aligned, short names", AlignedWaiting(names),
                     "00a01210 00a01213", "hunk 1/50000+ 00a01229-00a0123f 00a0122c-00a01240 changed", "hunk 1",
                     "hunk 1/50000+", "changed", "45%"});
    cases.push_back({long_names ? "same offsets, long names" : "same offsets, short names", SameOffsetTail(names),
                     "0000fff0 0000fff0", "run 1977/1977 00010000-00010003 4 only in " + BaseName(names[1]),
                     "run 1977", "run 1977/1977", "only in", "all"});
    cases.push_back({long_names ? "past 4 GiB, long names" : "past 4 GiB, short names", FarIntoALargePair(names),
                     "010a012100 010a0120f0", "hunk 143107/143107+ 010a012129-010a01213f 010a012119 deleted",
                     "hunk 143107", "hunk 143107/143107+", "deleted", "46%"});
  }
  return cases;
}

// "top A B" at the line's start (after the key's answer, if any), with or
// without leading zeros: the offsets as numbers.
std::string PlaceOf(const std::string& line, int digits) {
  std::istringstream in(line.substr(line.find("top ")));
  std::string top, first, second;
  in >> top >> first >> second;
  if (top != "top" || first.empty() || second.empty()) return "";
  return Hex(std::stoull(first, nullptr, 16), digits) + " " + Hex(std::stoull(second, nullptr, 16), digits);
}

TEST(ViewStatus, ThePlaceTheDifferenceAndTheProgressStay) {
  for (const StatusCase& c : StatusCases()) {
    for (int width = 40; width <= 200; ++width) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
      const std::string line = StatusLine(c.facts, width);
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      EXPECT_EQ(line.rfind("top ", 0), 0u) << line;
      EXPECT_EQ(PlaceOf(line, c.facts.digits), c.place) << line;
      // Narrower than any view, with 8-digit offsets, the number still fits.
      if (c.facts.digits == 8) {
        EXPECT_TRUE(Has(line, c.number)) << line;
      }
      if (width < kNarrowest) continue;
      EXPECT_TRUE(Has(line, c.counted)) << line;
      EXPECT_TRUE(Has(line, c.kind)) << line;
      EXPECT_TRUE(Has(line, c.progress)) << line;
    }
  }
}

// Where there is room the difference is written whole, as the listing
// writes it, and the names go before it does.
TEST(ViewStatus, TheDifferenceIsWholeBeforeTheNames) {
  for (const StatusCase& c : StatusCases()) {
    for (int width : {120, 200}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
      const std::string line = StatusLine(c.facts, width);
      EXPECT_TRUE(Has(line, c.difference)) << line;
      EXPECT_TRUE(Has(line, c.facts.waiting ? "comparing" : "compared all")) << line;
    }
  }
  const std::string wide = StatusLine(AlignedWaiting(kShortNames), 200);
  EXPECT_TRUE(Has(wide, "aligned  hunk")) << wide;
  EXPECT_TRUE(Has(wide, "comparing 0073b000 45%, Esc stops")) << wide;
  EXPECT_TRUE(Has(wide, "merge 64")) << wide;
  EXPECT_TRUE(Has(wide, "a.bin | b.bin")) << wide;
}

// A name is shown whole or by its last part, never cut inside a folder.
TEST(ViewStatus, NamesAreWholeOrTheirFilesNames) {
  for (const StatusCase& c : StatusCases()) {
    for (int width : kWidths) {
      const std::string line = StatusLine(c.facts, width);
      for (int side = 0; side < 2; ++side) {
        const std::string& name = c.facts.names[side];
        // A folder shown is the whole path's.
        if (Has(line, "/" + BaseName(name))) {
          EXPECT_TRUE(Has(line, name)) << line;
        }
      }
      EXPECT_FALSE(Has(line, "...")) << line;
    }
  }
  const std::string line = StatusLine(AlignedWaiting(kLongNames), 200);
  EXPECT_TRUE(Has(line, "libnative-module.so.4.12.0 | libnative-module.so.4.13.0")) << line;
}

// The key's answer and a read fault come first, at every width.
TEST(ViewStatus, TheAnswerToAKeyComesFirst) {
  for (const StatusCase& c : StatusCases()) {
    StatusFacts facts = c.facts;
    facts.message = "no more differences";
    facts.fault = "b.bin: changed length";
    // At 40 columns the answer alone.
    EXPECT_EQ(StatusLine(facts, 40), "no more differences");
    for (int width : {80, 120, 200}) {
      const std::string line = StatusLine(facts, width);
      EXPECT_EQ(line.rfind("no more differences  b.bin: changed length  top ", 0), 0u) << line;
    }
  }
}

// Nothing shown but the place and the progress: the line is whole at 80.
TEST(ViewStatus, NoDifferenceShown) {
  StatusFacts facts = AlignedWaiting(kLongNames);
  facts.shown.reset();
  facts.merge_given = false;
  const std::string line = StatusLine(facts, 80);
  EXPECT_EQ(line, "top 00a01210 00a01213  aligned  comparing 0073b000 45%, Esc stops");
}

// An empty file: its pane is empty, and the line says so at any width,
// by its name while the names fit, else as FILE1 or FILE2.
TEST(ViewStatus, AnEmptyFileIsNamedEmpty) {
  StatusFacts facts = SameOffsetTail(kShortNames);
  facts.shown.reset();
  facts.top[0].reset();
  facts.top[1].reset();
  facts.empty[0] = true;
  EXPECT_EQ(StatusLine(facts, 200), "same offsets  a.bin empty  compared all  a.bin | b.bin");
  facts.names = kLongNames;
  facts.empty[0] = false;
  facts.empty[1] = true;
  const std::string narrow = StatusLine(facts, 40);
  EXPECT_NE(narrow.find("FILE2 empty"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("compared all"), std::string::npos) << narrow;
  facts.empty[1] = false;
  EXPECT_EQ(StatusLine(facts, 200).find("empty"), std::string::npos);
}

TEST(ViewStatus, CutFromLeftKeepsTheEnd) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string cut;
  };
  const Case cases[] = {
      {"a.bin", 8, "a.bin"},
      {"dir/a.bin", 9, "dir/a.bin"},
      {"/long/folder/a.bin", 12, "...der/a.bin"},
      {"/long/folder/a.bin", 9, ".../a.bin"},
      {"/long/folder/a.bin", 10, "...r/a.bin"},
      {"/long/folder/a.bin", 3, "bin"},
      {"/long/folder/a.bin", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutFromLeft(c.text, c.width), c.cut) << c.text << " in " << c.width;
  EXPECT_EQ(BaseName("/long/folder/a.bin"), "a.bin");
  EXPECT_EQ(BaseName("a.bin"), "a.bin");
  EXPECT_EQ(BaseName("C:\\builds\\b.bin"), "b.bin");
  EXPECT_EQ(BaseName("folder/"), "folder/");
}

// Both headings keep their file's name: two paths that share a long folder
// no longer look the same.
TEST(ViewStatus, HeadingsKeepTheFilesNames) {
  for (int width : {80, 160}) {
    const Layout layout = ChooseLayout(width, 24, 8);
    ASSERT_TRUE(layout.fits);
    Screen screen(width, 24);
    DrawPanes(screen, layout, Grid{}, kLongNames, Charset::ascii, nullptr);
    for (int side = 0; side < 2; ++side) {
      std::string heading = screen.Line(layout.heading_y[side]);
      if (layout.side_by_side) {
        heading = side == 0 ? heading.substr(0, static_cast<std::size_t>(layout.pane_width))
                            : heading.substr(static_cast<std::size_t>(layout.pane_x[1]));
      }
      while (!heading.empty() && heading.back() == ' ') heading.pop_back();
      SCOPED_TRACE(heading);
      EXPECT_EQ(heading.size(), static_cast<std::size_t>(layout.pane_width));
      EXPECT_EQ(heading.rfind("...", 0), 0u);
      const std::string& name = kLongNames[side];
      EXPECT_EQ(name.substr(name.size() - (heading.size() - 3)), heading.substr(3));
    }
  }
}

// The prompt keeps the digits, the cursor after them and the note in view.
TEST(ViewStatus, ThePromptKeepsWhatIsTyped) {
  struct Case {
    std::string name;
    std::string typed;
    std::string note;
    int width;
    std::string text;
    int cursor;
  };
  const std::string full = "Go to offset in a.bin (hex, Tab: other file):";
  const Case cases[] = {
      {"a.bin", "", "", 80, full, 46},
      {"a.bin", "1f00", "", 80, full + " 1f00", 50},
      {kLongNames[0], "1f00", "", 80, "Go to offset in libnative-module.so.4.12.0 (hex, Tab: other file): 1f00", 71},
      {kLongNames[0], "1f00", "'z' is not a hexadecimal digit", 80,
       "Offset in libnative-module.so.4.12.0: 1f00   'z' is not a hexadecimal digit", 42},
      // The note first, then what shows of the name.
      {kLongNames[0], "ffffffffffffffff", "past the end: the last offset is 3ff", 80,
       "Offset in ....so.4.12.0: ffffffffffffffff   past the end: the last offset is 3ff", 41},
      {kLongNames[0], "ffffffffffffffff", "", 40, "Offset in ...o.4.12.0: ffffffffffffffff", 39},
      // Too narrow for all the digits: their end and the cursor show.
      {"a.bin", "0123456789abcdef", "", 20, "Offset: <6789abcdef", 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.typed + " at " + std::to_string(c.width));
    const PromptText prompt = PromptLine(c.name, c.typed, c.note, c.width);
    EXPECT_LE(prompt.text.size(), static_cast<std::size_t>(c.width));
    EXPECT_LT(prompt.cursor, c.width);
    while (!prompt.text.empty() && prompt.text.back() == ' ') const_cast<std::string&>(prompt.text).pop_back();
    EXPECT_EQ(prompt.text, c.text);
    EXPECT_EQ(prompt.cursor, c.cursor);
  }
}

// The words of a text, spaces and line breaks aside.
std::vector<std::string> Words(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
  }
  return words;
}

// At any width the help says all that it says on a wide terminal, in the
// same order, in lines that fit.
TEST(ViewStatus, TheHelpWrapsWithNothingLost) {
  const std::vector<std::string> wide = HelpLines(200);
  for (int width = 40; width <= 200; width += 4) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = HelpLines(width);
    for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
    EXPECT_EQ(Words(lines), Words(wide));
  }
  // The entries' meanings start in one column where they fit beside their keys.
  for (const std::string& line : HelpLines(80)) {
    if (line.rfind("  n", 0) == 0) {
      EXPECT_EQ(line.find("next difference"), 22u) << line;
    }
  }
}

TEST(ViewStatus, TheHelpsScrollLineFits) {
  for (int width : kWidths) {
    const std::string line = HelpScrollLine(17, 23, 40, width);
    EXPECT_LE(line.size(), static_cast<std::size_t>(width));
    EXPECT_EQ(line.rfind("lines 18-40 of 40", 0), 0u) << line;
  }
  EXPECT_TRUE(Has(HelpScrollLine(0, 23, 40, 80), "Page Up/Down")) << HelpScrollLine(0, 23, 40, 80);
}

// The too-small message fits the terminal, whatever its size, and says
// how large it must be where there is room for that.
TEST(ViewStatus, TheTooSmallMessageFits) {
  for (int width = 1; width <= 80; ++width) {
    for (int height = 1; height <= 8; ++height) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      const std::vector<std::string> lines = TooSmallLines(8, width, height);
      ASSERT_FALSE(lines.empty());
      EXPECT_LE(lines.size(), static_cast<std::size_t>(height));
      std::string all;
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
        all += line + " ";
      }
      if (width >= 11 && height >= 3) {
        EXPECT_TRUE(Has(all, "too small")) << all;
        EXPECT_TRUE(Has(all, std::to_string(PaneWidth(8)))) << all;
      }
    }
  }
  const std::vector<std::string> roomy = TooSmallLines(8, 60, 8);
  std::string all;
  for (const std::string& line : roomy) all += line + " ";
  EXPECT_TRUE(Has(all, "(60x8)")) << all;
  EXPECT_TRUE(Has(all, "press q to quit")) << all;
}

// The session's screen with the help open at 80x10 and after it, and the
// prompt on an offset past the end: the keys as the terminal gives them.
class ViewSessionTexts : public ::testing::Test {
 protected:
  ViewSessionTexts()
      : first_(MemoryByteSource("a", std::string(0x10000, 'a'))),
        second_(MemoryByteSource("b", std::string(0x10000, 'b'))) {
    files_.file[0] = first_.get();
    files_.file[1] = second_.get();
    files_.size[0] = files_.size[1] = 0x10000;
    options_.names[0] = "a";
    options_.names[1] = "b";
    options_.background.threads = 1;
  }

  Screen Rendered(Session& session) {
    Screen screen(kWidth, kHeight);
    session.Render(screen);
    return screen;
  }

  void Type(Session& session, const std::string& typed) {
    for (char c : typed) session.Press(KeyOfCharacter(c), c);
  }

  static constexpr int kWidth = 80;
  static constexpr int kHeight = 10;
  std::unique_ptr<ByteSource> first_;
  std::unique_ptr<ByteSource> second_;
  ViewedFiles files_;
  SessionOptions options_;
};

TEST_F(ViewSessionTexts, TheHelpScrolls) {
  Session session(files_, options_);
  session.Resize(kWidth, kHeight);
  const std::vector<std::string> help = HelpLines(kWidth);
  ASSERT_GT(help.size(), static_cast<std::size_t>(kHeight));
  const std::size_t shown = kHeight - 1;
  const std::string count = " of " + std::to_string(help.size());
  session.Press(Key::help);
  Screen screen = Rendered(session);
  EXPECT_EQ(screen.Line(0), help[0]);
  EXPECT_EQ(screen.Line(kHeight - 1).rfind("lines 1-9" + count, 0), 0u) << screen.Line(kHeight - 1);
  session.Press(Key::down);
  screen = Rendered(session);
  EXPECT_EQ(screen.Line(0), help[1]);
  session.Press(Key::end);
  screen = Rendered(session);
  EXPECT_EQ(screen.Line(kHeight - 2), help.back());
  EXPECT_EQ(screen.Line(kHeight - 1).rfind("lines " + std::to_string(help.size() - shown + 1) + "-" +
                                                std::to_string(help.size()) + count, 0),
            0u)
      << screen.Line(kHeight - 1);
  session.Press(Key::down);  // at the end: stays
  EXPECT_EQ(Rendered(session).Line(kHeight - 2), help.back());
  session.Press(Key::page_up);
  EXPECT_EQ(Rendered(session).Line(0), help[help.size() - shown - (shown - 1)]);
  session.Press(Key::home);
  EXPECT_EQ(Rendered(session).Line(0), help[0]);
  // Any other key closes it, and does nothing else.
  session.Press(Key::character, 'x');
  screen = Rendered(session);
  // How many of the offsets' zeros fit depends on how far the comparison
  // has come (its part of the line is longer once it is done).
  EXPECT_TRUE(std::regex_search(screen.Line(kHeight - 2), std::regex("^top 0+ 0+  "))) << screen.Line(kHeight - 2);
  EXPECT_EQ(session.top_row(), 0u);
}

TEST_F(ViewSessionTexts, ThePromptStaysOpenPastTheEnd) {
  Session session(files_, options_);
  session.Resize(kWidth, kHeight);
  session.Press(Key::go_first);
  Type(session, "10000");
  session.Press(Key::enter);
  Screen screen = Rendered(session);
  EXPECT_EQ(screen.Line(kHeight - 1), "Go to offset in a: 10000   past the end: the last offset is ffff");
  EXPECT_TRUE(screen.cursor_shown());
  EXPECT_EQ(screen.cursor_x(), static_cast<int>(std::string("Go to offset in a: 10000").size()));
  EXPECT_EQ(screen.cursor_y(), kHeight - 1);
  EXPECT_EQ(session.top_row(), 0u);
  // q is no digit in the prompt: it does not quit.
  EXPECT_TRUE(session.Press(KeyOfCharacter('q'), 'q'));
  EXPECT_TRUE(Has(Rendered(session).Line(kHeight - 1), "'q' is not a hexadecimal digit"));
  session.Press(Key::backspace);
  session.Press(Key::enter);
  screen = Rendered(session);
  EXPECT_FALSE(screen.cursor_shown());
  EXPECT_EQ(session.top_row(), 0x1000u / 16);
  EXPECT_EQ(screen.Line(kHeight - 1), KeyLine());
}

}  // namespace
}  // namespace dumpdiff
