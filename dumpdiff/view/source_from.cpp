/*
 * Shifts reads by a fixed start and shortens the reported sizes to match, failing reads once the
 * stop flag is set.
 */
#include "view/source_from.h"

#include <algorithm>

namespace dumpdiff {

SourceFrom::SourceFrom(ByteSource& file, std::uint64_t start, const std::atomic<bool>& stop)
    : file_(file), start_(start), stop_(stop) {
  const std::uint64_t whole = file.known_size().value_or(0);
  // A start past the end gives size 0 and does not wrap: size 100 and start 30 give 70, start 120
  // gives 0.
  size_ = whole - std::min(whole, start);
}

Outcome<std::size_t> SourceFrom::read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) {
  if (stop_.load(std::memory_order_relaxed)) return Fault{FaultKind::read_error, file_.name(), "stopped"};
  return file_.read_at(start_ + offset, buffer, length);
}

Outcome<std::optional<std::uint64_t>> SourceFrom::current_size() {
  Outcome<std::optional<std::uint64_t>> now = file_.current_size();
  if (!now.ok() || !now.value()) return now;
  const std::uint64_t whole = *now.value();
  return std::optional<std::uint64_t>(whole - std::min(whole, start_));
}

}  // namespace dumpdiff
