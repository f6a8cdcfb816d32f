// The view's jumps on pairs with more differences than it keeps: End, n
// from the start, N from the end, o, Home after End and the mode toggle,
// with the view's memory bounds made tiny so that every jump outruns what
// is kept. The session is drawn after every change, as the terminal's loop
// draws it, since drawing also asks the comparison for what it shows.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "session_waiter.h"
#include "view_pair.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

using dumpdiff_test::Listed;
using dumpdiff_test::Of;

constexpr int kWidth = 160;
constexpr int kHeight = 14;

struct Pair {
  std::string a, b;
  std::vector<Listed> listing;
  std::uint64_t columns = 0;  // of the aligned layout
};

Pair MakePair(bool aligned, int edits, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Pair p;
  p.a = dumpdiff_test::RandomBytes(256 << 10, rng);
  p.b = dumpdiff_test::Edited(p.a, edits, !aligned, rng);
  p.listing = dumpdiff_test::Listing(p.a, p.b, aligned);
  p.columns = std::max(p.a.size(), p.b.size());
  if (aligned) {
    p.columns = p.a.size();
    for (const Listed& l : p.listing) p.columns += std::max(l.first_length, l.second_length) - l.first_length;
  }
  return p;
}

BackgroundOptions TinyBounds() {
  BackgroundOptions options;
  options.threads = 2;
  options.limits.most_differences = 16;
  options.limits.most_checkpoints = 8;
  options.limits.first_stride = 4096;
  options.ahead_columns = 4096;
  options.window = kSmallestWindow;
  return options;
}

// A session on a pair, drawn after each change as the terminal draws it.
class Viewer {
 public:
  Viewer(const Pair& pair, bool aligned, BackgroundOptions background = TinyBounds())
      : first_(MemoryByteSource("a", pair.a)), second_(MemoryByteSource("b", pair.b)) {
    files_.file[0] = first_.get();
    files_.file[1] = second_.get();
    files_.size[0] = pair.a.size();
    files_.size[1] = pair.b.size();
    SessionOptions options;
    options.names[0] = "a";
    options.names[1] = "b";
    options.aligned = aligned;
    options.background = background;
    session_ = std::make_unique<Session>(files_, options);
    waiter_ = std::make_unique<dumpdiff_test::SessionWaiter>(*session_);
    session_->Resize(kWidth, kHeight);
    Draw();
  }

  // Presses KEY, then feeds and draws the session until no jump waits;
  // false when the comparison went quiet while a jump still waited. The
  // progress that a waiting jump shows must never go back.
  bool Press(Key key, char c = 0) {
    session_->Press(key, c);
    int shown = -1;
    std::string went_back;
    const bool landed = waiter_->Until([&] {
      Draw();
      std::smatch m;
      const std::string line = status();
      if (std::regex_search(line, m, std::regex("comparing [0-9a-f]+ ([0-9]+)%"))) {
        const int percent = std::stoi(m[1]);
        if (percent < shown && went_back.empty()) went_back = std::to_string(shown) + "% then " + line;
        shown = std::max(shown, percent);
      }
      return !session_->waiting();
    }, 20);
    EXPECT_EQ(went_back, "") << "the progress went back";
    return landed;
  }
  bool GoTo(std::uint64_t offset) {
    session_->Press(Key::go_first);
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(offset));
    for (const char* c = text; *c; ++c) session_->Press(Key::character, *c);
    return Press(Key::enter);
  }
  // Feeds and draws the session until DONE holds; false when the
  // comparison went quiet first.
  template <typename Done>
  bool WaitUntil(Done done) {
    return waiter_->Until([&] {
      Draw();
      return done();
    }, 20);
  }
  void Draw() {
    Screen screen(kWidth, kHeight);
    session_->Render(screen);
    status_ = screen.Line(ChooseLayout(kWidth, kHeight, 8).status_y);
  }
  const std::string& status() const { return status_; }
  // The number that the status line gives the difference shown, from 1.
  long shown_number() const {
    std::smatch m;
    if (!std::regex_search(status_, m, std::regex("(hunk|run) ([0-9]+)/"))) return -1;
    return std::stol(m[2]);
  }
  Session& session() { return *session_; }

 private:
  std::unique_ptr<ByteSource> first_, second_;
  ViewedFiles files_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<dumpdiff_test::SessionWaiter> waiter_;
  std::string status_;
};

std::uint64_t LastTop(const Pair& p) {
  const std::uint64_t rows = RowsOfColumns(p.columns);
  const std::uint64_t shown = static_cast<std::uint64_t>(ChooseLayout(kWidth, kHeight, 8).rows);
  return rows > shown ? rows - shown : 0;
}

const char* ModeName(bool aligned) { return aligned ? "aligned" : "same offsets"; }

// End lands on the last screen, however many differences lie before it,
// and so does End again after Home and after a jump into the middle.
TEST(ViewFarJump, EndLandsPastWhatTheViewKeeps) {
  for (bool aligned : {true, false}) {
    SCOPED_TRACE(ModeName(aligned));
    const Pair pair = MakePair(aligned, 150, 11);
    ASSERT_GT(pair.listing.size(), 100u);
    Viewer view(pair, aligned);
    ASSERT_TRUE(view.Press(Key::end)) << "End never landed: " << view.status();
    EXPECT_EQ(view.session().top_row(), LastTop(pair));
    ASSERT_TRUE(view.Press(Key::home));
    EXPECT_EQ(view.session().top_row(), 0u);
    ASSERT_TRUE(view.Press(Key::end)) << "End after Home never landed: " << view.status();
    EXPECT_EQ(view.session().top_row(), LastTop(pair));
    ASSERT_TRUE(view.GoTo(pair.a.size() / 2));
    ASSERT_TRUE(view.Press(Key::end)) << "End after o never landed: " << view.status();
    ASSERT_TRUE(view.Press(Key::home));
    ASSERT_TRUE(view.Press(Key::end)) << "End after o, End, Home never landed: " << view.status();
    EXPECT_EQ(view.session().top_row(), LastTop(pair));
  }
}

// n from the start visits every listed difference in order with its
// number, never moving the view back nor staying on the one it shows; N
// from the end does the same backwards.
TEST(ViewFarJump, NextAndPreviousVisitTheListingWithItsNumbers) {
  for (bool aligned : {true, false}) {
    SCOPED_TRACE(ModeName(aligned));
    const Pair pair = MakePair(aligned, 150, 12);
    const std::size_t count = pair.listing.size();
    ASSERT_GT(count, 100u);
    {
      Viewer view(pair, aligned);
      std::uint64_t top = 0;
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_TRUE(view.Press(Key::next)) << "n stalled after " << k;
        ASSERT_TRUE(view.session().current()) << "n from difference " << k;
        ASSERT_EQ(Of(*view.session().current()), pair.listing[k]) << "forward, difference " << k;
        ASSERT_EQ(view.session().current()->number, k);
        ASSERT_EQ(view.shown_number(), static_cast<long>(k + 1)) << view.status();
        ASSERT_GE(view.session().top_row(), top) << "n moved the view back, to difference " << k;
        top = view.session().top_row();
      }
      ASSERT_TRUE(view.Press(Key::next));
      EXPECT_NE(view.status().find("no more differences"), std::string::npos) << view.status();
    }
    {
      Viewer view(pair, aligned);
      ASSERT_TRUE(view.Press(Key::end));
      for (std::size_t k = count; k-- > 0;) {
        ASSERT_TRUE(view.Press(Key::previous)) << "N stalled before " << k;
        ASSERT_TRUE(view.session().current()) << "N to difference " << k;
        ASSERT_EQ(Of(*view.session().current()), pair.listing[k]) << "backward, difference " << k;
        ASSERT_EQ(view.session().current()->number, k);
        ASSERT_EQ(view.shown_number(), static_cast<long>(k + 1)) << view.status();
      }
      ASSERT_TRUE(view.Press(Key::previous));
      EXPECT_NE(view.status().find("no earlier difference"), std::string::npos) << view.status();
    }
  }
}

// After End, n goes down or says there is no more; after o puts a
// difference on the top row, n goes to the one after it.
TEST(ViewFarJump, NextGoesPastWhatIsShown) {
  for (bool aligned : {true, false}) {
    SCOPED_TRACE(ModeName(aligned));
    const Pair pair = MakePair(aligned, 150, 13);
    Viewer view(pair, aligned);
    ASSERT_TRUE(view.Press(Key::end));
    const std::uint64_t end_top = view.session().top_row();
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(view.Press(Key::next));
      EXPECT_GE(view.session().top_row(), end_top) << "n after End moved up: " << view.status();
    }
    // A difference that begins above the top row and ends on it, nothing
    // landed on: n passes over it, down.
    std::size_t straddled = 0;
    for (const Listed& l : pair.listing) {
      // Its 17th byte of FILE1 is a row below its first: o puts that row on top.
      if (l.first_length >= 17) break;
      ++straddled;
    }
    ASSERT_LT(straddled, pair.listing.size()) << "no long difference in the pair";
    ASSERT_TRUE(view.GoTo(pair.listing[straddled].first_offset + 16));
    ASSERT_TRUE(view.Press(Key::down));
    ASSERT_TRUE(view.Press(Key::up));
    const std::uint64_t straddling_top = view.session().top_row();
    ASSERT_TRUE(view.WaitUntil([&] { return view.shown_number() >= 1; }));
    ASSERT_EQ(view.shown_number(), static_cast<long>(straddled + 1)) << view.status();
    ASSERT_TRUE(view.Press(Key::next));
    ASSERT_TRUE(view.session().current());
    EXPECT_EQ(view.session().current()->number, straddled + 1) << view.status();
    EXPECT_GE(view.session().top_row(), straddling_top) << "n moved up to the difference it stood in";
    for (std::size_t k : {std::size_t{10}, pair.listing.size() / 2, pair.listing.size() - 2}) {
      const Listed& target = pair.listing[k];
      ASSERT_TRUE(view.GoTo(target.first_offset));
      // The difference shown is the first on the top row: this one, or
      // one before it that ends on that row.
      ASSERT_TRUE(view.WaitUntil([&] { return view.shown_number() >= 1; })) << view.status();
      const long shown = view.shown_number();
      ASSERT_LE(shown, static_cast<long>(k + 1)) << view.status();
      ASSERT_TRUE(view.Press(Key::next));
      ASSERT_TRUE(view.session().current());
      EXPECT_EQ(view.session().current()->number, static_cast<std::uint64_t>(shown)) << view.status();
    }
  }
}

// s twice comes back to the same top row, wherever the view stands.
TEST(ViewFarJump, ToggleTwiceKeepsThePlace) {
  const Pair pair = MakePair(true, 150, 14);
  for (bool aligned : {true, false}) {
    SCOPED_TRACE(ModeName(aligned));
    Viewer view(pair, aligned);
    for (std::uint64_t offset : {std::uint64_t{0x15}, std::uint64_t{0x1234}, std::uint64_t{0x20005},
                                 std::uint64_t{pair.a.size() / 2 + 7}}) {
      ASSERT_TRUE(view.GoTo(offset));
      ASSERT_TRUE(view.Press(Key::down));
      const std::uint64_t top = view.session().top_row();
      for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(view.Press(Key::toggle));
        ASSERT_TRUE(view.Press(Key::toggle));
        EXPECT_EQ(view.session().top_row(), top) << "offset " << std::hex << offset << ", toggle " << k;
        EXPECT_EQ(view.session().aligned(), aligned);
      }
    }
  }
}

}  // namespace
}  // namespace dumpdiff
