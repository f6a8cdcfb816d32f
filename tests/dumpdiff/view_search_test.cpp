// The view's search: the patterns the prompt takes, and the search through
// a file against std::string's own find and rfind over the whole file, for
// every block size, thread count and starting place of a table.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "memory_source.h"
#include "planted_source.h"
#include "test_sources.h"
#include "shifts/worker_pool.h"
#include "view/byte_search.h"
#include "view/find_bytes.h"
#include "view/search_pattern.h"
#include "view/search_runner.h"

namespace dumpdiff {
namespace {

using dumpdiff_test::PlantedSource;

// ---- The patterns ----------------------------------------------------------

struct PatternCase {
  const char* typed;
  Charset charset;
  std::string bytes;  // what it stands for; empty: refused
  const char* error;  // the reason, when refused
};

// The Shift-JIS bytes are JIS X 0208's codes, as GNU iconv gives them.
const PatternCase kPatternCases[] = {
    {"7f 45 4c 46", Charset::ascii, "\x7f" "ELF", ""},
    {"7f454c46", Charset::ascii, "\x7f" "ELF", ""},
    {"  7F45\t4c46 ", Charset::ascii, "\x7f" "ELF", ""},
    {"00", Charset::ascii, std::string(1, '\0'), ""},
    {"\"ELF\"", Charset::ascii, "ELF", ""},
    {"7f\"ELF\" 02 01", Charset::ascii, "\x7f" "ELF\x02\x01", ""},
    {"\"a \\\"b\\\" \\\\\"", Charset::ascii, "a \"b\" \\", ""},
    {"\"C:\\dir\"", Charset::ascii, "C:\\dir", ""},
    {"\"\xe6\x97\xa5\xe6\x9c\xac\"", Charset::ascii, "\xe6\x97\xa5\xe6\x9c\xac", ""},  // 日本 as typed
    {"\"\xe6\x97\xa5\xe6\x9c\xac\"", Charset::cp932, "\x93\xfa\x96\x7b", ""},           // 日本 in Shift-JIS
    {"\"\xef\xbd\xb1" "A\"", Charset::cp932, "\xb1" "A", ""},                               // half-width ｱ
    {"81 \"\xe3\x81\x82\"", Charset::cp932, "\x81\x82\xa0", ""},                         // あ after a byte
    {"7f 4", Charset::ascii, "", "odd number of hex digits in '4'"},
    {"7 f", Charset::ascii, "", "odd number of hex digits in '7'"},
    {"7f4\"x\"", Charset::ascii, "", "odd number of hex digits in '7f4'"},
    {"7g", Charset::ascii, "", "not a hex digit: 'g'"},
    {"0x7f", Charset::ascii, "", "not a hex digit: 'x'"},
    {"\xc3\xa9", Charset::ascii, "", "not a hex digit: '\xc3\xa9'"},
    {"", Charset::ascii, "", "empty"},
    {"   ", Charset::ascii, "", "empty"},
    {"\"\"", Charset::ascii, "", "empty"},
    {"\"ELF", Charset::ascii, "", "no closing quote"},
    {"\"ELF\\\"", Charset::ascii, "", "no closing quote"},
    {"\"\xe2\x82\xac\"", Charset::cp932, "", "no Shift-JIS character for '\xe2\x82\xac'"},  // €
    {"\"\xe6\x97\"", Charset::cp932, "", "ends inside a character"},
};

TEST(ViewSearchPattern, Table) {
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(c.typed);
    const ParsedPattern parsed = ParsePattern(c.typed, c.charset, "UTF-8");
    if (c.bytes.empty()) {
      EXPECT_FALSE(parsed.ok());
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
      EXPECT_TRUE(parsed.bytes.empty());
    } else {
      EXPECT_TRUE(parsed.ok()) << parsed.error;
      EXPECT_EQ(parsed.bytes, c.bytes);
    }
  }
}

TEST(ViewSearchPattern, Longest) {
  std::string typed;
  for (std::size_t k = 0; k < kLongestPattern; ++k) typed += "ab";
  EXPECT_EQ(ParsePattern(typed, Charset::ascii, "UTF-8").bytes.size(), kLongestPattern);
  const ParsedPattern longer = ParsePattern(typed + "cd", Charset::ascii, "UTF-8");
  EXPECT_FALSE(longer.ok());
  EXPECT_NE(longer.error.find("longer than"), std::string::npos) << longer.error;
}

// ---- The kernel against find -------------------------------------------------

// Bytes of two values, so that most places start like the pattern: every
// length of block and pattern across the kernel's 16 and 64-byte steps.
TEST(ViewSearchKernel, AgreesWithFind) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 1000; ++trial) {
    const std::size_t m = 1 + random() % 70;
    const std::size_t starts = random() % 400;
    const char low = trial % 3 == 0 ? '\0' : 'a';
    std::string hay(starts + m - 1, low);
    std::string pattern(m, low);
    for (char& c : hay) c = static_cast<char>(low + (random() % 8 == 0));
    for (char& c : pattern) c = static_cast<char>(low + (random() % 8 == 0));
    // Now and then the pattern itself, somewhere, or at the last start.
    if (starts > 0 && trial % 4 == 0) hay.replace(random() % starts, m, pattern);
    if (starts > 0 && trial % 4 == 1) hay.replace(starts - 1, m, pattern);
    const std::size_t expected = hay.find(pattern);
    for (FindKernel kernel : {FindKernel::widest, FindKernel::avx2, FindKernel::narrow}) {
      const std::optional<std::size_t> found =
          FindBytes(reinterpret_cast<const unsigned char*>(hay.data()), starts, pattern, kernel);
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", pattern " << m << ", starts " << starts);
      if (expected == std::string::npos) {
        EXPECT_FALSE(found.has_value());
      } else {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, expected);
      }
    }
  }
}

// ---- The search against find and rfind ---------------------------------------

// The first match at or after `from`, or the last one before it.
std::optional<std::uint64_t> ReferenceSearch(const std::string& file, const std::string& pattern,
                                             std::uint64_t from, SearchDirection direction) {
  std::size_t at = std::string::npos;
  if (direction == SearchDirection::forward) {
    if (from <= file.size()) at = file.find(pattern, static_cast<std::size_t>(from));
  } else if (from > 0) {
    at = file.rfind(pattern, static_cast<std::size_t>(std::min<std::uint64_t>(from - 1, file.size())));
  }
  if (at == std::string::npos) return std::nullopt;
  return at;
}

// The ways of cutting a search up: none may change an answer. The small
// blocks put block edges under every planted match.
const SearchOptions kCuts[] = {
    SearchOptions{},
    SearchOptions{64},
    SearchOptions{1000},
    SearchOptions{4096},
};

struct SearchCase {
  const char* typed;
  Charset charset;
  std::string planted;  // the bytes planted, as the pattern stands for them
};

const SearchCase kSearchCases[] = {
    {"f0 9f 98 80", Charset::ascii, "\xf0\x9f\x98\x80"},
    {"f09f9880", Charset::ascii, "\xf0\x9f\x98\x80"},
    {"fe", Charset::ascii, "\xfe"},
    {"fd fd", Charset::ascii, "\xfd\xfd"},  // planted as fd fd fd: matches that overlap
    {"\"ELF\"", Charset::ascii, "ELF"},     // planted; also where the random bytes spell it
    {"\"\xe6\x97\xa5\xe6\x9c\xac\"", Charset::cp932, "\x93\xfa\x96\x7b"},
    {"ee ee", Charset::ascii, ""},  // planted nowhere
};

// Random bytes below 0x80, with `planted` at offset 0, across the edges of
// the cuts' blocks, and at the end.
std::string FileWith(const std::string& planted, std::size_t size, std::vector<std::uint64_t>& at) {
  std::mt19937 random(42);
  std::string file(size, '\0');
  for (char& c : file) c = static_cast<char>(random() % 0x80);
  at.clear();
  if (planted.empty()) return file;
  const std::uint64_t m = planted.size();
  for (std::uint64_t edge : {std::uint64_t{0}, std::uint64_t{64}, std::uint64_t{256 * 3}, std::uint64_t{1000},
                             std::uint64_t{9000}, std::uint64_t{16384}, std::uint64_t{16384 * 8},
                             std::uint64_t{kSearchBlock}, std::uint64_t{size}}) {
    const std::uint64_t offset = edge < m / 2 ? 0 : std::min<std::uint64_t>(edge - m / 2, size - m - 1);
    file.replace(static_cast<std::size_t>(offset), planted.size(), planted);
    at.push_back(offset);
  }
  if (planted == "\xfd\xfd") file[static_cast<std::size_t>(at[3] + 2)] = '\xfd';
  // The last bytes of the file.
  file.replace(size - m, m, planted);
  at.push_back(size - m);
  return file;
}

TEST(ViewSearch, AgreesWithFindAndRfind) {
  const std::size_t size = kSearchBlock + 5000;
  std::unique_ptr<WorkerPool> pools[] = {nullptr, std::make_unique<WorkerPool>(3), std::make_unique<WorkerPool>(8)};
  for (const SearchCase& c : kSearchCases) {
    SCOPED_TRACE(c.typed);
    const ParsedPattern parsed = ParsePattern(c.typed, c.charset, "UTF-8");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::vector<std::uint64_t> planted_at;
    const std::string pattern = c.planted.empty() ? parsed.bytes : c.planted;
    ASSERT_EQ(parsed.bytes, pattern);
    const std::string bytes = FileWith(c.planted, size, planted_at);
    auto file = MemoryByteSource("a", bytes);
    std::vector<std::uint64_t> froms = {0, 1, size - 1, size, size + 10};
    for (std::uint64_t at : planted_at) {
      for (std::uint64_t near : {at, at + 1, at + 2}) froms.push_back(near);
      if (at > 0) froms.push_back(at - 1);
    }
    int found = 0;
    for (const SearchOptions& cut : kCuts) {
      for (const auto& pool : pools) {
        for (std::uint64_t from : froms) {
          for (SearchDirection direction : {SearchDirection::forward, SearchDirection::backward}) {
            SCOPED_TRACE(testing::Message() << "block " << cut.block << " threads "
                                            << (pool ? pool->threads() : 1) << " from " << from
                                            << (direction == SearchDirection::forward ? " forward" : " backward"));
            const Outcome<SearchAnswer> answer =
                SearchBytes(*file, size, pattern, from, direction, pool.get(), cut);
            ASSERT_TRUE(answer.ok());
            const std::optional<std::uint64_t> expected = ReferenceSearch(bytes, pattern, from, direction);
            if (expected) {
              ASSERT_EQ(answer.value().kind, SearchAnswer::Kind::found);
              EXPECT_EQ(answer.value().offset, *expected);
              ++found;
            } else {
              EXPECT_EQ(answer.value().kind, SearchAnswer::Kind::none);
            }
          }
        }
      }
    }
    // The table finds what was planted, or nothing where nothing was.
    EXPECT_EQ(found > 0, !c.planted.empty());
  }
}

// Every start matches: the nearest one is the answer, either way.
TEST(ViewSearch, MatchesEverywhere) {
  const std::string zeros(100000, '\0');
  auto file = MemoryByteSource("zeros", zeros);
  WorkerPool pool(4);
  for (const SearchOptions& cut : kCuts) {
    for (std::uint64_t from : {0, 1, 4095, 4096, 50000, 99998, 99999, 100000}) {
      const Outcome<SearchAnswer> forward =
          SearchBytes(*file, zeros.size(), std::string(2, '\0'), from, SearchDirection::forward, &pool, cut);
      const Outcome<SearchAnswer> backward =
          SearchBytes(*file, zeros.size(), std::string(2, '\0'), from, SearchDirection::backward, &pool, cut);
      ASSERT_TRUE(forward.ok() && backward.ok());
      EXPECT_EQ(forward.value().kind == SearchAnswer::Kind::found, from <= 99998) << from;
      if (from <= 99998) {
        EXPECT_EQ(forward.value().offset, from);
      }
      EXPECT_EQ(backward.value().kind == SearchAnswer::Kind::found, from > 0) << from;
      if (from > 0) {
        EXPECT_EQ(backward.value().offset, std::min<std::uint64_t>(from - 1, 99998));
      }
    }
  }
}

// A match across 4 GiB, and one in the last bytes after it, in a file of
// zeros; found from either side, the span counted in 64 bits.
TEST(ViewSearch, PastFourGiB) {
  const std::uint64_t four = std::uint64_t{1} << 32;
  const std::uint64_t size = four + (32 << 20);
  const std::string elf = "\x7f" "ELF";
  PlantedSource file("big", size, {{four - 2, elf}, {size - 4, elf}});
  WorkerPool pool(4);
  struct Case {
    const char* typed;
    std::uint64_t from;
    SearchDirection direction;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"7f 45 4c 46", four - (48 << 20), SearchDirection::forward, four - 2},
      {"7f 45 4c 46", four - 1, SearchDirection::forward, size - 4},
      {"7f 45 4c 46", size - 3, SearchDirection::forward, std::nullopt},
      {"7f 45 4c 46", size, SearchDirection::backward, size - 4},
      {"7f 45 4c 46", size - 4, SearchDirection::backward, four - 2},
      {"7f 45 4c 47", four - (16 << 20), SearchDirection::forward, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << " from " << c.from);
    const std::string pattern = ParsePattern(c.typed, Charset::ascii, "UTF-8").bytes;
    std::atomic<std::uint64_t> searched{0};
    SearchControl control;
    control.searched = &searched;
    const Outcome<SearchAnswer> answer = SearchBytes(file, size, pattern, c.from, c.direction, &pool, {}, control);
    ASSERT_TRUE(answer.ok());
    if (c.expected) {
      ASSERT_EQ(answer.value().kind, SearchAnswer::Kind::found);
      EXPECT_EQ(answer.value().offset, *c.expected);
    } else {
      EXPECT_EQ(answer.value().kind, SearchAnswer::Kind::none);
      EXPECT_EQ(searched.load(), answer.value().span);
    }
    const std::uint64_t starts = size - 3;
    EXPECT_EQ(answer.value().span, c.direction == SearchDirection::forward ? starts - std::min(c.from, starts)
                                                                           : std::min(c.from, starts));
  }
}

// A file that sets `stop` at its `reads`-th read, as Esc would, and counts
// the reads that begin after that.
class StopsAt final : public ByteSource {
 public:
  StopsAt(std::uint64_t size, int reads, std::atomic<bool>& stop)
      : file_("stops", size, {{size - 4, "\x7f" "ELF"}}), reads_(reads), stop_(stop) {}
  const std::string& name() const override { return file_.name(); }
  std::optional<std::uint64_t> known_size() const override { return file_.known_size(); }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) override {
    if (stop_.load()) ++after_stop;
    if (--reads_ == 0) stop_ = true;
    return file_.read_at(offset, buffer, length);
  }
  Outcome<std::optional<std::uint64_t>> current_size() override { return file_.current_size(); }
  std::atomic<int> after_stop{0};

 private:
  PlantedSource file_;
  std::atomic<int> reads_;
  std::atomic<bool>& stop_;
};

TEST(ViewSearch, StopsWhenTold) {
  for (SearchDirection direction : {SearchDirection::forward, SearchDirection::backward}) {
    std::atomic<bool> stop{false};
    const std::uint64_t size = 512 << 20;
    // Forward the match is in the last bytes, far past where it stops;
    // backward the search starts before it and would find none.
    StopsAt file(size, 20, stop);
    WorkerPool pool(4);
    SearchControl control;
    control.stop = &stop;
    const std::uint64_t from = direction == SearchDirection::forward ? 0 : size - 4;
    const Outcome<SearchAnswer> answer = SearchBytes(file, size, "\x7f" "ELF", from, direction, &pool, {}, control);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value().kind, SearchAnswer::Kind::stopped);
    // Each thread ends at its next block.
    EXPECT_LE(file.after_stop.load(), 4);
  }
}

TEST(ViewSearch, ReadFaults) {
  const std::string bytes(300000, 'a');
  struct Case {
    std::uint64_t claimed, fail_from;
    FaultKind kind;
  };
  const Case cases[] = {
      {600000, ~std::uint64_t{0}, FaultKind::changed_length},  // shrank since it was opened
      {300000, 200000, FaultKind::read_error},
  };
  for (const Case& c : cases) {
    dumpdiff_test::ChangingFile file("f", bytes, c.claimed, c.fail_from);
    WorkerPool pool(3);
    const Outcome<SearchAnswer> answer =
        SearchBytes(file, c.claimed, "b", 0, SearchDirection::forward, &pool, SearchOptions{4096});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.fault().kind, c.kind);
    // A match before the failing reads is still found first.
    const Outcome<SearchAnswer> found =
        SearchBytes(file, c.claimed, "a", 100, SearchDirection::forward, &pool, SearchOptions{4096});
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().offset, 100u);
  }
}

// ---- The search on a thread of its own -----------------------------------------

// Waits, with a generous deadline, until `done()`.
template <typename Done>
bool WaitFor(const Done& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void CountNotice(void* context) { ++*static_cast<std::atomic<int>*>(context); }

TEST(ViewSearchRunner, FindsAndTellsTheView) {
  const std::uint64_t size = 256 << 20;
  PlantedSource file("a", size, {{200 << 20, "\x7f" "ELF"}, {size - 4, "\x7f" "ELF"}});
  SearchRunner runner(4);
  std::atomic<int> notices{0};
  runner.set_notify(CountNotice, &notices);
  struct Case {
    std::uint64_t from;
    SearchDirection direction;
    SearchAnswer::Kind kind;
    std::uint64_t offset;
  };
  const Case cases[] = {
      {0, SearchDirection::forward, SearchAnswer::Kind::found, 200 << 20},
      {(200 << 20) + 1, SearchDirection::forward, SearchAnswer::Kind::found, size - 4},
      {size - 4, SearchDirection::backward, SearchAnswer::Kind::found, 200 << 20},
      {200 << 20, SearchDirection::backward, SearchAnswer::Kind::none, 0},
  };
  for (const Case& c : cases) {
    const int before = notices.load();
    runner.Start(SearchRequest{&file, size, "\x7f" "ELF", c.from, c.direction});
    // Whatever the notice (the end, or progress), the search counts as
    // running until its answer is taken: a key that comes between the end
    // and its notice must not start another one over it.
    ASSERT_TRUE(WaitFor([&] { return notices.load() > before; }));
    EXPECT_TRUE(runner.running());
    std::optional<Outcome<SearchAnswer>> answer;
    ASSERT_TRUE(WaitFor([&] { return (answer = runner.Take()).has_value(); }));
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().kind, c.kind);
    if (c.kind == SearchAnswer::Kind::found) {
      EXPECT_EQ(answer->value().offset, c.offset);
    }
    EXPECT_FALSE(runner.running());
    EXPECT_FALSE(runner.Take().has_value());  // once
  }
}

// A file whose reads take a while: a search through it runs until stopped.
class SlowFile final : public ByteSource {
 public:
  explicit SlowFile(std::uint64_t size) : file_("slow", size, {}) {}
  const std::string& name() const override { return file_.name(); }
  std::optional<std::uint64_t> known_size() const override { return file_.known_size(); }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return file_.read_at(offset, buffer, length);
  }
  Outcome<std::optional<std::uint64_t>> current_size() override { return file_.current_size(); }

 private:
  PlantedSource file_;
};

TEST(ViewSearchRunner, StopsAndDropsTheAnswer) {
  const std::uint64_t size = std::uint64_t{64} << 30;
  SlowFile file(size);
  SearchRunner runner(3);
  runner.Start(SearchRequest{&file, size, "x", 0, SearchDirection::forward});
  ASSERT_TRUE(WaitFor([&] { return runner.searched() > 0; }));
  EXPECT_TRUE(runner.running());
  EXPECT_EQ(runner.span(), size);
  runner.Stop();
  EXPECT_FALSE(runner.running());
  EXPECT_FALSE(runner.Take().has_value());
  EXPECT_LT(runner.searched(), size);
}

}  // namespace
}  // namespace dumpdiff
