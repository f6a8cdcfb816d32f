// A bounded table from fingerprints (of every position near a hunk's start,
// or of the anchors further on) to the first offset where each was seen in
// each of the two files. Open addressing over a fixed number of slots: each
// file may fill a quarter of them (then it takes no more of that file's
// offsets until the table is cleared).
//
// A slot keeps 29 bits of the fingerprint (Tag(): of its top 30 bits, the
// lowest is always set, so that a tag is never 0) and the low bits of each file's
// offset (`Offset`): of the far anchors 32 bits, since every offset that
// matters lies in a window shorter than 4 GiB, where the low bits name one
// offset (WidenOffset() below); of the near reach 16, since what it notes
// is a step within it. A match is only a candidate; the bytes are compared
// before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "shifts/fibonacci_hash.h"
#include "shifts/shape.h"

namespace dumpdiff {

template <typename Offset>
class BasicFingerprintTable {
 public:
  // Room for `per_file` offsets of each file; rounded up to a power of two.
  // A `sparse` table behaves slot for slot as the full one would, but holds
  // only the slots filled, at most kSparseSlots (speed.h) of them:
  // one that would need more takes no more and says so (overflowed()).
  explicit BasicFingerprintTable(std::size_t per_file, bool sparse = false);

  // Looks `key` up for file `side`: notes `offset` under it when `note`
  // (unless an offset of this file is there already, which is kept: it
  // makes the cheaper hunk, or this file has filled its share); true, with
  // the low 32 bits of the other file's offset under it in `other`, if it
  // has one. (Not an optional: its flag and value, written apart and read
  // back as one word, stall the caller on every look.)
  bool NoteAndFind(int side, std::uint64_t key, std::uint64_t offset, bool note, std::uint32_t& other) {
    if (sparse_) return NoteAndFindSparse(side, Index(key), key, offset, note, other);
    return NoteAndFindAt(side, Index(key), key, offset, note, other);
  }
  // The same, where `index` is Index(key), made ahead; of a table that is
  // not sparse (the hot loop of the near reach).
  bool NoteAndFindAt(int side, std::size_t index, std::uint64_t key, std::uint64_t offset, bool note,
                     std::uint32_t& other) {
    const std::uint32_t tag = Tag(key);
    for (unsigned probe = 0; probe < kTableProbes; ++probe, index = (index + 1) & mask_) {
      Slot& slot = slots_[index];
      if ((slot.tag & kTagBits) == tag) return Matched(slot, side, offset, note, other);
      if (slot.tag == 0) {
        if (note && noted_[side] < share_) {
          slot.tag = tag | Has(side);
          slot.offset[side] = static_cast<Offset>(offset);
          ++noted_[side];
          used_[used_count_++] = static_cast<std::uint32_t>(index);
        }
        return false;
      }
    }
    return false;
  }
  // Asks for the slot where `key` is looked for first to be brought into
  // the cache, ahead of its NoteAndFind().
  void Prefetch(std::uint64_t key) const {
    if (!sparse_) PrefetchAt(Index(key));
  }
  void PrefetchAt(std::size_t index) const { __builtin_prefetch(&slots_[index]); }
  // The slot where `key` is looked for first.
  std::size_t Index(std::uint64_t key) const {
    return FibonacciSlot(key, shift_);
  }
  // True when either file has filled its share.
  bool full() const { return noted_[0] >= share_ || noted_[1] >= share_; }
  void Clear();
  // A sparse table that had no room for a slot the full one would have
  // filled (since it was made): what it answered since may differ.
  bool overflowed() const { return overflowed_; }

  // The offset below `end`, and not more than 4 GiB below it, whose low 32
  // bits are `low`: a slot's offset widened back to 64 bits.
  static std::uint64_t WidenOffset(std::uint32_t low, std::uint64_t end) {
    const std::uint32_t below = static_cast<std::uint32_t>(end - 1) - low;
    return end - 1 - below;
  }

 private:
  struct Slot {
    std::uint32_t tag;  // 0: empty; else the fingerprint's bits and which files it holds
    Offset offset[2];
  };
  struct Free {
    void operator()(void* memory) const { std::free(memory); }
  };
  static constexpr std::uint32_t kTagBits = ~std::uint32_t{3};
  // The slot that holds the key: notes `offset` of file `side` there (unless
  // that file has an offset there already, or has filled its share), and
  // says whether the other file has one, in `other`.
  bool Matched(Slot& slot, int side, std::uint64_t offset, bool note, std::uint32_t& other) {
    if (note && !(slot.tag & Has(side)) && noted_[side] < share_) {
      slot.tag |= Has(side);
      slot.offset[side] = static_cast<Offset>(offset);
      ++noted_[side];
    }
    other = slot.offset[1 - side];
    return (slot.tag & Has(1 - side)) != 0;
  }
  static std::uint32_t Has(int side) { return side == 0 ? 1u : 2u; }
  // Never 0, so that an empty slot has no tag.
  static std::uint32_t Tag(std::uint64_t key) { return (static_cast<std::uint32_t>(key >> 32) & kTagBits) | 4u; }

  // From calloc: the system's zero pages, so that a table that no search
  // uses (files that agree but for a few bytes) costs no memory. The slots
  // start on a cache line: those of 8 bytes never span two.
  std::unique_ptr<void, Free> memory_;
  Slot* slots_;
  std::size_t mask_;
  std::size_t share_;  // offsets of each file at most
  std::size_t noted_[2] = {0, 0};
  // The slots filled, to clear only those: at most the two shares.
  std::unique_ptr<std::uint32_t[]> used_;
  std::size_t used_count_ = 0;
  unsigned shift_;
  // Whether the slots have been written once (Clear()).
  bool written_ = false;

  // Of a sparse table: the slots filled, by their index in the full table
  // (kept as index + 1; 0 is an empty place), in a table of their own.
  struct Filled {
    std::uint32_t index;
    Slot slot;
  };
  bool NoteAndFindSparse(int side, std::size_t index, std::uint64_t key, std::uint64_t offset, bool note,
                         std::uint32_t& other);
  Slot* FilledAt(std::size_t index);
  Slot* Fill(std::size_t index);
  bool sparse_ = false;
  bool overflowed_ = false;
  std::unique_ptr<Filled[]> filled_;
  std::size_t filled_mask_ = 0;
  unsigned filled_shift_ = 64;  // FibonacciSlot()'s, for filled_mask_ + 1 places
  std::unique_ptr<std::uint32_t[]> filled_places_;
  std::size_t filled_count_ = 0;
};

// The far anchors' table, and the near reach's (steps below kNearReach).
using FingerprintTable = BasicFingerprintTable<std::uint32_t>;
using NearTable = BasicFingerprintTable<std::uint16_t>;
static_assert(kNearReach <= 0x10000, "a step of the near reach fits in 16 bits");

extern template class BasicFingerprintTable<std::uint32_t>;
extern template class BasicFingerprintTable<std::uint16_t>;

}  // namespace dumpdiff
