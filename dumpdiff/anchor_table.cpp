/*
 * Keeps keys by linear probing: a key belongs in the slot its hash names or one of the kProbes - 1
 * after it. Slots are emptied only all together, by Clear(), so an empty slot proves that a key
 * lies no further on.
 */
#include "anchor_table.h"

#include <new>

namespace dumpdiff {

AnchorTable::AnchorTable(std::size_t slots) {
  // For 100 slots, bits ends at 7: the table gets 128 slots and shift_ 57, which leaves Index()
  // the top 7 bits.
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < slots) ++bits;
  size_ = std::size_t{1} << bits;
  slots_.reset(static_cast<Slot*>(std::calloc(size_, sizeof(Slot))));
  if (!slots_) throw std::bad_alloc();
  used_.reserve(size_ / 2);
  shift_ = 64 - bits;
}

void AnchorTable::Insert(std::uint64_t key, std::uint64_t offset) {
  if (full()) return;
  const std::size_t mask = size_ - 1;
  const std::uint32_t tag = Tag(key);
  std::size_t index = Index(key);
  for (unsigned probe = 0; probe < kProbes; ++probe, index = (index + 1) & mask) {
    Slot& slot = slots_[index];
    if (slot.tag == 0) {
      slot.tag = tag;
      slot.offset = static_cast<std::uint32_t>(offset);
      used_.push_back(static_cast<std::uint32_t>(index));
      return;
    }
    // Another key with the same tag counts as this one here.
    if (slot.tag == tag) return;
  }
}

std::optional<std::uint32_t> AnchorTable::Find(std::uint64_t key) const {
  const std::size_t mask = size_ - 1;
  const std::uint32_t tag = Tag(key);
  std::size_t index = Index(key);
  for (unsigned probe = 0; probe < kProbes; ++probe, index = (index + 1) & mask) {
    const Slot& slot = slots_[index];
    if (slot.tag == 0) return std::nullopt;
    if (slot.tag == tag) return slot.offset;
  }
  return std::nullopt;
}

void AnchorTable::Clear() {
  for (std::uint32_t index : used_) slots_[index] = Slot{0, 0};
  used_.clear();
}

}  // namespace dumpdiff
