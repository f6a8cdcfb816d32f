#include "shifts/fingerprint_table.h"

#include <cstring>
#include <new>

#include "shifts/speed.h"

namespace dumpdiff {

static_assert((kSparseSlots & (kSparseSlots - 1)) == 0, "a sparse table's places are a power of two");

template <typename Offset>
BasicFingerprintTable<Offset>::BasicFingerprintTable(std::size_t per_file, bool sparse) : sparse_(sparse) {
  // Each file fills at most a quarter of the slots, so that the two together
  // leave half of them empty and a look-up ends within a few slots.
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < 4 * per_file) ++bits;
  const std::size_t size = std::size_t{1} << bits;
  if (sparse_) {
    mask_ = size - 1;
    share_ = size / 4;
    shift_ = 64 - bits;
    slots_ = nullptr;
    // Twice the room, so that its own look-ups end soon too.
    filled_.reset(new Filled[2 * kSparseSlots]());
    filled_mask_ = 2 * kSparseSlots - 1;
    filled_shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(2 * kSparseSlots));
    filled_places_.reset(new std::uint32_t[kSparseSlots]);
    return;
  }
  constexpr std::size_t kLine = 64;
  memory_.reset(std::calloc(size * sizeof(Slot) + kLine, 1));
  if (!memory_) throw std::bad_alloc();
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(memory_.get());
  slots_ = reinterpret_cast<Slot*>((at + kLine - 1) / kLine * kLine);
  mask_ = size - 1;
  share_ = size / 4;
  used_.reset(new std::uint32_t[2 * share_]);
  shift_ = 64 - bits;
}

template <typename Offset>
void BasicFingerprintTable<Offset>::Clear() {
  if (sparse_) {
    for (std::size_t k = 0; k < filled_count_; ++k) filled_[filled_places_[k]] = Filled{};
    filled_count_ = 0;
    noted_[0] = noted_[1] = 0;
    return;
  }
  if (!written_) {
    // Every page written once before the first search uses the table. A
    // page first read is the system's shared zero page; written then, it is
    // replaced, and the processors that may hold the old mapping (every one
    // that a thread of the comparison runs on) are interrupted to drop it:
    // on 15 threads that cost as much as the searches of a dense pair.
    std::memset(static_cast<void*>(slots_), 0, (mask_ + 1) * sizeof(Slot));
    written_ = true;
  }
  for (std::size_t k = 0; k < used_count_; ++k) slots_[used_[k]] = Slot{0, {0, 0}};
  used_count_ = 0;
  noted_[0] = noted_[1] = 0;
}

// The slot of the full table at `index`, where it is filled; null where
// it is empty.
template <typename Offset>
typename BasicFingerprintTable<Offset>::Slot* BasicFingerprintTable<Offset>::FilledAt(std::size_t index) {
  const std::uint32_t name = static_cast<std::uint32_t>(index) + 1;
  for (std::size_t at = FibonacciSlot(index, filled_shift_);; at = (at + 1) & filled_mask_) {
    Filled& place = filled_[at];
    if (place.index == name) return &place.slot;
    if (place.index == 0) return nullptr;
  }
}

// Makes the slot at `index` (empty until now) filled; null where there is
// no room.
template <typename Offset>
typename BasicFingerprintTable<Offset>::Slot* BasicFingerprintTable<Offset>::Fill(std::size_t index) {
  if (filled_count_ == kSparseSlots) {
    overflowed_ = true;
    return nullptr;
  }
  std::size_t at = FibonacciSlot(index, filled_shift_);
  while (filled_[at].index != 0) at = (at + 1) & filled_mask_;
  filled_[at].index = static_cast<std::uint32_t>(index) + 1;
  filled_places_[filled_count_++] = static_cast<std::uint32_t>(at);
  return &filled_[at].slot;
}

// NoteAndFindAt() of the full table, slot for slot.
template <typename Offset>
bool BasicFingerprintTable<Offset>::NoteAndFindSparse(int side, std::size_t index, std::uint64_t key,
                                                      std::uint64_t offset, bool note, std::uint32_t& other) {
  const std::uint32_t tag = Tag(key);
  for (unsigned probe = 0; probe < kTableProbes; ++probe, index = (index + 1) & mask_) {
    if (Slot* filled = FilledAt(index)) {
      Slot& slot = *filled;
      if ((slot.tag & kTagBits) == tag) return Matched(slot, side, offset, note, other);
      continue;
    }
    if (note && noted_[side] < share_) {
      if (Slot* slot = Fill(index)) {
        slot->tag = tag | Has(side);
        slot->offset[side] = static_cast<Offset>(offset);
        slot->offset[1 - side] = 0;
        ++noted_[side];
      }
    }
    return false;
  }
  return false;
}

template class BasicFingerprintTable<std::uint32_t>;
template class BasicFingerprintTable<std::uint16_t>;

}  // namespace dumpdiff
