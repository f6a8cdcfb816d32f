// The byte sources of a POSIX system: a regular file (or a block device) is
// read with pread at any offset; a pipe, a FIFO, a terminal, standard input,
// and a file whose size the system reports as 0 (as /proc does for files
// that do have bytes) are read as streams, in order, with read.
// OpenPositionalSource takes only what pread serves, and tells what else a
// name is without ever waiting for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "source/byte_source.h"

namespace dumpdiff {
namespace {

std::string SystemText(int error) { return std::strerror(error); }

// Owns a descriptor; standard input is left open.
class Descriptor {
 public:
  Descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (owned_ && fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor on to a new owner.
  int release() {
    owned_ = false;
    return fd_;
  }

 private:
  int fd_;
  bool owned_;
};

// The length of a regular file or a block device, as the system sees it now.
Outcome<std::uint64_t> LengthOf(int fd, const std::string& name) {
  struct stat info;
  if (fstat(fd, &info) != 0) return Fault{FaultKind::read_error, name, SystemText(errno)};
  if (S_ISBLK(info.st_mode)) {
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) return Fault{FaultKind::read_error, name, SystemText(errno)};
    return static_cast<std::uint64_t>(end);
  }
  return static_cast<std::uint64_t>(info.st_size);
}

// Repeats `read_once(done)`, which reads the bytes from `done` on, until
// `length` bytes are there or the data ends; an interrupted call is made
// again.
template <typename ReadOnce>
Outcome<std::size_t> ReadFully(const std::string& name, std::size_t length, ReadOnce read_once) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = read_once(done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fault{FaultKind::read_error, name, SystemText(errno)};
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

class PositionalSource final : public ByteSource {
 public:
  PositionalSource(std::string name, int fd, std::uint64_t size)
      : name_(std::move(name)), fd_(fd, true), size_(size) {}

  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return size_; }
  bool positional() const override { return true; }

  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    return ReadFully(name_, length, [&](std::size_t done) {
      return pread(fd_.get(), buffer + done, length - done, static_cast<off_t>(offset + done));
    });
  }

  Outcome<std::optional<std::uint64_t>> current_size() override {
    Outcome<std::uint64_t> now = LengthOf(fd_.get(), name_);
    if (!now.ok()) return now.fault();
    return std::optional<std::uint64_t>(now.value());
  }

 private:
  std::string name_;
  Descriptor fd_;
  std::uint64_t size_;
};

class StreamSource final : public ByteSource {
 public:
  StreamSource(std::string name, int fd, bool owned)
      : name_(std::move(name)), fd_(fd, owned) {}

  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return std::nullopt; }
  bool positional() const override { return false; }

  // The offset is where the previous read ended; a stream cannot go
  // anywhere else.
  Outcome<std::size_t> read_at(std::uint64_t, unsigned char* buffer,
                               std::size_t length) override {
    return ReadFully(name_, length, [&](std::size_t done) {
      return read(fd_.get(), buffer + done, length - done);
    });
  }

  Outcome<std::optional<std::uint64_t>> current_size() override {
    return std::optional<std::uint64_t>();
  }

 private:
  std::string name_;
  Descriptor fd_;
};

Fault OpenFault(const std::string& name, int error) {
  switch (error) {
    case ENOENT: return Fault{FaultKind::missing, name, ""};
    case EACCES:
    case EPERM: return Fault{FaultKind::permission, name, ""};
    case EISDIR: return Fault{FaultKind::directory, name, ""};
    default: return Fault{FaultKind::open_failed, name, SystemText(error)};
  }
}

// Kinds of file systems whose files do not know their size: they report 0
// (or a page) and hold what they make up when read.
struct UnsizedFileSystem {
  long magic;
  const char* what;
};
constexpr UnsizedFileSystem kUnsizedFileSystems[] = {
    {0x9fa0, "a /proc file, whose size the system does not know"},
    {0x62656572, "a /sys file, whose size the system does not know"},
    {0x64626720, "a debugfs file, whose size the system does not know"},
    {0x74726163, "a tracefs file, whose size the system does not know"},
    {0x62656570, "a configfs file, whose size the system does not know"},
    {0x73636673, "a securityfs file, whose size the system does not know"},
};
constexpr long kPipeFileSystem = 0x50495045;

// What an open descriptor that cannot be read at any offset is, in words
// for a message; none when it can be.
std::optional<std::string> StreamKind(int fd, const struct stat& info) {
  long file_system = 0;
#ifdef __linux__
  struct statfs system_info;
  if (fstatfs(fd, &system_info) == 0) file_system = static_cast<long>(system_info.f_type);
#endif
  if (S_ISFIFO(info.st_mode)) {
    return std::string(file_system == kPipeFileSystem ? "a stream (a pipe), which cannot be scrolled back"
                                                      : "a FIFO (a named pipe), a stream, which cannot be scrolled back");
  }
  if (S_ISSOCK(info.st_mode)) return std::string("a socket, a stream, which cannot be scrolled back");
  if (S_ISCHR(info.st_mode)) {
    return std::string(isatty(fd) ? "a terminal, a stream, which cannot be scrolled back"
                                  : "a character device, read as a stream, which cannot be scrolled back");
  }
  if (S_ISBLK(info.st_mode)) return std::nullopt;
  if (!S_ISREG(info.st_mode)) return std::string("neither a file nor a device");
  for (const UnsizedFileSystem& unsized : kUnsizedFileSystems) {
    if (file_system == unsized.magic) return std::string(unsized.what);
  }
  if (info.st_size == 0) {
    // Empty, or a file that does not know its size wherever it lies: one
    // byte read tells.
    unsigned char byte;
    ssize_t got;
    do {
      got = pread(fd, &byte, 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got != 0) return std::string("a file whose size the system does not know (it says 0, yet it has bytes)");
  }
  return std::nullopt;
}

}  // namespace

Outcome<std::unique_ptr<ByteSource>> OpenPositionalSource(const std::string& name) {
  // Not blocking in open: a FIFO would wait there for a program to write.
  int fd;
  do {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenFault(name, errno);
  Descriptor owner(fd, true);
  struct stat info;
  if (fstat(fd, &info) != 0) return Fault{FaultKind::open_failed, name, SystemText(errno)};
  if (S_ISDIR(info.st_mode)) return Fault{FaultKind::directory, name, ""};
  if (std::optional<std::string> kind = StreamKind(fd, info)) return Fault{FaultKind::not_positional, name, *kind};
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Outcome<std::uint64_t> size = LengthOf(fd, name);
  if (!size.ok()) return Fault{FaultKind::open_failed, name, size.fault().detail};
  return std::unique_ptr<ByteSource>(std::make_unique<PositionalSource>(name, owner.release(), size.value()));
}

Outcome<std::unique_ptr<ByteSource>> OpenByteSource(const std::string& name) {
  if (name == "-") {
    return std::unique_ptr<ByteSource>(std::make_unique<StreamSource>(name, STDIN_FILENO, false));
  }
  int fd;
  do {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenFault(name, errno);

  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return Fault{FaultKind::open_failed, name, SystemText(error)};
  }
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    return Fault{FaultKind::directory, name, ""};
  }
  if ((S_ISREG(info.st_mode) && info.st_size > 0) || S_ISBLK(info.st_mode)) {
    Outcome<std::uint64_t> size = LengthOf(fd, name);
    if (!size.ok()) {
      close(fd);
      return Fault{FaultKind::open_failed, name, size.fault().detail};
    }
    return std::unique_ptr<ByteSource>(
        std::make_unique<PositionalSource>(name, fd, size.value()));
  }
  return std::unique_ptr<ByteSource>(std::make_unique<StreamSource>(name, fd, true));
}

}  // namespace dumpdiff
