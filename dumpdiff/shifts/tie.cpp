#include "shifts/tie.h"

#include <algorithm>
#include <cstdint>

#include "shifts/shape.h"

namespace dumpdiff {
namespace {

std::optional<Fault> Measure(FilePair& files, Resync& r) {
  if (r.reach != 0) return std::nullopt;
  if (r.agree < kSolidAgreement) {
    r.reach = ~std::uint64_t{0};  // to the end of both files: none goes further
    return std::nullopt;
  }
  const std::uint64_t most = std::max<std::uint64_t>(files.options().window / kTieReachShare, kSolidAgreement);
  const Outcome<std::uint64_t> further = files.AgreeFar(r.i + r.agree, r.j + r.agree, most - r.agree);
  if (!further.ok()) return further.fault();
  r.reach = r.agree + further.value();
  // Agreeing to the end of both files goes furthest of all; to the end of
  // one only, as far as it reaches.
  if (files.AtFileEnd(0, r.i + r.reach) && files.AtFileEnd(1, r.j + r.reach)) r.reach = ~std::uint64_t{0};
  return std::nullopt;
}

}  // namespace

void NoteTie(Resync& winner, const Resync& loser) {
  if (winner.keeps_shift && !loser.keeps_shift && winner.cost == loser.cost && winner.reach != 0 &&
      winner.reach == loser.reach) {
    winner.kept_on_tie = true;
  }
}

ShiftedEnd ShiftedAtOnce(const std::uint64_t start[2], const std::uint64_t end[2], std::int64_t moved) {
  std::uint64_t n = end[0] - start[0], m = end[1] - start[1];
  // FILE2 longer by `moved` more: FILE1's side gives way first, then
  // FILE2's grows; the other way round for a negative one.
  const std::uint64_t by = static_cast<std::uint64_t>(moved < 0 ? -moved : moved);
  std::uint64_t& shorter = moved > 0 ? n : m;
  std::uint64_t& longer = moved > 0 ? m : n;
  if (shorter >= by) {
    shorter -= by;
  } else {
    longer += by - shorter;
    shorter = 0;
  }
  return ShiftedEnd{start[0] + n, start[1] + m};
}

std::optional<Fault> MeasureTie(FilePair& files, Resync& c, Resync& b) {
  if (c.cost != b.cost || !c.solid || !b.solid || c.j - c.i == b.j - b.i) return std::nullopt;
  if (std::optional<Fault> fault = Measure(files, c)) return fault;
  return Measure(files, b);
}

}  // namespace dumpdiff
