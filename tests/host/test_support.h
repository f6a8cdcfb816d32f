// Shared fixture code of the engine's host tests: files in a temporary
// directory, a clean viewer state, and the rows that one DrawDump drew.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../engine/dump_renderer.h"
#include "../../engine/navigation.h"
#include "../../engine/spans.h"
#include "../../engine/texts.h"
#include "../../engine/viewer_state.h"
#include "../../host/host_platform.h"

namespace test {

// Handles the engine only passes through; never dereferenced.
inline HDC FakeDC() { return reinterpret_cast<HDC>(uintptr_t{0xD0C}); }
inline HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t{0x3A1}); }

// The byte at `offset` of the patterned test files: it changes with every
// byte of a line and with the line, so a byte taken from the wrong offset
// shows.
BYTE PatternByte(int64_t offset);
std::vector<BYTE> PatternBytes(int64_t first, size_t count);

// A directory of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const;
  // Writes `bytes` as the whole file `name`; returns its path.
  std::string Write(const std::string& name, const std::vector<BYTE>& bytes) const;
  // A file of `size` patterned bytes.
  std::string WritePattern(const std::string& name, int64_t size) const;
  // A file of `size` bytes, all holes (zeros) but what is written later.
  std::string WriteSparse(const std::string& name, int64_t size) const;
  // Overwrites bytes of an existing file at `offset`.
  void Poke(const std::string& path, int64_t offset, const std::vector<BYTE>& bytes) const;
  void Truncate(const std::string& path, int64_t size) const;

 private:
  std::string dir_;
};

// Zero-fills viewerState, forgets every recorded call, turns recording on
// and fixes the byte classes of `codePage`.
void ResetViewer(UINT codePage = 1252, const CPINFO* info = nullptr);
void UseCodePage(UINT codePage, const CPINFO* info = nullptr);

// Copies a path into one of the 256-byte path fields.
void SetPath(char (&field)[kTextBytes], const std::string& path);

struct Row {
  HDC dc = nullptr;
  std::string address;           // 8 bytes
  std::string hex[kLineBytes];   // 2 bytes each
  COLORREF hexColor[kLineBytes]; // text colour at each cell's call
  std::string text;              // the character column, count bytes
  COLORREF textColor = 0;
};

// Reads the 360 text calls of one frame from host::textCalls, checking the
// fixed layout (positions, counts, order) on the way. Fails the test and
// returns fewer rows when the calls do not form one frame.
std::vector<Row> FrameRows();

// Forgets the records, draws into `dc` and returns the frame's rows.
std::vector<Row> DrawFrame(HDC dc = FakeDC());

std::string Hex2(BYTE value);
std::string Address(uint32_t offset);
// The character column for 16 given bytes with the three blanks.
std::string RowText(const std::vector<BYTE>& bytes);

}  // namespace test
