// A sliding window over one byte source, read in order: the bytes from some
// offset on, filled in large reads as the comparison moves forward.
//
// The window may be long (the look-ahead of the shift-following comparison,
// kDefaultWindow of shape.h by default). Of a stream, every byte of it is held in memory. Of a
// file, which can be read again at any offset, only the bytes near the front
// are: the rest are read again when they are asked for, which is rare (an
// agreement found far back, the lines of a hunk), so that memory stays small
// and the window never copies its whole length when it moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "source/byte_source.h"
#include "source/fault.h"
#include "source/page_buffer.h"
#include "shifts/worker_pool.h"

namespace dumpdiff {

class ByteWindow {
 public:
  // The window holds at most `capacity` bytes (`resident` of them in memory
  // when the source is a file of known length); reads `read_size` bytes at a
  // time.
  ByteWindow(ByteSource& source, std::size_t capacity, std::size_t resident, std::size_t read_size);

  // Drops the bytes before `keep_from` and reads until the bytes up to
  // `want_end` are held, the source ends or the window is full. The bytes
  // from `resident_from` on stay in memory, for at().
  [[nodiscard]] std::optional<Fault> Fill(std::uint64_t keep_from, std::uint64_t want_end,
                                          std::uint64_t resident_from);

  // The bytes of the window are [begin(), end()).
  std::uint64_t begin() const { return begin_; }
  std::uint64_t end() const { return end_; }
  // The bytes in memory, from resident_begin() (at least the
  // `resident_from` of the last Fill() or Prepare()) to end().
  std::uint64_t resident_begin() const { return held_; }
  const unsigned char* at(std::uint64_t offset) const {
    return buffer_.data() + start_ + static_cast<std::size_t>(offset - held_);
  }
  // `length` bytes from `offset`, all within [begin(), end()), wherever they
  // are: in memory, or read again into a buffer of the window's own, valid
  // until the next call; or the fault of that read.
  Outcome<const unsigned char*> Bytes(std::uint64_t offset, std::size_t length);
  // True once end() is the end of the source.
  bool ended() const { return ended_; }

  // For reads made elsewhere (several at once): drops the bytes before
  // `keep_from` and makes room after end() up to `want_end` as far as the
  // window and a known length allow; returns how far the room reaches. The
  // bytes from `resident_from` on stay in memory. The bytes are written at
  // slot(offset), then Commit(new_end) takes them.
  std::uint64_t Prepare(std::uint64_t keep_from, std::uint64_t want_end, std::uint64_t resident_from);
  unsigned char* slot(std::uint64_t offset) {
    return buffer_.data() + start_ + static_cast<std::size_t>(offset - held_);
  }
  void Commit(std::uint64_t new_end);

  // Of a file: when `offset` is no longer in memory, forgets the bytes from
  // it on, so that the next reads bring them (and what follows) back into
  // memory.
  void ReadAgainFrom(std::uint64_t offset);

  // A file of known length, whose bytes can be read again.
  bool rereadable() const { return rereadable_; }
  // Of a file: drops the bytes before `keep_from` and moves the end on to
  // `want_end` (or the file's end) without reading: the bytes are read
  // elsewhere, and again through Bytes() where needed. The bytes in memory
  // stay while the end does not move; once it moves, none does.
  void Reach(std::uint64_t keep_from, std::uint64_t want_end);

  // Reads the rest of the source, keeping nothing, and checks that a file
  // still has the length it had when it was opened. Afterwards end() is the
  // source's length.
  [[nodiscard]] std::optional<Fault> Finish();

  ByteSource& source() { return source_; }

  // Threads that move the window's bytes when it moves; none: the caller.
  void set_pool(WorkerPool* pool) { pool_ = pool; }

 private:
  void Drop(std::uint64_t keep_from, std::uint64_t resident_from);
  void MoveToFront();
  // Where in the buffer the byte at held_ stands after MoveToFront(): at
  // its offset within its page, as every byte stays, so that each read
  // goes to the same place within a page as the file's bytes lie.
  std::size_t front() const { return static_cast<std::size_t>(held_ % PageBuffer::kPage); }

  ByteSource& source_;
  const bool rereadable_;  // a file of known length
  PageBuffer buffer_;
  std::size_t buffer_size_;
  std::size_t read_size_;
  WorkerPool* pool_ = nullptr;
  std::size_t start_ = 0;  // index in buffer_ of the byte at held_
  std::uint64_t begin_ = 0;
  std::uint64_t held_ = 0;  // the first byte in memory; begin_ for a stream
  std::uint64_t end_ = 0;
  bool ended_ = false;
  std::unique_ptr<unsigned char[]> spare_;  // for Bytes() read again
  std::size_t spare_size_ = 0;
};

}  // namespace dumpdiff
