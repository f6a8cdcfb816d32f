#include "shifts/fingerprint_table.h"

#include <cstring>
#include <new>

namespace dumpdiff {

template <typename Offset>
BasicFingerprintTable<Offset>::BasicFingerprintTable(std::size_t per_file) {
  // Each file fills at most a quarter of the slots, so that the two together
  // leave half of them empty and a look-up ends within a few slots.
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < 4 * per_file) ++bits;
  const std::size_t size = std::size_t{1} << bits;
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

template class BasicFingerprintTable<std::uint32_t>;
template class BasicFingerprintTable<std::uint16_t>;

}  // namespace dumpdiff
