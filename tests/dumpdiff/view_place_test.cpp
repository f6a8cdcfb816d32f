// The status line's place: each file's top-row offset, how far into the
// file it is, and the file's size, in words a person reads.
#include <gtest/gtest.h>

#include <string>

#include "view/screen.h"
#include "view/status_text.h"

namespace dumpdiff {
namespace {

TEST(ViewPlace, Sizes) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1023, "1023"},
      {1024, "1.0K"},
      {1536, "1.5K"},
      {10188, "9.9K"},
      {10240, "10K"},
      {327680, "320K"},
      {(std::uint64_t{1} << 20) - 1, "1024K"},
      {std::uint64_t{5} << 30, "5.0G"},
      {std::uint64_t{100} << 30, "100G"},
      {~std::uint64_t{0}, "16E"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(ViewPlace, TopRowAsAShareOfEachFile) {
  const std::string names[2] = {"a", "b"};
  StatusFacts facts;
  facts.names = names;
  facts.first_size = 4096;
  facts.second_size = std::uint64_t{100} << 30;
  facts.top[0] = 1024;
  facts.top[1] = std::uint64_t{99} << 30;
  facts.digits = 10;
  facts.aligned = true;
  const std::string line = StatusLine(facts, 200);
  EXPECT_EQ(line.find("top 0000000400 18c0000000  25% 99% of 4.0K 100G  aligned"), 0u) << line;
  // Narrower: the sizes go first, then the shares, before all else.
  const std::string narrower = StatusLine(facts, static_cast<int>(line.size()) - 1);
  EXPECT_NE(narrower.find("  25% 99%  "), std::string::npos) << narrower;
  EXPECT_EQ(narrower.find(" of 4.0K"), std::string::npos) << narrower;
  EXPECT_NE(narrower.find("a | b"), std::string::npos) << narrower;
  const std::string narrowest = StatusLine(facts, static_cast<int>(narrower.size()) - 1);
  EXPECT_EQ(narrowest.find("25%"), std::string::npos) << narrowest;
  EXPECT_NE(narrowest.find("a | b"), std::string::npos) << narrowest;
  // An empty file is at 0% of nothing.
  facts.first_size = 0;
  facts.top[0] = 0;
  EXPECT_NE(StatusLine(facts, 200).find("  0% 99% of 0 100G"), std::string::npos) << StatusLine(facts, 200);
}

}  // namespace
}  // namespace dumpdiff

namespace dumpdiff {
namespace {

// The search prompt keeps the end of what is typed and the cursor after it,
// counting a CJK character two columns, as the screen draws it.
TEST(ViewSearchPrompt, LaidOutInTheWidth) {
  const std::string typed = "\"\xe6\x97\xa5\xe6\x9c\xac\"";  // "日本"
  const PromptText wide = SearchPromptLine("/data/builds/a.bin", typed, 120);
  EXPECT_EQ(wide.text, "Search /data/builds/a.bin (hex 7f 45 or \"text\", Tab: other file): " + typed);
  EXPECT_EQ(wide.cursor, static_cast<int>(wide.text.size() - typed.size() + 6));
  const PromptText narrow = SearchPromptLine("/data/builds/a.bin", typed, 24);
  EXPECT_EQ(narrow.text, "Search a.bin: " + typed);
  EXPECT_EQ(narrow.cursor, 14 + 6);
  // Narrower than the text: its start gives way, a character at a time.
  const PromptText scrolled = SearchPromptLine("a.bin", "7f 45 4c 46 " + typed, 24);
  EXPECT_EQ(scrolled.text.rfind("Search a.bin: <", 0), 0u) << scrolled.text;
  EXPECT_EQ(scrolled.text.substr(scrolled.text.size() - typed.size()), typed);
  EXPECT_LE(scrolled.cursor, 23);
  EXPECT_LE(TextColumns(scrolled.text), 23u);
}

}  // namespace
}  // namespace dumpdiff
