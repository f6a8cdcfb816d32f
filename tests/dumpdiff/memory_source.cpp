/*
 * Serves reads from a string that the source owns, so a comparison can run without a file. The
 * size is fixed at construction, and both size queries and the end of every read come from it.
 */
#include "memory_source.h"

#include <algorithm>
#include <cstring>

namespace dumpdiff {
namespace {

class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string name, std::string bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}

  const std::string& name() const override { return name_; }
  std::optional<std::uint64_t> known_size() const override { return bytes_.size(); }
  bool positional() const override { return true; }

  Outcome<std::size_t> read_at(std::uint64_t offset, unsigned char* buffer,
                               std::size_t length) override {
    // A read at or past the end succeeds with zero bytes, and the subtraction below cannot wrap.
    if (offset >= bytes_.size()) return std::size_t{0};
    // With 10 bytes held, asking for 16 at offset 8 gives 2.
    const std::size_t count = std::min<std::uint64_t>(length, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return count;
  }

  Outcome<std::optional<std::uint64_t>> current_size() override {
    return std::optional<std::uint64_t>(bytes_.size());
  }

 private:
  std::string name_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> MemoryByteSource(std::string name, std::string bytes) {
  return std::make_unique<MemorySource>(std::move(name), std::move(bytes));
}

}  // namespace dumpdiff
