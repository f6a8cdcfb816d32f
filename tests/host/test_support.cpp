/*
 * Builds the files and the viewer state that the tests run on, and turns recorded text calls back
 * into rows. ResetViewer has to run before SetPath, since it zero-fills viewerState and the path
 * fields with it. DrawFrame clears the records, draws, and lets FrameRows read host::textCalls.
 * Problems are reported as GoogleTest failures while the helpers still return, so a test can go on
 * with an empty directory name or fewer rows.
 */
#include "test_support.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

namespace test {

// Multiplying by 131 makes the 256 bytes of an aligned block all different, and the shifted terms
// change the pattern from block to block. Offset 16 gives 0x30 (the product 2,096 is 0x830), and
// offset 256 gives 0x01 where the product alone would give 0x00, the same as offset 0.
BYTE PatternByte(int64_t offset) {
  const uint64_t o = (uint64_t)offset;
  return (BYTE)((o * 131u) ^ (o >> 8) ^ (o >> 16) ^ (o >> 24));
}

std::vector<BYTE> PatternBytes(int64_t first, size_t count) {
  std::vector<BYTE> bytes(count);
  for (size_t k = 0; k < count; ++k) bytes[k] = PatternByte(first + (int64_t)k);
  return bytes;
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char templ[] = "/tmp/dumpview-test-XXXXXX";
  const char* made = mkdtemp(templ);
  if (made == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = made;
}

TempDir::~TempDir() {
  if (dir_.empty()) return;
  // Given an error_code, remove_all stores a file system failure there instead of throwing it out
  // of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::Path(const std::string& name) const { return dir_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::vector<BYTE>& bytes) const {
  const std::string path = Path(name);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot create " << path;
    return path;
  }
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    ADD_FAILURE() << "cannot write " << path;
  }
  fclose(file);
  return path;
}

std::string TempDir::WritePattern(const std::string& name, int64_t size) const {
  return Write(name, PatternBytes(0, (size_t)size));
}

std::string TempDir::WriteSparse(const std::string& name, int64_t size) const {
  const std::string path = Write(name, {});
  Truncate(path, size);
  return path;
}

void TempDir::Poke(const std::string& path, int64_t offset, const std::vector<BYTE>& bytes) const {
  // Opened without O_CREAT or O_TRUNC: a missing file is a failure, and the bytes around the
  // written range stay.
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return;
  }
  if (pwrite(fd, bytes.data(), bytes.size(), (off_t)offset) != (ssize_t)bytes.size()) {
    ADD_FAILURE() << "cannot write " << path << " at " << offset;
  }
  close(fd);
}

void TempDir::Truncate(const std::string& path, int64_t size) const {
  if (truncate(path.c_str(), (off_t)size) != 0) {
    ADD_FAILURE() << "cannot truncate " << path << " to " << size;
  }
}

void UseCodePage(UINT codePage, const CPINFO* info) {
  host::SetCodePage(codePage, info);
  InitByteClasses();
}

void ResetViewer(UINT codePage, const CPINFO* info) {
  memset(&viewerState, 0, sizeof viewerState);
  host::SetRecording(true);
  host::ResetRecords();
  host::SetShiftDown(false);
  host::SetTickStep(0);
  host::currentCursor = nullptr;
  UseCodePage(codePage, info);
}

void SetPath(char (&field)[kTextBytes], const std::string& path) {
  // Strictly less, so that the zero fill leaves a NUL after the path. On failure only this
  // function returns, and the field keeps its old content.
  ASSERT_LT(path.size(), (size_t)kTextBytes) << path;
  memset(field, 0, kTextBytes);
  memcpy(field, path.data(), path.size());
}

std::string Hex2(BYTE value) {
  char text[3];
  snprintf(text, sizeof text, "%02x", (unsigned)value);
  return text;
}

std::string Address(uint32_t offset) {
  char text[9];
  snprintf(text, sizeof text, "%08x", (unsigned)offset);
  return text;
}

std::string RowText(const std::vector<BYTE>& bytes) {
  return std::string(bytes.begin(), bytes.end()) + "   ";
}

std::vector<Row> FrameRows() {
  std::vector<Row> rows;
  const auto& calls = host::textCalls;
  // An address, 16 hex cells and the character column make 18 calls per row, so 20 rows make 360.
  const size_t callsPerRow = 1 + kLineBytes + 1;
  EXPECT_EQ(calls.size(), kDumpRows * callsPerRow) << "one frame is 360 text calls";
  // With a wrong total, the indexing below could run past the calls or take one row's calls for
  // another's.
  if (calls.size() != kDumpRows * callsPerRow) return rows;

  for (int r = 0; r < kDumpRows; ++r) {
    const int y = 18 + 12 * r;
    const host::TextCall* call = &calls[r * callsPerRow];
    Row row;
    row.dc = call[0].dc;

    EXPECT_EQ(call[0].x, 0) << "row " << r;
    EXPECT_EQ(call[0].y, y) << "row " << r;
    EXPECT_EQ(call[0].count, 8) << "row " << r;
    EXPECT_EQ(call[0].color, 0u) << "address of row " << r;
    row.address = call[0].bytes;

    for (int i = 0; i < kLineBytes; ++i) {
      const host::TextCall& cell = call[1 + i];
      EXPECT_EQ(cell.dc, row.dc);
      EXPECT_EQ(cell.x, 54 + 16 * i) << "row " << r << " cell " << i;
      EXPECT_EQ(cell.y, y) << "row " << r << " cell " << i;
      EXPECT_EQ(cell.count, 2) << "row " << r << " cell " << i;
      row.hex[i] = cell.bytes;
      row.hexColor[i] = cell.color;
    }

    const host::TextCall& text = call[1 + kLineBytes];
    EXPECT_EQ(text.dc, row.dc);
    EXPECT_EQ(text.x, 320) << "row " << r;
    EXPECT_EQ(text.y, y) << "row " << r;
    EXPECT_TRUE(text.count == 19 || text.count == 20) << "row " << r << ": " << text.count;
    EXPECT_EQ(text.bytes.size(), (size_t)text.count);
    row.text = text.bytes;
    row.textColor = text.color;
    rows.push_back(row);
  }
  return rows;
}

std::vector<Row> DrawFrame(HDC dc) {
  host::ResetRecords();
  DrawDump(dc);
  return FrameRows();
}

}  // namespace test
