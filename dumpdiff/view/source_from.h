// A file seen from an offset on: what the view hands the comparison when it
// starts it again from a place where the files are known to agree. Offset 0
// of this source is `start` of the file, and its length shrinks to match.
// Every read first asks whether the comparison is still wanted; when it is
// not, the read fails, which ends the comparison at once.
#pragma once

#include <atomic>
#include <cstdint>

#include "source/byte_source.h"

namespace dumpdiff {

class SourceFrom final : public ByteSource {
 public:
  // `file` must be positional with a known size, and outlive this source.
  SourceFrom(ByteSource& file, std::uint64_t start, const std::atomic<bool>& stop);

  const std::string& name() const override { return file_.name(); }
  std::optional<std::uint64_t> known_size() const override { return size_; }
  bool positional() const override { return true; }
  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) override;
  Outcome<std::optional<std::uint64_t>> current_size() override;

 private:
  ByteSource& file_;
  std::uint64_t start_;
  std::uint64_t size_;
  const std::atomic<bool>& stop_;
};

}  // namespace dumpdiff
