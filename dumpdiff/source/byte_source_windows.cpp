// The byte sources of Windows. A file on disk is opened once, for
// overlapped reads, so that several threads read it at once, each at its own
// 64-bit offset with an event of its own, taken from the source's pool. Standard input, pipes and consoles are
// read as streams. Files are shared for reading, writing and deletion, so
// that nobody else is kept from them while they are compared.
#include <windows.h>

#include <mutex>
#include <vector>

#include "source/byte_source.h"
#include "source/wide_text.h"

namespace dumpdiff {
namespace {

// A read asks for at most this much at a time: ReadFile takes a DWORD.
constexpr std::size_t kLargestRead = 1u << 30;

class Handle {
 public:
  Handle(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (owned_ && handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
  bool owned_;
};

// Events for overlapped reads, kept for the next read instead of made and
// closed for each one: under Wine each of those is a server round trip.
class EventPool {
 public:
  EventPool() = default;
  EventPool(const EventPool&) = delete;
  EventPool& operator=(const EventPool&) = delete;
  ~EventPool() {
    for (HANDLE event : free_) CloseHandle(event);
  }
  // A manual-reset event, or null when the system has none to give.
  HANDLE Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        HANDLE event = free_.back();
        free_.pop_back();
        return event;
      }
    }
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void Give(HANDLE event) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(event);
  }

 private:
  std::mutex mutex_;
  std::vector<HANDLE> free_;
};

Fault ReadFault(const std::string& name, DWORD error) {
  return Fault{FaultKind::read_error, name, SystemMessage(error)};
}

// One read of at most kLargestRead bytes at `offset`, waited for. Returns
// the count read: 0 at the end of the data.
Outcome<std::size_t> ReadOnce(HANDLE file, EventPool* events, std::uint64_t offset,
                              unsigned char* buffer, std::size_t length,
                              const std::string& name) {
  const DWORD want = static_cast<DWORD>(length < kLargestRead ? length : kLargestRead);
  DWORD got = 0;
  if (events == nullptr) {
    if (ReadFile(file, buffer, want, &got, nullptr)) return std::size_t{got};
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return std::size_t{0};
    return ReadFault(name, error);
  }
  HANDLE event = events->Take();
  if (event == nullptr) return ReadFault(name, GetLastError());
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  at.hEvent = event;
  DWORD error = ERROR_SUCCESS;
  if (!ReadFile(file, buffer, want, nullptr, &at)) error = GetLastError();
  if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING) {
    error = GetOverlappedResult(file, &at, &got, TRUE) ? ERROR_SUCCESS : GetLastError();
  }
  // The read has ended, one way or the other: the event is free again.
  events->Give(event);
  if (error == ERROR_SUCCESS) return std::size_t{got};
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return std::size_t{0};
  return ReadFault(name, error);
}

// Reads until `length` bytes are in or the data ends. A stream ignores the
// offset: it goes on where it stopped.
Outcome<std::size_t> ReadFully(HANDLE file, EventPool* events, bool positional,
                               std::uint64_t offset, unsigned char* buffer, std::size_t length,
                               const std::string& name) {
  std::size_t done = 0;
  while (done < length) {
    Outcome<std::size_t> got = ReadOnce(file, events, positional ? offset + done : 0,
                                        buffer + done, length - done, name);
    if (!got.ok()) return got;
    if (got.value() == 0) break;
    done += got.value();
  }
  return done;
}

class FileSource final : public ByteSource {
 public:
  FileSource(std::string name, HANDLE file, std::uint64_t size)
      : name_(std::move(name)), file_(file, true), size_(size) {}

  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return size_; }
  bool positional() const override { return true; }

  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    return ReadFully(file_.get(), &events_, true, offset, buffer, length, name_);
  }

  Outcome<std::optional<std::uint64_t>> current_size() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size)) return ReadFault(name_, GetLastError());
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart));
  }

 private:
  std::string name_;
  Handle file_;
  std::uint64_t size_;
  EventPool events_;
};

class StreamSource final : public ByteSource {
 public:
  StreamSource(std::string name, HANDLE stream, bool owned, bool overlapped)
      : name_(std::move(name)), stream_(stream, owned), overlapped_(overlapped) {}

  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return std::nullopt; }
  bool positional() const override { return false; }

  Outcome<std::size_t> read_at(std::uint64_t, unsigned char* buffer,
                               std::size_t length) override {
    return ReadFully(stream_.get(), overlapped_ ? &events_ : nullptr, false, 0, buffer, length,
                     name_);
  }

  Outcome<std::optional<std::uint64_t>> current_size() override {
    return std::optional<std::uint64_t>();
  }

 private:
  std::string name_;
  Handle stream_;
  bool overlapped_;
  EventPool events_;
};

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Outcome<std::unique_ptr<ByteSource>> OpenByteSource(const std::string& name) {
  if (name == "-") {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) {
      return Fault{FaultKind::open_failed, name, SystemMessage(GetLastError())};
    }
    return std::unique_ptr<ByteSource>(std::make_unique<StreamSource>(name, input, false, false));
  }
  const std::wstring path = WideFromUtf8(name);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND: return Fault{FaultKind::missing, name, ""};
      case ERROR_ACCESS_DENIED:
        if (IsDirectory(path)) return Fault{FaultKind::directory, name, ""};
        return Fault{FaultKind::permission, name, ""};
      default:
        if (IsDirectory(path)) return Fault{FaultKind::directory, name, ""};
        return Fault{FaultKind::open_failed, name, SystemMessage(error)};
    }
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return std::unique_ptr<ByteSource>(std::make_unique<StreamSource>(name, file, true, true));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    return Fault{FaultKind::directory, name, ""};
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return Fault{FaultKind::open_failed, name, SystemMessage(error)};
  }
  return std::unique_ptr<ByteSource>(
      std::make_unique<FileSource>(name, file, static_cast<std::uint64_t>(size.QuadPart)));
}

}  // namespace dumpdiff

namespace dumpdiff {

// On Windows a pipe or a console opens without waiting: what
// OpenByteSource opens, unless it is a stream.
Outcome<std::unique_ptr<ByteSource>> OpenPositionalSource(const std::string& name) {
  if (name == "-") {
    return Fault{FaultKind::not_positional, name, "standard input, a stream, which cannot be scrolled back"};
  }
  Outcome<std::unique_ptr<ByteSource>> opened = OpenByteSource(name);
  if (opened.ok() && !opened.value()->positional()) {
    return Fault{FaultKind::not_positional, name, "a stream (a pipe or a device), which cannot be scrolled back"};
  }
  return opened;
}

}  // namespace dumpdiff
