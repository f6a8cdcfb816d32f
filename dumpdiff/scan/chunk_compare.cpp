#include "scan/chunk_compare.h"

#include <cstring>

// The 32-bit Windows build targets i686 without SSE2 by default; every
// processor that runs a current Windows has it, and it doubles the speed of
// the equality test here.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("sse2")
#endif

namespace dumpdiff {
namespace {

// Equal stretches are passed a coarse block at a time; an unequal coarse
// block is looked at in fine blocks, and only unequal fine blocks byte by
// byte. Both sizes are multiples of the 16-byte lanes.
constexpr std::size_t kCoarseBlock = 1024;
constexpr std::size_t kFineBlock = 64;

// Two 64-bit words: one SSE2 register where the target has them, plain
// words where it has not.
typedef std::uint64_t Lanes __attribute__((vector_size(16)));

inline bool LanesEqual(const unsigned char* first, const unsigned char* second, std::size_t length) {
  Lanes any = {0, 0};
  for (std::size_t i = 0; i < length; i += sizeof(Lanes)) {
    Lanes x, y;
    std::memcpy(&x, first + i, sizeof x);
    std::memcpy(&y, second + i, sizeof y);
    any |= x ^ y;
  }
  return (any[0] | any[1]) == 0;
}

// Adds the differing bytes offset..offset + length - 1, continuing the last
// run when it ends just before them.
inline void AddStretch(std::vector<Run>& runs, std::uint64_t offset, std::uint64_t length) {
  if (!runs.empty() && runs.back().only_in == 0 && runs.back().last + 1 == offset) {
    runs.back().last += length;
    runs.back().count += length;
  } else {
    runs.push_back(Run{offset, offset + length - 1, length, 0});
  }
}

inline void FindRunsBytewise(const unsigned char* first, const unsigned char* second,
                             std::size_t length, std::uint64_t base, std::vector<Run>& runs) {
  std::size_t i = 0;
  for (;;) {
    while (i < length && first[i] == second[i]) ++i;
    if (i == length) return;
    const std::size_t from = i;
    while (i < length && first[i] != second[i]) ++i;
    AddStretch(runs, base + from, i - from);
  }
}

}  // namespace

void FindRuns(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, std::vector<Run>& runs) {
  std::size_t i = 0;
  for (; i + kCoarseBlock <= length; i += kCoarseBlock) {
    if (LanesEqual(first + i, second + i, kCoarseBlock)) continue;
    for (std::size_t j = i; j < i + kCoarseBlock; j += kFineBlock) {
      if (LanesEqual(first + j, second + j, kFineBlock)) continue;
      FindRunsBytewise(first + j, second + j, kFineBlock, base + j, runs);
    }
  }
  for (; i + kFineBlock <= length; i += kFineBlock) {
    if (LanesEqual(first + i, second + i, kFineBlock)) continue;
    FindRunsBytewise(first + i, second + i, kFineBlock, base + i, runs);
  }
  FindRunsBytewise(first + i, second + i, length - i, base + i, runs);
}

namespace {

Row LineRow(const unsigned char* first, const unsigned char* second, std::uint64_t base,
            std::uint64_t end, std::uint64_t line) {
  Row row;
  row.offset = line;
  for (unsigned cell = 0; cell < 16; ++cell) {
    const std::uint64_t at = line + cell;
    if (at < base || at >= end) continue;
    const std::size_t index = static_cast<std::size_t>(at - base);
    row.first[cell] = first[index];
    row.second[cell] = second[index];
    row.present |= static_cast<std::uint16_t>(1u << cell);
    if (first[index] != second[index]) row.differs |= static_cast<std::uint16_t>(1u << cell);
  }
  return row;
}

}  // namespace

void MakeRows(const unsigned char* first, const unsigned char* second, std::size_t length,
              std::uint64_t base, const std::vector<Run>& runs, std::vector<Row>& rows) {
  if (length == 0) return;
  const std::uint64_t end = base + length;
  const auto add = [&](std::uint64_t line) {
    if (rows.empty() || rows.back().offset < line) rows.push_back(LineRow(first, second, base, end, line));
  };
  // The lines cut by the block's edges come out even without a difference
  // here: the neighbouring block may hold one in the same line.
  if (base % 16 != 0) add(base & ~std::uint64_t{15});
  for (const Run& run : runs) {
    for (std::uint64_t line = run.first & ~std::uint64_t{15}; line <= run.last; line += 16) add(line);
  }
  if (end % 16 != 0) add((end - 1) & ~std::uint64_t{15});
}

}  // namespace dumpdiff
