// The search as the view runs it, keys in and screen out, against every
// match that std::string::find sees in the whole file: typed in hex with
// and without blanks, as a text, as a text in code page 932; in FILE1 and
// FILE2, in both modes; ; walks forward to "not found" and , walks back.
// And the map beside the panes once the comparison is done, against the
// bytes compared one by one.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "memory_source.h"
#include "session_waiter.h"
#include "view/byte_search.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

constexpr int kWidth = 170;
constexpr int kHeight = 30;

// FILE1: random bytes below 0x80 with "\x7fELF" at 0, across the search's
// read size, and at its end; "ELF" where the random bytes do not spell it.
// FILE2: FILE1 with 3 bytes inserted at 1000 and the Shift-JIS of 日本 twice.
struct Pair {
  std::string bytes[2];
};

Pair MakePair() {
  std::mt19937 random(9);
  std::string a(3 * kSearchBlock / 2, '\0');
  for (char& c : a) c = static_cast<char>(random() % 0x80);
  const std::string elf = "\x7f" "ELF";
  a.replace(0, 4, elf);
  a.replace(kSearchBlock - 2, 4, elf);
  a.replace(a.size() - 4, 4, elf);
  a.replace(5000, 3, "ELF");
  std::string b = a.substr(0, 1000) + "ins" + a.substr(1000);
  b.replace(70000, 4, "\x93\xfa\x96\x7b");
  b.replace(b.size() - 20, 4, "\x93\xfa\x96\x7b");
  return Pair{{a, b}};
}

std::vector<std::uint64_t> AllMatches(const std::string& file, const std::string& pattern) {
  std::vector<std::uint64_t> at;
  for (std::size_t k = file.find(pattern); k != std::string::npos; k = file.find(pattern, k + 1)) at.push_back(k);
  return at;
}

struct Case {
  const char* typed;
  int side;
  std::string bytes;  // what the typed pattern stands for
  Charset charset;
};

const Case kCases[] = {
    {"7f 45 4c 46", 0, "\x7f" "ELF", Charset::ascii},
    {"7f454c46", 1, "\x7f" "ELF", Charset::ascii},
    {"\"ELF\"", 0, "ELF", Charset::ascii},
    {"\"\xe6\x97\xa5\xe6\x9c\xac\"", 1, "\x93\xfa\x96\x7b", Charset::cp932},  // 日本
};

class Viewed {
 public:
  Viewed(const Pair& pair, bool aligned, Charset charset)
      : first_(MemoryByteSource("a", pair.bytes[0])), second_(MemoryByteSource("b", pair.bytes[1])) {
    files_.file[0] = first_.get();
    files_.file[1] = second_.get();
    files_.size[0] = pair.bytes[0].size();
    files_.size[1] = pair.bytes[1].size();
    SessionOptions options;
    options.names[0] = "a";
    options.names[1] = "b";
    options.aligned = aligned;
    options.charset = charset;
    options.background.threads = 3;
    session_ = std::make_unique<Session>(files_, options);
    waiter_ = std::make_unique<dumpdiff_test::SessionWaiter>(*session_);
    session_->Resize(kWidth, kHeight);
  }
  Session& session() { return *session_; }
  // Presses, and waits until the search and the jump it makes are done.
  bool Press(Key key, char c = 0) {
    session_->Press(key, c);
    return waiter_->Until([&] { return !session_->searching() && !session_->waiting(); });
  }
  void Type(const std::string& text) {
    for (char c : text) session_->Press(Key::character, c);
  }
  Screen Render() {
    Screen screen(kWidth, kHeight);
    session_->Render(screen);
    return screen;
  }
  bool WaitCompared() {
    return waiter_->Until([&] { return session_->compared_all(); });
  }

 private:
  std::unique_ptr<ByteSource> first_, second_;
  ViewedFiles files_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<dumpdiff_test::SessionWaiter> waiter_;
};

// The offset that pane `side`'s top row shows, read off the screen.
std::uint64_t TopOffset(const Screen& screen, int side) {
  const Layout layout = ChooseLayout(kWidth, kHeight, 8);
  const std::string line = screen.Line(layout.heading_y[side] + 1);
  return std::stoull(line.substr(static_cast<std::size_t>(layout.pane_x[side]), 8), nullptr, 16);
}

// Each match the screen shows: on the top row (unless the file's end is on
// the screen), its bytes marked; in the aligned mode the other pane at the
// same column.
void ExpectShown(Viewed& viewed, const Case& c, std::uint64_t match, bool aligned, std::uint64_t size) {
  const Screen screen = viewed.Render();
  const std::uint64_t top = TopOffset(screen, c.side);
  const Layout layout = ChooseLayout(kWidth, kHeight, 8);
  const std::uint64_t rows = static_cast<std::uint64_t>(layout.rows);
  if (match + rows * 16 < size) {
    // (In the aligned mode a row of FILE1 starts where the columns do.)
    EXPECT_LE(top, match);
    EXPECT_LT(match, top + 16);
  } else {
    EXPECT_LE(top, match);
    EXPECT_GT(top + rows * 16, match);
  }
  int marked = 0;
  for (int r = 0; r < layout.rows; ++r) {
    const std::string styles = viewed.Render().Styles(layout.heading_y[c.side] + 1 + r);
    for (char s : styles) marked += s == 'f';
  }
  // Each byte twice: its hex digits' column pair counts two, its character one.
  EXPECT_EQ(marked, static_cast<int>(3 * c.bytes.size())) << match;
  if (aligned && match > 2000) {
    // Past the 3 bytes inserted, FILE2's bytes stand 3 further on.
    EXPECT_EQ(TopOffset(screen, 1) , TopOffset(screen, 0) + 3) << match;
  }
}

TEST(ViewSessionSearch, WalksEveryMatchBothWays) {
  const Pair pair = MakePair();
  for (bool aligned : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.typed << " in FILE" << c.side + 1 << (aligned ? ", aligned" : ""));
      const std::vector<std::uint64_t> expected = AllMatches(pair.bytes[c.side], c.bytes);
      ASSERT_GE(expected.size(), 2u);
      Viewed viewed(pair, aligned, c.charset);
      Session& session = viewed.session();
      session.Press(Key::search, '/');
      if (c.side == 1) session.Press(Key::tab, '\t');
      viewed.Type(c.typed);
      ASSERT_TRUE(viewed.Press(Key::enter, '\r'));
      std::vector<std::uint64_t> walked;
      for (std::size_t k = 0; k <= expected.size(); ++k) {
        if (k > 0) {
          ASSERT_TRUE(viewed.Press(Key::search_next, ';'));
        }
        if (k == expected.size()) break;
        ASSERT_TRUE(session.match().has_value());
        EXPECT_EQ(session.match()->side, c.side);
        walked.push_back(session.match()->offset);
        ExpectShown(viewed, c, session.match()->offset, aligned, pair.bytes[c.side].size());
      }
      EXPECT_EQ(walked, expected);
      // Past the last: the view stays, and says so.
      const std::uint64_t top = session.top_row();
      EXPECT_NE(viewed.Render().Line(kHeight - 2).find("not found"), std::string::npos);
      EXPECT_EQ(session.top_row(), top);
      // And back to the first.
      std::vector<std::uint64_t> back = {walked.back()};
      for (std::size_t k = 1; k < expected.size(); ++k) {
        ASSERT_TRUE(viewed.Press(Key::search_previous, ','));
        back.insert(back.begin(), session.match()->offset);
      }
      EXPECT_EQ(back, expected);
      ASSERT_TRUE(viewed.Press(Key::search_previous, ','));
      EXPECT_NE(viewed.Render().Line(kHeight - 2).find("not found"), std::string::npos);
    }
  }
}

// Keys of the view typed in the prompt are text; a pattern that cannot be
// taken says why and leaves the view where it was.
TEST(ViewSessionSearch, PromptTakesKeysAsTextAndRefusesWithAReason) {
  const Pair pair = MakePair();
  Viewed viewed(pair, false, Charset::ascii);
  Session& session = viewed.session();
  session.Press(Key::page_down, ' ');
  const std::uint64_t top = session.top_row();
  session.Press(Key::search, '/');
  viewed.Type("7f 4");
  EXPECT_NE(viewed.Render().Line(kHeight - 1).find("Search a"), std::string::npos);
  EXPECT_NE(viewed.Render().Line(kHeight - 1).find(": 7f 4"), std::string::npos);
  ASSERT_TRUE(viewed.Press(Key::enter, '\r'));
  EXPECT_NE(viewed.Render().Line(kHeight - 2).find("odd number of hex digits in '4'"), std::string::npos);
  EXPECT_EQ(session.top_row(), top);
  // "nqs" are keys outside the prompt; inside, the text "nq" then Backspace.
  session.Press(Key::search, '/');
  session.Press(Key::character, '"');
  session.Press(Key::next, 'n');
  session.Press(Key::quit, 'q');
  session.Press(Key::toggle, 's');
  session.Press(Key::backspace, 127);
  session.Press(Key::character, '"');
  EXPECT_NE(viewed.Render().Line(kHeight - 1).find(": \"nq\""), std::string::npos);
  session.Press(Key::escape, 27);
  EXPECT_EQ(viewed.Render().Line(kHeight - 1).find("Search"), std::string::npos);
  EXPECT_FALSE(session.aligned());
  // Nothing searched yet: ; says how to search.
  ASSERT_TRUE(viewed.Press(Key::search_next, ';'));
  EXPECT_NE(viewed.Render().Line(kHeight - 2).find("/ searches"), std::string::npos);
}

// A file whose reads wait for a while: a search through it runs long enough
// to be stopped.
class SlowFile final : public ByteSource {
 public:
  explicit SlowFile(std::string bytes) : file_(MemoryByteSource("slow", std::move(bytes))) {}
  const std::string& name() const override { return file_->name(); }
  std::optional<std::uint64_t> known_size() const override { return file_->known_size(); }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) override {
    if (length > kRowColumns * 64) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file_->read_at(offset, buffer, length);
  }
  Outcome<std::optional<std::uint64_t>> current_size() override { return file_->current_size(); }

 private:
  std::unique_ptr<ByteSource> file_;
};

// While a search runs the status line shows how far it has come; other keys
// wait, Esc stops it, and the view stays where it was.
TEST(ViewSessionSearch, ProgressAndEsc) {
  const std::string bytes(64 * kSearchBlock, 'a');
  SlowFile first(bytes), second(bytes);
  ViewedFiles files;
  files.file[0] = &first;
  files.file[1] = &second;
  files.size[0] = files.size[1] = bytes.size();
  SessionOptions options;
  options.names[0] = "a";
  options.names[1] = "b";
  options.background.threads = 2;
  Session session(files, options);
  dumpdiff_test::SessionWaiter waiter(session);
  session.Resize(kWidth, kHeight);
  session.Press(Key::page_down, ' ');
  const std::uint64_t top = session.top_row();
  session.Press(Key::search, '/');
  for (char c : std::string("\"b\"")) session.Press(Key::character, c);
  session.Press(Key::enter, '\r');
  ASSERT_TRUE(session.searching());
  Screen screen(kWidth, kHeight);
  session.Render(screen);
  EXPECT_NE(screen.Line(kHeight - 2).find("searching a "), std::string::npos) << screen.Line(kHeight - 2);
  EXPECT_NE(screen.Line(kHeight - 2).find("%, Esc stops"), std::string::npos);
  session.Press(Key::page_down, ' ');  // waits
  EXPECT_EQ(session.top_row(), top);
  session.Press(Key::escape, 27);
  EXPECT_FALSE(session.searching());
  ASSERT_TRUE(waiter.Until([&] { return !session.waiting(); }));
  Screen after(kWidth, kHeight);
  session.Render(after);
  EXPECT_NE(after.Line(kHeight - 2).find("search stopped"), std::string::npos) << after.Line(kHeight - 2);
  EXPECT_EQ(session.top_row(), top);
  EXPECT_FALSE(session.match().has_value());
}

// Once the comparison is done, each map cell of each pane is as the bytes
// of its rows are: the 3 bytes inserted make FILE2 differ from there on in
// the same-offset mode, and only there in the aligned one.
TEST(ViewSessionSearch, TheMapBesideThePanes) {
  const Pair pair = MakePair();
  for (bool aligned : {false, true}) {
    SCOPED_TRACE(aligned ? "aligned" : "same offsets");
    Viewed viewed(pair, aligned, Charset::ascii);
    ASSERT_TRUE(viewed.Press(Key::end, 'G'));
    ASSERT_TRUE(viewed.Press(Key::home, 'g'));
    ASSERT_TRUE(viewed.WaitCompared());
    const Screen screen = viewed.Render();
    const Layout layout = ChooseLayout(kWidth, kHeight, 8);
    ASSERT_TRUE(layout.map);
    for (int side = 0; side < 2; ++side) {
      std::string column;
      for (int r = 0; r < layout.rows; ++r) column += screen.at(layout.map_x[side], layout.heading_y[side] + 1 + r).glyph;
      SCOPED_TRACE(column);
      // The rows shown are at the start, and reversed.
      EXPECT_EQ(screen.Styles(layout.heading_y[side] + 1)[static_cast<std::size_t>(layout.map_x[side])], 'S');
      if (aligned) {
        // The insertion (and, in FILE2, the two replaced words): a few
        // cells of '+', the rest blank.
        EXPECT_EQ(column.find('#'), std::string::npos);
        EXPECT_EQ(column.find('.'), std::string::npos);
        EXPECT_NE(column.find_first_of("+"), std::string::npos);
        EXPECT_LE(std::count(column.begin(), column.end(), '+'), 4);
      } else {
        // Shifted by 3 from the insertion on: dense everywhere after the
        // first cell.
        EXPECT_EQ(column.substr(1), std::string(column.size() - 1, '#'));
      }
    }
  }
}

}  // namespace
}  // namespace dumpdiff
