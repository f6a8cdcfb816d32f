#include "shifts/byte_window.h"

#include <algorithm>
#include <cstring>

#include "shifts/speed.h"

namespace dumpdiff {

ByteWindow::ByteWindow(ByteSource& source, std::size_t capacity, std::size_t resident, std::size_t read_size)
    : source_(source),
      rereadable_(source.positional() && source.known_size().has_value()),
      read_size_(std::max<std::size_t>(read_size, 1)) {
  // Not cleared: only the bytes read are ever looked at, and a small file
  // touches only the pages it fills.
  buffer_size_ = (rereadable_ ? std::min(capacity, resident) : capacity) + read_size_ + PageBuffer::kPage;
  buffer_.Make(buffer_size_);
  if (source_.known_size() == std::uint64_t{0}) ended_ = true;
}

// The bytes held, moved to the start of the buffer (front()): in rounds of
// as many bytes as they move, within which no copy overlaps another, so
// that the threads may share a round.
void ByteWindow::MoveToFront() {
  const std::size_t held = static_cast<std::size_t>(end_ - held_);
  unsigned char* data = buffer_.data() + front();
  const std::size_t gap = start_ - front();
  if (pool_ == nullptr || held < kThreadedMove) {
    std::memmove(data, data + gap, held);
  } else {
    for (std::size_t done = 0; done < held; done += gap) {
      const std::size_t round = std::min(gap, held - done);
      pool_->Run(
          (round + kMovePiece - 1) / kMovePiece,
          [&](std::size_t k) {
            const std::size_t from = k * kMovePiece;
            std::memcpy(data + done + from, data + gap + done + from, std::min(kMovePiece, round - from));
          },
          pool_->HelpersFor(round));
    }
  }
  start_ = front();
}

// Of a stream every byte of the window stays in memory; of a file only
// those from `resident_from` on.
void ByteWindow::Drop(std::uint64_t keep_from, std::uint64_t resident_from) {
  begin_ = std::min(std::max(keep_from, begin_), end_);
  const std::uint64_t first =
      rereadable_ ? std::min(std::max({resident_from, begin_, held_}), end_) : std::max(begin_, held_);
  start_ += static_cast<std::size_t>(first - held_);
  held_ = first;
}

std::optional<Fault> ByteWindow::Fill(std::uint64_t keep_from, std::uint64_t want_end,
                                      std::uint64_t resident_from) {
  Drop(keep_from, resident_from);
  while (end_ < want_end && !ended_) {
    std::size_t held = static_cast<std::size_t>(end_ - held_);
    if (buffer_size_ - start_ - held < read_size_ && start_ > front()) MoveToFront();
    std::size_t room = buffer_size_ - start_ - held;
    if (room == 0) break;
    std::size_t want = std::min(room, read_size_);
    const std::optional<std::uint64_t> size = source_.known_size();
    if (size) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *size - end_));
    Outcome<std::size_t> got = source_.read_at(end_, buffer_.data() + start_ + held, want);
    if (!got.ok()) return got.fault();
    end_ += got.value();
    if (got.value() < want) {
      // A file ends where it was opened; one that ends sooner has shrunk.
      if (size) return ChangedLength(source_);
      ended_ = true;
    } else if (size && end_ == *size) {
      ended_ = true;
    }
  }
  return std::nullopt;
}

Outcome<const unsigned char*> ByteWindow::Bytes(std::uint64_t offset, std::size_t length) {
  if (offset >= held_) return at(offset);
  // Only a file has bytes of the window out of memory: read them again.
  if (spare_size_ < length) {
    spare_.reset(new unsigned char[length]);
    spare_size_ = length;
  }
  const std::size_t before = static_cast<std::size_t>(std::min<std::uint64_t>(length, held_ - offset));
  if (std::optional<Fault> fault = ReadExactly(source_, offset, spare_.get(), before)) return *fault;
  if (before < length) std::memcpy(spare_.get() + before, at(held_), length - before);
  return static_cast<const unsigned char*>(spare_.get());
}

std::uint64_t ByteWindow::Prepare(std::uint64_t keep_from, std::uint64_t want_end, std::uint64_t resident_from) {
  Drop(keep_from, resident_from);
  const std::size_t held = static_cast<std::size_t>(end_ - held_);
  if (start_ > front() && end_ < want_end && buffer_size_ - start_ - held < want_end - end_) MoveToFront();
  std::uint64_t room = end_ + (buffer_size_ - start_ - held);
  if (const std::optional<std::uint64_t> size = source_.known_size()) room = std::min(room, *size);
  return std::min(room, want_end);
}

void ByteWindow::Commit(std::uint64_t new_end) {
  end_ = new_end;
  const std::optional<std::uint64_t> size = source_.known_size();
  if (size && end_ == *size) ended_ = true;
}

void ByteWindow::ReadAgainFrom(std::uint64_t offset) {
  if (!rereadable_ || offset >= held_) return;
  offset = std::max(offset, begin_);
  held_ = end_ = offset;
  start_ = front();
  ended_ = end_ == source_.known_size();
}

void ByteWindow::Reach(std::uint64_t keep_from, std::uint64_t want_end) {
  Drop(keep_from, keep_from);
  const std::uint64_t to = std::min(want_end, *source_.known_size());
  if (to > end_) {
    end_ = held_ = to;
    start_ = front();
  }
  ended_ = end_ == *source_.known_size();
}

std::optional<Fault> ByteWindow::Finish() {
  while (!ended_) {
    if (std::optional<Fault> fault = Fill(end_, end_ + read_size_, end_)) return fault;
  }
  return CheckLengthKept(source_);
}

}  // namespace dumpdiff
