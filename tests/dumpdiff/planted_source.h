// A file of any length that holds zeros but for a few planted strings, as a
// sparse file does, without the disk: for tests past 4 GiB.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "source/byte_source.h"

namespace dumpdiff_test {

// Memory use follows the planted strings, not the claimed size, and no read changes any state, so
// the same offset gives the same bytes in any order of reads.
class PlantedSource final : public dumpdiff::ByteSource {
 public:
  using Planted = std::vector<std::pair<std::uint64_t, std::string>>;
  PlantedSource(std::string name, std::uint64_t size, Planted planted)
      : name_(std::move(name)), size_(size), planted_(std::move(planted)) {}
  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return size_; }
  bool positional() const override { return true; }
  dumpdiff::Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer, std::size_t length) override {
    // Also keeps size_ - offset below from wrapping round.
    if (offset >= size_) return std::size_t{0};
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    std::memset(buffer, 0, n);
    // Where planted strings overlap, the later in the list wins.
    for (const auto& [at, bytes] : planted_) {
      const std::uint64_t from = std::max(at, offset);
      const std::uint64_t to = std::min(at + bytes.size(), offset + n);
      // Copies just the overlap: 5 bytes planted at 98, read from 100 for 10, give from 100, to
      // 103, so 3 bytes starting at the string's third. Without the test, a string outside the
      // window would make to - from wrap.
      if (from < to) std::memcpy(buffer + (from - offset), bytes.data() + (from - at), to - from);
    }
    return n;
  }
  dumpdiff::Outcome<std::optional<std::uint64_t>> current_size() override {
    return std::optional<std::uint64_t>(size_);
  }

 private:
  std::string name_;
  std::uint64_t size_;
  Planted planted_;
};

}  // namespace dumpdiff_test
