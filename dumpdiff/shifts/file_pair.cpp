#include "shifts/file_pair.h"

#include <algorithm>
#include <vector>

#include "compare/first_difference.h"
#include "shifts/shape.h"
#include "shifts/speed.h"

namespace dumpdiff {
namespace {

// What a window holds at most: the look-ahead, a batch of the search and the
// agreement measured past it; never more than the file when its length is
// known, so that small files take little memory. A quarter of the window
// more, so that the window moves only once in that many bytes.
std::size_t Capacity(ByteSource& source, const AlignOptions& options) {
  std::uint64_t capacity = options.window + options.window / kWindowSlackShare + kFarPiece * kFarPieces +
                           kSolidAgreement + 2 * kKeepBehind;
  if (const std::optional<std::uint64_t> size = source.known_size()) {
    capacity = std::min<std::uint64_t>(capacity, *size + 1);
  }
  return static_cast<std::size_t>(capacity);
}

}  // namespace

FilePair::FilePair(ByteSource& first, ByteSource& second, const AlignOptions& options) : options_(options) {
  if (options_.threads > 1 && first.positional() && second.positional() && first.known_size() &&
      second.known_size()) {
    pool_ = std::make_unique<WorkerPool>(options_.threads);
  }
  const std::size_t resident = options_.lean ? kLeanResident : kResident;
  windows_[0] = std::make_unique<ByteWindow>(first, Capacity(first, options_), resident, options_.read_size);
  windows_[1] = std::make_unique<ByteWindow>(second, Capacity(second, options_), resident, options_.read_size);
  windows_[0]->set_pool(pool_.get());
  windows_[1]->set_pool(pool_.get());
}

std::optional<Fault> FilePair::Fill(const std::uint64_t keep[2], const std::uint64_t want[2],
                                    const std::uint64_t resident_from[2]) {
  for (int s = 0; s < 2; ++s) {
    if (std::optional<Fault> fault = window(s).Fill(keep[s], want[s], resident_from[s])) return fault;
  }
  return std::nullopt;
}

std::optional<Fault> FilePair::FillInPieces(const std::uint64_t keep[2], const std::uint64_t want[2],
                                            const std::uint64_t resident_from[2]) {
  if (!pool_) return Fill(keep, want, resident_from);
  struct Piece {
    int side;
    std::uint64_t from, to;
  };
  std::vector<Piece> pieces;
  std::uint64_t room[2];
  for (int s = 0; s < 2; ++s) {
    ByteWindow& w = window(s);
    // A read at least a read's size long: where differences lie close
    // together, the next few are read with this one.
    const std::uint64_t ahead = w.end() < want[s] ? std::max(want[s], w.end() + options_.read_size) : want[s];
    room[s] = w.Prepare(keep[s], ahead, resident_from[s]);
    // In pieces of at most kFarPiece, so that a read of a MiB or two of each
    // file is shared by the threads rather than made by two of them.
    const std::uint64_t piece = std::min<std::uint64_t>(options_.read_size, kFarPiece);
    for (std::uint64_t at = w.end(); at < room[s]; at += piece) {
      pieces.push_back(Piece{s, at, std::min<std::uint64_t>(at + piece, room[s])});
    }
  }
  const WorkerPool::FallibleWork read = [&](std::size_t k) {
    const Piece& piece = pieces[k];
    ByteWindow& w = window(piece.side);
    return ReadExactly(w.source(), piece.from, w.slot(piece.from), static_cast<std::size_t>(piece.to - piece.from));
  };
  // A few KiB (where differences lie close together) are read at once
  // here, without waking the threads; more, with as many threads as they
  // are worth.
  std::uint64_t total = 0;
  for (const Piece& piece : pieces) total += piece.to - piece.from;
  WorkerPool* const threads = total <= kSmallFill ? nullptr : pool_.get();
  if (std::optional<Fault> fault = RunEach(threads, pieces.size(), read, pool_->HelpersFor(total))) {
    return fault;
  }
  for (int s = 0; s < 2; ++s) window(s).Commit(std::max(window(s).end(), room[s]));
  return std::nullopt;
}

// Measured in pieces that grow from kFirstMeasure: bytes out of memory are
// read again, and most chance agreements are short. Backwards, each piece
// ends where the last one began and is compared from its end.
Outcome<std::uint64_t> FilePair::Agree(Direction direction, std::uint64_t i, std::uint64_t j, std::uint64_t most) {
  const bool back = direction == Direction::back;
  std::uint64_t done = 0;
  for (std::uint64_t piece = kFirstMeasure; done < most; piece = std::min<std::uint64_t>(4 * piece, kSolidAgreement)) {
    const std::uint64_t n = std::min(piece, most - done);
    const Outcome<const unsigned char*> first = Bytes(0, back ? i - done - n : i + done, n);
    if (!first.ok()) return first.fault();
    const Outcome<const unsigned char*> second = Bytes(1, back ? j - done - n : j + done, n);
    if (!second.ok()) return second.fault();
    const std::size_t same =
        back ? CommonBefore(first.value() + n, second.value() + n, static_cast<std::size_t>(n))
             : FirstDifference(first.value(), second.value(), static_cast<std::size_t>(n));
    done += same;
    if (same < n) break;
  }
  return done;
}

Outcome<std::uint64_t> FilePair::AgreeFar(std::uint64_t i, std::uint64_t j, std::uint64_t most) {
  // Of a file: read into a buffer of this thread's; of a stream: into its
  // window, whose bytes all stay in memory.
  thread_local PageBuffer buffers[2];
  const auto bytes = [&](int s, std::uint64_t offset, std::uint64_t length) -> Outcome<const unsigned char*> {
    ByteWindow& w = window(s);
    if (w.rereadable()) return ReadInto(buffers[s], w.source(), offset, offset + length);
    if (std::optional<Fault> fault = w.Fill(w.begin(), offset + length, w.resident_begin())) return *fault;
    return w.Bytes(offset, static_cast<std::size_t>(std::min(length, w.end() - std::min(w.end(), offset))));
  };
  std::uint64_t done = 0;
  while (done < most) {
    std::uint64_t n = std::min<std::uint64_t>(kSolidAgreement, most - done);
    const std::uint64_t at[2] = {i + done, j + done};
    for (int s = 0; s < 2; ++s) {
      ByteWindow& w = window(s);
      // As far as each file reaches: its length, or what a stream has.
      const std::optional<std::uint64_t> size = w.source().known_size();
      if (size) n = std::min(n, *size - std::min(*size, at[s]));
    }
    if (n == 0) break;
    const Outcome<const unsigned char*> first = bytes(0, at[0], n);
    if (!first.ok()) return first.fault();
    const Outcome<const unsigned char*> second = bytes(1, at[1], n);
    if (!second.ok()) return second.fault();
    for (int s = 0; s < 2; ++s) {
      if (!window(s).rereadable()) n = std::min(n, window(s).end() - std::min(window(s).end(), at[s]));
    }
    if (n == 0) break;
    const std::size_t same = FirstDifference(first.value(), second.value(), static_cast<std::size_t>(n));
    done += same;
    if (same < n) break;
  }
  return done;
}

Outcome<const unsigned char*> ReadInto(PageBuffer& buffer, ByteSource& source, std::uint64_t from,
                                       std::uint64_t to) {
  const std::uint64_t read_from = from & ~std::uint64_t{PageBuffer::kPage - 1};
  const std::size_t want = static_cast<std::size_t>(to - read_from);
  // Grown by doubling: a buffer made anew is pages the system must give.
  if (buffer.size() < want) buffer.Make(std::max(want, 2 * buffer.size()));
  if (std::optional<Fault> fault = ReadExactly(source, read_from, buffer.data(), want)) return *fault;
  return static_cast<const unsigned char*>(buffer.data() + (from - read_from));
}

}  // namespace dumpdiff
