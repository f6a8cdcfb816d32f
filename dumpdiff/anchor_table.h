// A bounded table from fingerprints to the first offset where each was
// seen, for one file. Open addressing over a fixed number of slots: when it
// is half full it takes no more until it is cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dumpdiff {

class AnchorTable {
 public:
  // `slots` is rounded up to a power of two.
  explicit AnchorTable(std::size_t slots);

  // Notes `offset` under `key` unless the key is there already (the first
  // offset is kept: it makes the cheaper hunk) or the table is full.
  void Insert(std::uint64_t key, std::uint64_t offset);
  std::optional<std::uint64_t> Find(std::uint64_t key) const;
  bool full() const { return used_.size() >= slots_.size() / 2; }
  void Clear();

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint64_t offset = kEmpty;
  };
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static constexpr unsigned kProbes = 16;
  std::size_t Index(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> shift_);
  }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> used_;  // the slots filled, to clear only those
  unsigned shift_;
};

}  // namespace dumpdiff
