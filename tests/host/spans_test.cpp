// Loading the two file spans: byte counts, what stays in the buffers, the
// names that path fields open, the messages for missing files, and the cap
// at 2 GiB.
#include <string.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test::PatternByte;
using test::SetPath;

const int64_t k2GiB = INT64_C(2147483648);
const BYTE kUntouched = 0x5A;  // what a buffer held before the load

// GoogleTest builds a new fixture object for each test, so each starts with a zeroed viewerState,
// no recorded message boxes and an empty directory of its own.
class SpansTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetViewer(); }

  // A heap buffer of the span buffers' size, so that a write past it is
  // caught by the address sanitizer.
  std::vector<BYTE> FreshBuffer() { return std::vector<BYTE>(kSpanBufferBytes, kUntouched); }

  test::TempDir dir;
};

struct LoadCase {
  int64_t fileSize;
  int32_t line;
  int32_t expectedBytes;
};

// Checks the count, the loaded bytes and the untouched rest of the buffer for each case. The sizes
// lie on both sides of the 131,088-byte limit, where one more byte in the file must not lengthen
// the load.
TEST_F(SpansTest, LoadReadsAtMostOneSpanFromTheLine) {
  const LoadCase cases[] = {
      {0, 0, 0},
      {20, 0, 20},
      {131072, 0, 131072},   // the 8,193rd pass reads nothing
      {131073, 0, 131073},
      {131088, 0, 131088},
      {131089, 0, 131088},
      {200000, 0, 131088},
      {200000, 8120, 70080},  // from offset 129,920
      {200000, 12499, 0x30D40 - 12499 * 16},
      {200000, 12500, 0},     // at the end
      {200000, 99999, 0},     // far past the end
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE("file of " + std::to_string(c.fileSize) + " bytes from line " +
                 std::to_string(c.line));
    const std::string path = dir.WritePattern("main.bin", c.fileSize);
    std::vector<BYTE> buffer = FreshBuffer();
    // No load gives -7, so the cases that expect 0 also prove that the counter is written when
    // nothing is read.
    int32_t counter = -7;

    ASSERT_EQ(LoadSpan(path.c_str(), c.line, buffer.data(), &counter), 0);
    EXPECT_EQ(counter, c.expectedBytes);
    const int64_t first = (int64_t)c.line * 16;
    for (int32_t k = 0; k < c.expectedBytes; ++k) {
      if (buffer[k] != PatternByte(first + k)) {
        ADD_FAILURE() << "index " << k << " does not hold offset " << first + k;
        break;
      }
    }
    for (int32_t k = c.expectedBytes; k < kSpanBufferBytes; ++k) {
      if (buffer[k] != kUntouched) {
        ADD_FAILURE() << "index " << k << " past the load was written";
        break;
      }
    }
  }
}

// Swaps a 200-byte and a 20-byte file between the two buffers. The second main load replaces
// indices 0 to 19 only, 20 to 199 keep the first file's pattern, and from 200 on the zeros of
// ResetViewer remain. Only spanBytes tells where the loaded data ends.
TEST_F(SpansTest, ShorterLoadKeepsTheEarlierBytesPastItsEnd) {
  const std::string longer = dir.WritePattern("long.bin", 200);
  const std::string shorter = dir.Write("short.bin", std::vector<BYTE>(20, 0xC3));
  SetPath(viewerState.mainPath, longer);
  SetPath(viewerState.comparePath, shorter);
  ReloadSpans(0);
  EXPECT_EQ(viewerState.spanBytes, 200);

  SetPath(viewerState.mainPath, shorter);
  SetPath(viewerState.comparePath, longer);
  ReloadSpans(0);
  EXPECT_EQ(viewerState.spanBytes, 20);
  EXPECT_TRUE(host::messageBoxes.empty());
  for (int k = 0; k < 20; ++k) EXPECT_EQ(viewerState.mainBuffer[k], 0xC3) << k;
  for (int k = 20; k < 200; ++k) EXPECT_EQ(viewerState.mainBuffer[k], PatternByte(k)) << k;
  for (int k = 200; k < 400; ++k) EXPECT_EQ(viewerState.mainBuffer[k], 0) << k;
  for (int k = 0; k < 200; ++k) EXPECT_EQ(viewerState.compareBuffer[k], PatternByte(k)) << k;
}

// The three names fail for different reasons: no such file, an empty name and a directory that
// does not exist. Each must give -1 and leave the counter at its preset value.
TEST_F(SpansTest, FileThatCannotBeOpenedLeavesBufferAndCounter) {
  const std::string names[] = {dir.Path("missing.bin"), "", dir.Path("no/such/dir/x")};
  for (const std::string& name : names) {
    SCOPED_TRACE("path '" + name + "'");
    std::vector<BYTE> buffer = FreshBuffer();
    int32_t counter = 4242;
    EXPECT_EQ(LoadSpan(name.c_str(), 0, buffer.data(), &counter), -1);
    EXPECT_EQ(counter, 4242);
    EXPECT_EQ(buffer, FreshBuffer());
  }
}

// A leading quote makes the copy drop the first and the last byte. For "abc that leaves ab, and
// for a field holding a single quote it leaves nothing, since first and last are then the same
// byte.
TEST_F(SpansTest, NameOfAPathField) {
  struct NameCase {
    const char* path;
    const char* name;
  };
  const NameCase cases[] = {
      {"plain.bin", "plain.bin"},
      {"\"name\"", "name"},
      {"\"abc", "ab"},       // the last byte goes whatever it is
      {"\"", ""},
      {"\"\"", ""},
      {"\"x", ""},
      {"a\"b\"", "a\"b\""},  // only a quote in the first byte counts
      {"\"with blank\"", "with blank"},
  };
  for (const NameCase& c : cases) {
    char field[kTextBytes] = {};
    strcpy(field, c.path);
    char name[kTextBytes];
    // Filling the output with x means that a terminator that was not written would show in the
    // string compare.
    memset(name, 'x', sizeof name);
    FileNameFromPath(field, name);
    EXPECT_STREQ(name, c.name) << "path " << c.path;
    EXPECT_STREQ(field, c.path) << "the path itself is never changed";
  }

  // A field filled to its last byte without a NUL gives its first 255.
  char full[kTextBytes];
  // With no NUL in all 256 bytes, the copy has to stop by itself at 255 to leave room for its own
  // terminator.
  memset(full, 'f', sizeof full);
  char name[kTextBytes];
  FileNameFromPath(full, name);
  EXPECT_EQ(std::string(name), std::string(kTextBytes - 1, 'f'));
}

// The files differ in length and fill byte, so the count and the buffer tell which one was opened.
TEST_F(SpansTest, QuotedPathOpensTheNameInsideAtEveryLoad) {
  const std::string name = dir.Write("name", std::vector<BYTE>(40, 0x11));
  dir.Write("ab", std::vector<BYTE>(30, 0x22));
  dir.Write("abc", std::vector<BYTE>(50, 0x33));
  const std::string other = dir.Write("other", std::vector<BYTE>(10, 0x44));
  SetPath(viewerState.comparePath, other);

  const std::string quoted = "\"" + name + "\"";
  SetPath(viewerState.mainPath, quoted);
  for (int load = 0; load < 3; ++load) {
    // Clears the result of the previous round, so 0x11 at index 39 must come from this load.
    memset(viewerState.mainBuffer, 0, 64);
    ReloadSpans(0);
    EXPECT_EQ(viewerState.spanBytes, 40) << "load " << load;
    EXPECT_EQ(viewerState.mainBuffer[39], 0x11) << "load " << load;
    EXPECT_EQ(std::string(viewerState.mainPath), quoted) << "load " << load;
  }

  SetPath(viewerState.mainPath, "\"" + dir.Path("abc"));
  ReloadSpans(0);
  EXPECT_EQ(viewerState.spanBytes, 30) << "opens ab, not abc";
  EXPECT_EQ(viewerState.mainBuffer[0], 0x22);
  EXPECT_TRUE(host::messageBoxes.empty());

  // A lone quote yields an empty name, which opens no file. The comparison file still loads, so
  // exactly one message is expected.
  SetPath(viewerState.mainPath, "\"");
  ReloadSpans(0);
  EXPECT_EQ(viewerState.spanBytes, 30) << "a failed load keeps the count";
  ASSERT_EQ(host::messageBoxes.size(), 1u);
  EXPECT_EQ(host::messageBoxes[0].text, kMainFileMissingText);
}

TEST_F(SpansTest, EachFileThatCannotBeOpenedIsReportedInOrder) {
  struct MessageCase {
    bool mainExists;
    bool compareExists;
    HWND owner;
    std::vector<std::string> texts;
  };
  const MessageCase cases[] = {
      {true, true, test::FakeWindow(), {}},
      {false, true, test::FakeWindow(), {kMainFileMissingText}},
      {true, false, test::FakeWindow(), {kCompareFileMissingText}},
      {false, false, test::FakeWindow(), {kMainFileMissingText, kCompareFileMissingText}},
      {false, false, nullptr, {kMainFileMissingText, kCompareFileMissingText}},  // start-up
  };
  const std::string mainFile = dir.Write("main.bin", std::vector<BYTE>(64, 0x61));
  const std::string compareFile = dir.Write("compare.bin", std::vector<BYTE>(48, 0x62));
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(std::string("main ") + (c.mainExists ? "present" : "missing") +
                 ", comparison " + (c.compareExists ? "present" : "missing"));
    test::ResetViewer();
    viewerState.mainWindow = c.owner;
    SetPath(viewerState.mainPath, c.mainExists ? mainFile : dir.Path("gone-main"));
    SetPath(viewerState.comparePath, c.compareExists ? compareFile : dir.Path("gone-compare"));
    // 777 matches neither file's length, so the count shows whether the main load set it. It must
    // become 64, not 48: the comparison load leaves spanBytes alone.
    viewerState.spanBytes = 777;
    memset(viewerState.mainBuffer, 0x7E, 100);
    memset(viewerState.compareBuffer, 0x7D, 100);

    ReloadSpans(0);

    ASSERT_EQ(host::messageBoxes.size(), c.texts.size());
    for (size_t k = 0; k < c.texts.size(); ++k) {
      const host::MessageBoxCall& box = host::messageBoxes[k];
      EXPECT_EQ(box.text, c.texts[k]) << "message " << k;
      EXPECT_EQ(box.owner, c.owner);
      EXPECT_FALSE(box.hasCaption);
      EXPECT_EQ(box.type, MB_OK);
    }
    EXPECT_EQ(viewerState.spanBytes, c.mainExists ? 64 : 777);
    EXPECT_EQ(viewerState.mainBuffer[0], c.mainExists ? 0x61 : 0x7E);
    // Index 64 is the first past the main file and 48 the first past the comparison file, so both
    // hold their preset bytes whether or not the load succeeded.
    EXPECT_EQ(viewerState.mainBuffer[64], 0x7E);
    EXPECT_EQ(viewerState.compareBuffer[0], c.compareExists ? 0x62 : 0x7D);
    EXPECT_EQ(viewerState.compareBuffer[48], 0x7D);
  }
}

// The records are not cleared between reloads, so the total must grow by one each time; a message
// shown only once would leave it at 1.
TEST_F(SpansTest, MissingComparisonFileIsReportedAtEveryReload) {
  SetPath(viewerState.mainPath, dir.WritePattern("main.bin", 1000));
  SetPath(viewerState.comparePath, dir.Path("missing.bin"));
  viewerState.mainWindow = test::FakeWindow();
  for (int reload = 1; reload <= 3; ++reload) {
    ReloadSpans(0);
    ASSERT_EQ(host::messageBoxes.size(), (size_t)reload);
    EXPECT_EQ(host::messageBoxes.back().text, kCompareFileMissingText);
  }

  // An empty comparison path (the prompt cancelled) is reported the same way.
  viewerState.comparePath[0] = '\0';
  ReloadSpans(0);
  ASSERT_EQ(host::messageBoxes.size(), 4u);
  EXPECT_EQ(host::messageBoxes.back().text, kCompareFileMissingText);
}

// The file runs 4,096 bytes past the cap, so a short count can only come from the cap and not from
// the end of the file.
TEST_F(SpansTest, LoadsNeverReadAtOrPast2GiB) {
  const std::string path = dir.WriteSparse("huge.bin", k2GiB + 4096);
  std::vector<BYTE> marks(256);
  // The top bit keeps each mark from being 0, so the marks stand out from the hole before them.
  for (int k = 0; k < 256; ++k) marks[k] = (BYTE)(0x80 | k);
  dir.Poke(path, k2GiB - 128, marks);  // 128 bytes below the cap, 128 at and past it

  struct CapCase {
    int32_t line;
    int32_t expectedBytes;
  };
  const CapCase cases[] = {
      {134217720, 128},   // offset 2^31 - 128
      {134217727, 16},    // the last line below the cap
      {134217728, 0},     // at the cap: nothing is read
      {134217719, 144},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line));
    std::vector<BYTE> buffer = FreshBuffer();
    int32_t counter = -1;
    ASSERT_EQ(LoadSpan(path.c_str(), c.line, buffer.data(), &counter), 0);
    EXPECT_EQ(counter, c.expectedBytes);
    const int64_t first = (int64_t)c.line * 16;
    for (int32_t k = 0; k < c.expectedBytes; ++k) {
      const int64_t mark = first + k - (k2GiB - 128);
      EXPECT_EQ(buffer[k], mark >= 0 ? marks[mark] : 0) << "index " << k;
    }
    for (int32_t k = c.expectedBytes; k < c.expectedBytes + 512; ++k) {
      EXPECT_EQ(buffer[k], kUntouched) << "index " << k;
    }
  }
}

// Sizes from 2 GiB up must come out as 2,147,483,647, the largest int32_t. Sparse files keep even
// the 5 GiB case small on disk where the file system supports holes.
TEST_F(SpansTest, MainFileSizeIsClampedBelow2GiB) {
  struct SizeCase {
    int64_t size;
    int32_t expected;
  };
  const SizeCase cases[] = {
      {0, 0},
      {200000, 200000},
      {k2GiB - 1, 2147483647},
      {k2GiB, 2147483647},
      {k2GiB + 4096, 2147483647},
      {INT64_C(5) << 30, 2147483647},  // 5 GiB, whose low 32 bits are 1 GiB
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    const std::string path = dir.WriteSparse("sized.bin", c.size);
    viewerState.fileSize = -5;
    SetPath(viewerState.mainPath, path);
    QueryMainFileSize();
    EXPECT_EQ(viewerState.fileSize, c.expected);

    viewerState.fileSize = -5;
    SetPath(viewerState.mainPath, "\"" + path + "\"");
    QueryMainFileSize();
    EXPECT_EQ(viewerState.fileSize, c.expected) << "quoted";
  }

  viewerState.fileSize = 12345;
  SetPath(viewerState.mainPath, dir.Path("missing.bin"));
  QueryMainFileSize();
  EXPECT_EQ(viewerState.fileSize, 12345) << "a failed query keeps fileSize";
}

}  // namespace
