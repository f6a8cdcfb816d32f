/*
 * Builds test files, predicts what the main window should show for them, and drives the window's
 * dialogs to compare the two. A FileImage stands for a file on disk, SpanBuffers::Reload copies
 * its bytes into the modelled buffers, ViewOfBuffers turns those into rows, and ExpectViewShows
 * compares the rows' picture with the screen. The buffers carry state between loads, so a test
 * must call Reload in the same order as the program loads. RecordFolder stands apart: two of its
 * results, taken before and after a run, can be compared entry by entry.
 */
#include "driver/robustness.h"

#include <algorithm>
#include <cstdio>

namespace driver {
namespace robust {

namespace {

// This is 8193 rows of 16 bytes, about half of a 262144-byte buffer, so the copy loop in Reload
// stays inside the vector.
const int64_t kSpanReadLimit = 131088;
// The first offset that is never read, 2^31. It is a 64-bit constant because it does not fit a
// signed 32-bit integer.
const int64_t kOffsetLimit = INT64_C(2147483648);

// The spare element keeps the output size above 0 for empty text. The conversion then returns 0,
// as it does on failure, and the result is an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0],
                                         (int)wide.size());
  wide.resize(length > 0 ? (size_t)length : 0);
  return wide;
}

// Two bytes for each UTF-16 unit are enough in a double-byte code page; a result that does not fit
// makes the call return 0 and the name come out empty.
std::string Narrow(const std::wstring& wide) {
  std::string text(wide.size() * 2 + 1, '\0');
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), &text[0],
                                         (int)text.size(), NULL, NULL);
  text.resize(length > 0 ? (size_t)length : 0);
  return text;
}

// Reads in blocks of 64 KiB, so a large file is never held in memory whole. A file that cannot be
// opened gives 0, the value a folder's record keeps.
uint64_t HashOfFile(const std::wstring& path) {
  uint64_t hash = UINT64_C(1469598103934665603);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::vector<unsigned char> chunk(1 << 16);
  DWORD got = 0;
  while (ReadFile(file, chunk.data(), (DWORD)chunk.size(), &got, NULL) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      hash ^= chunk[i];
      hash *= UINT64_C(1099511628211);
    }
  }
  CloseHandle(file);
  return hash;
}

// Walks depth first and puts the path so far before each name, so a file a.txt in sub is recorded
// as sub\a.txt. A folder that cannot be searched adds nothing.
void RecordInto(const std::wstring& folder, const std::string& prefix,
                std::vector<EntryRecord>* records) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // Without this the recursion would enter the same folder, or its parent, again and again.
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    EntryRecord record;
    record.name = prefix + Narrow(name);
    record.directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296.
    record.size = ((uint64_t)found.nFileSizeHigh << 32) | found.nFileSizeLow;
    record.creation = found.ftCreationTime;
    record.lastWrite = found.ftLastWriteTime;
    // The times were fetched by the search before HashOfFile opens the file, so this pass's own
    // reading does not show in this record.
    record.lastAccess = found.ftLastAccessTime;
    if (!record.directory) record.contentHash = HashOfFile(path);
    records->push_back(record);
    if (record.directory) RecordInto(path, record.name + "\\", records);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

// The lambda holds its own copy of the bytes, so the image may outlive the argument. Offsets
// outside the file read as 0.
FileImage FileOf(const std::string& bytes) {
  FileImage file;
  file.size = (int64_t)bytes.size();
  file.byteAt = [bytes](int64_t offset) -> unsigned char {
    return offset >= 0 && offset < (int64_t)bytes.size() ? (unsigned char)bytes[(size_t)offset]
                                                        : 0;
  };
  return file;
}

// byteAt stays empty and calling it would throw, so check `opens` first, as Reload does.
FileImage Unopenable() {
  FileImage file;
  file.opens = false;
  return file;
}

std::string NumberedLine(int64_t line) {
  char text[32];
  std::snprintf(text, sizeof text, "%015llx|", (unsigned long long)line);
  return std::string(text, 16);
}

std::string NumberedLines(int64_t count) {
  std::string bytes;
  bytes.reserve((size_t)count * 16);
  for (int64_t line = 0; line < count; ++line) bytes += NumberedLine(line);
  return bytes;
}

void SpanBuffers::Reload(int64_t line, const FileImage& mainFile,
                         const FileImage& compareFile) {
  auto load = [line](const FileImage& file, std::vector<unsigned char>* buffer) -> int64_t {
    const int64_t start = line * 16;
    int64_t count = std::max<int64_t>(0, file.size - start);
    count = std::min(count, kSpanReadLimit);
    count = std::min(count, std::max<int64_t>(0, kOffsetLimit - start));
    for (int64_t i = 0; i < count; ++i) (*buffer)[(size_t)i] = file.byteAt(start + i);
    return count;
  };
  // Only the main file sets spanBytes; the count for the comparison file is dropped.
  if (mainFile.opens) spanBytes = (int32_t)load(mainFile, &main);
  if (compareFile.opens) load(compareFile, &compare);
}

ExpectedView ViewOfBuffers(const SpanBuffers& buffers, const std::string& header,
                           const std::string& sizeText, int64_t topLine, int64_t spanStart) {
  ExpectedView view;
  view.sizeText = sizeText;
  view.header = header;
  auto at = [](const std::vector<unsigned char>& buffer, int64_t index) -> unsigned char {
    return index >= 0 && index < (int64_t)buffer.size() ? buffer[(size_t)index] : 0;
  };
  for (int r = 0; r < kRows; ++r) {
    ExpectedRow& row = view.rows[r];
    char text[16];
    std::snprintf(text, sizeof text, "%08x", (unsigned)(uint32_t)((topLine + r) * 16));
    row.address = text;
    // Buffer index of the row's first byte: topLine 10, spanStart 8 and row 1 give 3 * 16 = 48.
    const int64_t base = (topLine - spanStart + r) * 16;
    std::string rowBytes;
    for (int i = 0; i < kBytesPerRow; ++i) {
      const unsigned char m = at(buffers.main, base + i);
      std::snprintf(text, sizeof text, "%02x", m);
      row.hex[i] = text;
      // The comparison buffer is consulted even when no comparison file was loaded; it then holds
      // zeros or what an earlier load left.
      row.differs[i] = m != at(buffers.compare, base + i);
      rowBytes += (char)m;
    }
    EXPECT_TRUE(IsPlainRow(rowBytes)) << "row " << r << " of the expected view at line "
                                      << topLine << " may hold a double-byte character";
    row.text = PlainRowText(rowBytes);
  }
  return view;
}

HANDLE OpenDenyingOthers(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, NULL);
}

// An existing file is replaced. Pieces are written in the order given, so a later one wins where
// two overlap, and after the first failure nothing more is written.
bool WriteSparsePieces(const std::string& path, int64_t size, const std::vector<Piece>& pieces) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  LARGE_INTEGER position;
  for (const Piece& piece : pieces) {
    position.QuadPart = piece.offset;
    DWORD written = 0;
    ok = ok && SetFilePointerEx(file, position, NULL, FILE_BEGIN) &&
         WriteFile(file, piece.bytes.data(), (DWORD)piece.bytes.size(), &written, NULL) &&
         written == piece.bytes.size();
  }
  // The end is set last, which extends the file past the last piece, or cuts off what a piece
  // wrote beyond `size`.
  position.QuadPart = size;
  ok = ok && SetFilePointerEx(file, position, NULL, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

std::vector<EntryRecord> RecordFolder(const std::string& folder) {
  std::vector<EntryRecord> records;
  RecordInto(Wide(folder), "", &records);
  // The order of a search depends on the file system; sorting lets two recordings be compared
  // index by index.
  std::sort(records.begin(), records.end(),
            [](const EntryRecord& a, const EntryRecord& b) { return a.name < b.name; });
  return records;
}

uint64_t Ticks(const FILETIME& time) {
  return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

// The handler's own result is dropped: true says that the message was answered, not what the
// answer was.
bool SendAndWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs,
                             &result) != 0;
}

bool Responds(HWND window) { return IsWindow(window) && SendAndWait(window, WM_NULL, 0, 0); }

// The position travels in the high word, so only its low 16 bits survive: 70000 arrives as 4464.
WPARAM ThumbAt(int position) { return MAKEWPARAM(SB_THUMBPOSITION, position); }

const char kAddressCaption[] = "\x83\x41\x83\x68\x83\x8c\x83\x58";

HWND RobustnessTest::OpenAddressDialog(HWND mainWindow) {
  // Posted, not sent, because a sent command would not return while the modal dialog is open.
  PostMessageA(mainWindow, WM_COMMAND, 40014, 0);
  HWND dialog = Expect(WindowKind::kOtherDialog);
  if (dialog == NULL) return NULL;
  EXPECT_EQ(WindowTextOf(dialog), kAddressCaption);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), mainWindow);
  EXPECT_NE(GetDlgItem(dialog, kPromptEditId), (HWND)NULL);
  return dialog;
}

bool RobustnessTest::SubmitAddress(HWND dialog, const std::string& text) {
  HWND edit = GetDlgItem(dialog, kPromptEditId);
  EXPECT_TRUE(SendAndWait(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
  // Carries the notification code and the button's handle, as a real click on OK does.
  EXPECT_TRUE(SendAndWait(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                          reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK))))
      << "the address dialog did not answer OK with \"" << text << "\"";
  // EndDialog hides the dialog before the handler returns.
  if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
  EXPECT_EQ(ControlText(edit), text) << "a refused address stays as typed";
  return false;
}

void RobustnessTest::JumpTo(HWND mainWindow, const std::string& text) {
  HWND dialog = OpenAddressDialog(mainWindow);
  ASSERT_NE(dialog, (HWND)NULL);
  EXPECT_TRUE(SubmitAddress(dialog, text)) << "the address \"" << text << "\" was refused";
  // SubmitAddress already returns true for a dialog that is merely hidden, so wait here until it
  // is destroyed.
  EXPECT_TRUE(WaitForWindowGone(dialog));
}

Image RobustnessTest::ExpectViewShows(HWND mainWindow, const ExpectedView& view) {
  RECT client = {};
  GetClientRect(mainWindow, &client);
  // The picture is made for the whole client area, but only this part of it is compared.
  const RECT area = {0, 0, kCharColumnX + 19 * 6, client.bottom};
  return ExpectClientMatches(mainWindow, PictureOfView(client.right, client.bottom, view), &area,
                             "main window left of the character column's end");
}

void RobustnessTest::ChangeComparison(HWND mainWindow, const std::string& typed) {
  PostMessageA(mainWindow, WM_COMMAND, 40015, 0);
  HWND prompt = Expect(WindowKind::kComparePrompt);
  // A fatal assertion leaves only this helper; the calling test goes on unless it checks for the
  // failure itself.
  ASSERT_NE(prompt, (HWND)NULL);
  EXPECT_EQ(GetWindow(prompt, GW_OWNER), (HWND)NULL);
  EXPECT_NE(WindowTextOf(prompt), kAddressCaption);
  ASSERT_TRUE(AnswerComparePrompt(prompt, typed));
}

}  // namespace robust
}  // namespace driver
