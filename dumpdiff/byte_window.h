// A sliding window over one byte source, read in order: the bytes from some
// offset on, filled in large reads as the comparison moves forward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "byte_source.h"
#include "fault.h"
#include "worker_pool.h"

namespace dumpdiff {

class ByteWindow {
 public:
  // Holds at most `capacity` bytes; reads `read_size` bytes at a time.
  ByteWindow(ByteSource& source, std::size_t capacity, std::size_t read_size);

  // Drops the bytes before `keep_from` and reads until the bytes up to
  // `want_end` are held, the source ends or the window is full.
  std::optional<Fault> Fill(std::uint64_t keep_from, std::uint64_t want_end);

  // The bytes held are [begin(), end()).
  std::uint64_t begin() const { return begin_; }
  std::uint64_t end() const { return end_; }
  const unsigned char* at(std::uint64_t offset) const {
    return buffer_.get() + start_ + static_cast<std::size_t>(offset - begin_);
  }
  // True once end() is the end of the source.
  bool ended() const { return ended_; }

  // For reads made elsewhere (several at once): drops the bytes before
  // `keep_from` and makes room after end() up to `want_end` as far as the
  // window and a known length allow; returns how far the room reaches.
  // The bytes are written at slot(offset), then Commit(new_end) takes them.
  std::uint64_t Prepare(std::uint64_t keep_from, std::uint64_t want_end);
  unsigned char* slot(std::uint64_t offset) {
    return buffer_.get() + start_ + static_cast<std::size_t>(offset - begin_);
  }
  void Commit(std::uint64_t new_end);

  // Reads the rest of the source, keeping nothing, and checks that a file
  // still has the length it had when it was opened. Afterwards end() is the
  // source's length.
  std::optional<Fault> Finish();

  ByteSource& source() { return source_; }

  // Threads that move the window's bytes when it moves; none: the caller.
  void set_pool(WorkerPool* pool) { pool_ = pool; }

 private:
  void MoveToFront();

  ByteSource& source_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t buffer_size_;
  std::size_t read_size_;
  WorkerPool* pool_ = nullptr;
  std::size_t start_ = 0;  // index in buffer_ of the byte at begin_
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  bool ended_ = false;
};

}  // namespace dumpdiff
