#include "shifts/parallel_agree.h"

#include <algorithm>
#include <atomic>

#include "compare/first_difference.h"
#include "shifts/speed.h"
#include "source/page_buffer.h"

namespace dumpdiff {

void ParallelAgreement::Cut(std::uint64_t n, std::uint64_t threads, std::uint64_t largest) {
  starts_.clear();
  std::uint64_t piece = std::min(largest, kFirstParallelPiece << growth_);
  std::uint64_t in_round = 0;
  for (std::uint64_t at = 0; at < n; at += piece) {
    starts_.push_back(at);
    if (++in_round == threads) {
      in_round = 0;
      piece = std::min(largest, 2 * piece);
    }
  }
  starts_.push_back(n);
}

Outcome<ParallelAgreement::ReadAgreement> ParallelAgreement::Next(FilePair& files, const std::uint64_t at[2]) {
  WorkerPool& pool = *files.pool();
  const std::uint64_t read_size = files.options().read_size;
  const std::uint64_t threads = pool.threads();
  const std::uint64_t most = read_size * kMostParallelReads * threads;
  // (Both files' lengths are known: the threads read only files.)
  ByteSource* const sources[2] = {&files.window(0).source(), &files.window(1).source()};
  const std::uint64_t sizes[2] = {*sources[0]->known_size(), *sources[1]->known_size()};
  ReadAgreement stretch;
  stretch.span = std::min({most, sizes[0] - std::min(at[0], sizes[0]), sizes[1] - std::min(at[1], sizes[1])});
  const std::uint64_t n = stretch.span;
  if (n == 0) return stretch;
  const std::uint64_t largest = std::max<std::uint64_t>(read_size, kFirstParallelPiece);
  Cut(n, threads, largest);
  const std::size_t pieces = starts_.size() - 1;
  same_.assign(pieces, 0);
  faults_.assign(pieces, std::nullopt);
  // The first piece known to differ (or to fail): the pieces after it are
  // not needed, and are skipped unless a thread has taken them already.
  // Every piece before the first that differs is read whatever the threads
  // do, so the stretch is the same for every thread count.
  std::atomic<std::size_t> stop{pieces};
  pool.Run(
      pieces,
      [&](std::size_t k) {
        const std::uint64_t length = starts_[k + 1] - starts_[k];
        // In blocks that double from kParallelBlock (or a quarter of the
        // piece), so that a piece past one that differs stops soon, and a
        // long piece is read in a few long reads.
        std::uint64_t block = std::max(kParallelBlock, length / 4);
        for (std::uint64_t done = 0; done < length && k <= stop.load(std::memory_order_relaxed); block *= 2) {
          const std::uint64_t offset = starts_[k] + done;
          block = std::min(block, length - done);
          thread_local PageBuffer buffers[2];
          const unsigned char* bytes[2] = {nullptr, nullptr};
          for (int s = 0; s < 2 && !faults_[k]; ++s) {
            const Outcome<const unsigned char*> read =
                ReadInto(buffers[s], *sources[s], at[s] + offset, at[s] + offset + block);
            if (read.ok()) {
              bytes[s] = read.value();
            } else {
              faults_[k] = read.fault();
            }
          }
          if (faults_[k]) break;
          const std::size_t same = FirstDifference(bytes[0], bytes[1], static_cast<std::size_t>(block));
          done += same;
          same_[k] = done;
          if (same < block) break;
        }
        if (faults_[k] || same_[k] < length) {
          std::size_t known = stop.load(std::memory_order_relaxed);
          while (k < known && !stop.compare_exchange_weak(known, k, std::memory_order_relaxed)) {
          }
        }
      },
      pool.HelpersFor(2 * n));
  stretch.same = n;
  for (std::size_t k = 0; k < pieces; ++k) {
    if (faults_[k]) return *faults_[k];
    const std::uint64_t length = starts_[k + 1] - starts_[k];
    if (same_[k] < length) {
      stretch.same = starts_[k] + same_[k];
      break;
    }
  }
  if (stretch.same < n) {
    growth_ = 0;
  } else {
    // The next stretch goes on in pieces as large as this one's last.
    while ((kFirstParallelPiece << growth_) < largest) ++growth_;
  }
  return stretch;
}

}  // namespace dumpdiff
