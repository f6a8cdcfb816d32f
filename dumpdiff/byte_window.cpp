/*
 * Keeps the bytes [begin_, end_) of a source in one buffer, with the byte at begin_ at index
 * start_. Fill() reads them itself; Prepare() and Commit() split that step for a caller that
 * writes through slot(). Dropping bytes just advances start_, and the rest moves to the front when
 * the space behind it gets short. Pointers from at() and slot() therefore hold only until the next
 * call that fills or prepares.
 */
#include "byte_window.h"

#include <algorithm>
#include <cstring>

namespace dumpdiff {

ByteWindow::ByteWindow(ByteSource& source, std::size_t capacity, std::size_t read_size)
    // Not cleared: only the bytes read are ever looked at, and a small file
    // touches only the pages it fills.
    : source_(source),
      buffer_(new unsigned char[capacity + read_size]),
      buffer_size_(capacity + read_size),
      read_size_(std::max<std::size_t>(read_size, 1)) {
  if (source_.known_size() == std::uint64_t{0}) ended_ = true;
}

// The bytes held, moved to the start of the buffer: in rounds of `start_`
// bytes, within which no copy overlaps another, so that the threads may
// share a round.
void ByteWindow::MoveToFront() {
  const std::size_t held = static_cast<std::size_t>(end_ - begin_);
  unsigned char* data = buffer_.get();
  // Must not be 0, or the rounds below would not advance; both callers check start_ first.
  const std::size_t gap = start_;
  if (pool_ == nullptr || held < (std::size_t{1} << 20)) {
    std::memmove(data, data + gap, held);
  } else {
    constexpr std::size_t kPiece = 256 * 1024;
    // With a gap of 3 MiB and 8 MiB held, the rounds copy 3, 3 and 2 MiB. They go in order, since
    // each one overwrites what the round before has copied away.
    for (std::size_t done = 0; done < held; done += gap) {
      const std::size_t round = std::min(gap, held - done);
      pool_->Run((round + kPiece - 1) / kPiece, [&](std::size_t k) {
        const std::size_t from = k * kPiece;
        std::memcpy(data + done + from, data + gap + done + from, std::min(kPiece, round - from));
      });
    }
  }
  start_ = 0;
}

std::optional<Fault> ByteWindow::Fill(std::uint64_t keep_from, std::uint64_t want_end) {
  keep_from = std::min(std::max(keep_from, begin_), end_);
  start_ += static_cast<std::size_t>(keep_from - begin_);
  begin_ = keep_from;
  while (end_ < want_end && !ended_) {
    std::size_t held = static_cast<std::size_t>(end_ - begin_);
    if (buffer_size_ - start_ - held < read_size_ && start_ > 0) MoveToFront();
    std::size_t room = buffer_size_ - start_ - held;
    // The window is full: no fault, so the caller must look at end() to see how far it got.
    if (room == 0) break;
    std::size_t want = std::min(room, read_size_);
    const std::optional<std::uint64_t> size = source_.known_size();
    if (size) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *size - end_));
    Outcome<std::size_t> got = source_.read_at(end_, buffer_.get() + start_ + held, want);
    if (!got.ok()) return got.fault();
    end_ += got.value();
    if (got.value() < want) {
      // A file ends where it was opened; one that ends sooner has shrunk.
      if (size) return Fault{FaultKind::changed_length, source_.name(), ""};
      // Without a known length, a short read is what marks the end.
      ended_ = true;
    } else if (size && end_ == *size) {
      ended_ = true;
    }
  }
  return std::nullopt;
}

std::uint64_t ByteWindow::Prepare(std::uint64_t keep_from, std::uint64_t want_end) {
  keep_from = std::min(std::max(keep_from, begin_), end_);
  start_ += static_cast<std::size_t>(keep_from - begin_);
  begin_ = keep_from;
  const std::size_t held = static_cast<std::size_t>(end_ - begin_);
  if (start_ > 0 && end_ < want_end && buffer_size_ - start_ - held < want_end - end_) MoveToFront();
  std::uint64_t room = end_ + (buffer_size_ - start_ - held);
  if (const std::optional<std::uint64_t> size = source_.known_size()) room = std::min(room, *size);
  // May be no more than end(), when no room is left or `want_end` is held already.
  return std::min(room, want_end);
}

void ByteWindow::Commit(std::uint64_t new_end) {
  end_ = new_end;
  const std::optional<std::uint64_t> size = source_.known_size();
  if (size && end_ == *size) ended_ = true;
}

std::optional<Fault> ByteWindow::Finish() {
  while (!ended_) {
    // Keeping nothing lets each round reuse the whole buffer.
    if (std::optional<Fault> fault = Fill(end_, end_ + read_size_)) return fault;
  }
  if (const std::optional<std::uint64_t> size = source_.known_size()) {
    Outcome<std::optional<std::uint64_t>> now = source_.current_size();
    if (!now.ok()) return now.fault();
    // Fill() does not read past the known length, so a file that has grown shows here.
    if (now.value() != size) return Fault{FaultKind::changed_length, source_.name(), ""};
  }
  return std::nullopt;
}

}  // namespace dumpdiff
