#include "shifts/parallel_agree.h"

#include <algorithm>
#include <vector>

#include "compare/first_difference.h"
#include "shifts/speed.h"
#include "source/page_buffer.h"

namespace dumpdiff {

Outcome<ParallelAgreement::Stretch> ParallelAgreement::Next(FilePair& files, const std::uint64_t at[2]) {
  WorkerPool& pool = *files.pool();
  const std::uint64_t read_size = files.options().read_size;
  const std::uint64_t threads = pool.threads();
  const std::uint64_t most = read_size * kMostParallelReads * threads;
  const std::uint64_t span = std::min(most, (kFirstParallelPiece * threads) << growth_);
  if (span < most) ++growth_;
  // (Both files' lengths are known: the threads read only files.)
  ByteSource* const sources[2] = {&files.window(0).source(), &files.window(1).source()};
  const std::uint64_t sizes[2] = {*sources[0]->known_size(), *sources[1]->known_size()};
  Stretch stretch;
  stretch.span = std::min({span, sizes[0] - std::min(at[0], sizes[0]), sizes[1] - std::min(at[1], sizes[1])});
  const std::uint64_t n = stretch.span;
  if (n == 0) return stretch;
  // A piece for each thread, as far as the files allow.
  const std::uint64_t piece = std::max<std::uint64_t>(1, std::min<std::uint64_t>(read_size, (n + threads - 1) / threads));
  const std::uint64_t pieces = (n + piece - 1) / piece;
  std::vector<std::uint64_t> same(static_cast<std::size_t>(pieces));
  const std::optional<Fault> fault = pool.RunEach(static_cast<std::size_t>(pieces), [&](std::size_t k) -> std::optional<Fault> {
    const std::uint64_t offset = k * piece;
    const std::uint64_t length = std::min(piece, n - offset);
    thread_local PageBuffer buffers[2];
    const unsigned char* bytes[2];
    for (int s = 0; s < 2; ++s) {
      const Outcome<const unsigned char*> read =
          ReadInto(buffers[s], *sources[s], at[s] + offset, at[s] + offset + length);
      if (!read.ok()) return read.fault();
      bytes[s] = read.value();
    }
    same[k] = FirstDifference(bytes[0], bytes[1], static_cast<std::size_t>(length));
    return std::nullopt;
  });
  if (fault) return *fault;
  stretch.same = n;
  for (std::uint64_t k = 0; k < pieces; ++k) {
    const std::uint64_t length = std::min(piece, n - k * piece);
    if (same[k] < length) {
      stretch.same = k * piece + same[k];
      break;
    }
  }
  if (stretch.same < n) growth_ = 0;
  return stretch;
}

}  // namespace dumpdiff
