#include "scan/chunk_rows.h"

namespace dumpdiff {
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
