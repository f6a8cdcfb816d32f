/*
 * Gathers listing text appended through text() and writes it out on reaching 64 KiB, on a progress
 * call to a terminal at least 100 ms after the last write, or at destruction.
 */
#include "cli/listing_buffer.h"

#include "cli/console.h"

namespace dumpdiff {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

}  // namespace

ListingBuffer::ListingBuffer(Progress& progress)
    : progress_(progress),
      share_terminal_(ShareTerminal()),
      out_is_terminal_(IsTerminal(Channel::out)),
      last_flush_(std::chrono::steady_clock::now()) {
  // The extra 4096 bytes let the line that crosses the limit usually fit without reallocation.
  buffer_.reserve(kFlushAt + 4096);
}

ListingBuffer::~ListingBuffer() { Flush(); }

void ListingBuffer::LineDone() {
  if (buffer_.size() >= kFlushAt) Flush();
}

void ListingBuffer::Progressed(std::uint64_t done) {
  if (out_is_terminal_ && !buffer_.empty() &&
      std::chrono::steady_clock::now() - last_flush_ > std::chrono::milliseconds(100)) {
    Flush();
  }
  progress_.Update(done);
}

void ListingBuffer::Flush() {
  if (buffer_.empty()) return;
  if (share_terminal_) progress_.Erase();
  WriteText(Channel::out, buffer_);
  buffer_.clear();
  last_flush_ = std::chrono::steady_clock::now();
}

}  // namespace dumpdiff
