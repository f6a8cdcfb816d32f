// A bounded table from fingerprints to the first offset where each was
// seen, for one file. Open addressing over a fixed number of 8-byte slots:
// when it is half full it takes no more until it is cleared.
//
// A slot keeps 32 bits of the fingerprint and the low 32 bits of the
// offset: every offset that matters lies in a window shorter than 4 GiB,
// where the low bits name one offset (Near() below). A match is only a
// candidate; the bytes are compared before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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
  // The low 32 bits of the offset noted under `key`.
  std::optional<std::uint32_t> Find(std::uint64_t key) const;
  // Asks for the slot where `key` is looked for first to be brought into
  // the cache, ahead of its Insert() or Find().
  void Prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[Index(key)]); }
  bool full() const { return used_.size() >= size_ / 2; }
  void Clear();

  // The offset below `end`, and not more than 4 GiB below it, whose low 32
  // bits are `low`.
  static std::uint64_t Near(std::uint32_t low, std::uint64_t end) {
    const std::uint32_t below = static_cast<std::uint32_t>(end - 1) - low;
    return end - 1 - below;
  }

 private:
  struct Slot {
    std::uint32_t tag;  // 0: empty
    std::uint32_t offset;
  };
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };
  static constexpr unsigned kProbes = 16;
  static std::uint32_t Tag(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32) | 1u; }
  std::size_t Index(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> shift_);
  }

  // From calloc: the system's zero pages, so that a table that is never
  // filled (files that differ only in short edits) costs no memory.
  std::unique_ptr<Slot[], Free> slots_;
  std::size_t size_;
  std::vector<std::uint32_t> used_;  // the slots filled, to clear only those
  unsigned shift_;
};

}  // namespace dumpdiff
