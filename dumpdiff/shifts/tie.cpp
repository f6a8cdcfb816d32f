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

std::optional<Fault> MeasureTie(FilePair& files, Resync& c, Resync& b) {
  if (c.cost != b.cost || !c.solid || !b.solid || c.j - c.i == b.j - b.i) return std::nullopt;
  if (std::optional<Fault> fault = Measure(files, c)) return fault;
  return Measure(files, b);
}

}  // namespace dumpdiff
