#include "scan/scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compare/first_difference.h"
#include "scan/chunk_rows.h"
#include "source/page_buffer.h"

namespace dumpdiff {
namespace {

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// A worker claims a unit of consecutive chunks at a time, reads and
// compares them one chunk after the other through its own two buffers, and
// hands the unit's result over in one piece: the claim, the result's slot
// and the wake-up of the hand-over are paid once for this many bytes, while
// the buffers stay one chunk each, small enough for the processor's cache.
constexpr std::uint64_t kUnitBytes = 1024 * 1024;
// Units are made smaller on short sources, so that every thread has a few.
constexpr std::uint64_t kUnitsPerThread = 4;

// What a worker found in one unit.
struct UnitResult {
  std::uint64_t offset = 0;
  std::uint64_t common = 0;  // bytes of the unit that both sources have
  bool last = false;         // the common length ends in this unit
  bool settles = false;      // only whether the sources differ was asked, and they do
  std::vector<Run> runs;
  std::vector<Row> rows;     // a line cut by a chunk edge comes in two parts
  std::optional<Fault> fault;
};

// The place of one unit in flight: unit u lives in slot u % count. A slot
// has its own lock and its own two conditions, so that a finished unit
// wakes only the hand-over, and a handed-over unit only the worker that
// waits for its slot (or for its turn at a stream). Nobody sleeps while the
// work keeps up, and then no call reaches the system.
struct alignas(64) Slot {
  std::mutex mutex;
  std::condition_variable filled;  // the hand-over waits for the result
  std::condition_variable freed;   // a worker waits for the slot, or for its turn
  std::uint64_t unit = 0;          // the unit that holds the slot or is next to
  bool ready = false;              // the result of `unit` is there
  UnitResult result;
};

// A stream hands out its bytes in order only. It is read for unit k only
// once every unit before k has been handed over without ending the scan, so
// that the units read it one after the other, and never ahead of need: a
// pipe or terminal that has nothing more to give would hold a read, and
// with it the end of a scan that no longer wants those bytes. The turn
// orders these reads, so the state needs no lock of its own.
struct StreamState {
  bool ended = false;          // a read came back short: the stream is done
  std::uint64_t read_end = 0;  // offset just past the last byte read
};

// A chunk's buffer, made and written at once, so that its pages are there
// before the scan.
class ChunkBuffer {
 public:
  void Make(std::size_t size) {
    buffer_.Make(size);
    std::memset(buffer_.data(), 0, size);
  }
  unsigned char* data() { return buffer_.data(); }

 private:
  PageBuffer buffer_;
};

// One thread's copies of a chunk of each source, and the runs and rows of
// the chunk in hand before they join the unit's.
struct WorkerSpace {
  ChunkBuffer buffers[2];
  std::vector<Run> runs;
  std::vector<Row> rows;
};

class Scanner {
 public:
  Scanner(ByteSource& first, ByteSource& second, const ScanOptions& options, ScanSink& sink)
      : sources_{&first, &second}, options_(options), sink_(sink) {
    options_.chunk_size = std::max<std::size_t>(options_.chunk_size, 1);
    options_.threads = std::max(options_.threads, 1u);
    for (int s = 0; s < 2; ++s) {
      if (auto size = sources_[s]->known_size()) limit_ = std::min(limit_, *size);
    }
    // Enough units in flight to keep every thread busy while the one in
    // front is handed over, and at least 16 whatever the thread count, so
    // that a worker the system puts aside for a few milliseconds does not
    // hold the others at once; a slot holds only a unit's runs and rows,
    // so memory stays bounded.
    slot_count_ = std::uint64_t{options_.threads} * 2 + 14;
    slots_ = std::make_unique<Slot[]>(slot_count_);
    for (std::uint64_t s = 0; s < slot_count_; ++s) slots_[s].unit = s;
  }

  Outcome<ScanSummary> Run();

 private:
  std::uint64_t ChunksPerUnit() const;
  void Work(WorkerSpace& space);
  void CompareUnit(std::uint64_t unit, WorkerSpace& space, UnitResult& result);
  // The chunk at `offset` of one source, read for `unit`: how many bytes
  // came, which is fewer than a chunk only at the source's end.
  Outcome<std::size_t> ReadChunk(int source, std::uint64_t unit, std::uint64_t offset,
                                 unsigned char* buffer);
  bool WaitForStreamTurn(std::uint64_t unit);
  void EndBefore(std::uint64_t unit);
  bool HandOver(UnitResult& result);  // false once the scan should stop
  void TakeRun(const dumpdiff::Run& run);
  void EmitPending();
  void TakeRow(const Row& row);
  void EmitRow(const Row& row);
  std::optional<Fault> FinishLengths();
  void StopWorkers();

  ByteSource* sources_[2];
  ScanOptions options_;
  ScanSink& sink_;
  std::uint64_t limit_ = kNoLimit;  // the common length is at most this
  std::uint64_t chunks_per_unit_ = 1;

  // Shared with the workers.
  std::uint64_t slot_count_ = 0;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<std::uint64_t> next_claim_{0};        // the next unit to claim
  std::atomic<std::uint64_t> end_unit_{kNoLimit};   // no unit at or past this is needed
  std::atomic<bool> stop_{false};

  StreamState streams_[2];  // read by the unit whose turn it is

  // Hand-over state, on the calling thread only.
  ScanSummary summary_;
  std::optional<dumpdiff::Run> pending_;
  std::optional<Row> held_row_;
  std::uint64_t stop_offset_ = kNoLimit;  // runs from here on are past max_runs
  bool limit_reached_ = false;
};

std::uint64_t Scanner::ChunksPerUnit() const {
  // A stream's reads wait for their turn one chunk at a time: a unit of
  // several chunks would read ahead of what the scan may still want.
  if (!sources_[0]->positional() || !sources_[1]->positional()) return 1;
  const std::uint64_t by_size = std::max<std::uint64_t>(1, kUnitBytes / options_.chunk_size);
  if (limit_ == kNoLimit) return by_size;
  const std::uint64_t chunks = limit_ / options_.chunk_size + 1;
  const std::uint64_t spread = chunks / (std::uint64_t{options_.threads} * kUnitsPerThread);
  return std::max<std::uint64_t>(1, std::min(by_size, spread));
}

bool Scanner::WaitForStreamTurn(std::uint64_t unit) {
  if (unit == 0) return !stop_.load();
  // Unit - 1 is handed over once its slot has moved on to a later unit.
  Slot& before = slots_[(unit - 1) % slot_count_];
  std::unique_lock<std::mutex> lock(before.mutex);
  before.freed.wait(lock, [&] { return stop_.load() || before.unit > unit - 1; });
  return !stop_.load();
}

Outcome<std::size_t> Scanner::ReadChunk(int source, std::uint64_t unit, std::uint64_t offset,
                                        unsigned char* buffer) {
  ByteSource& from = *sources_[source];
  const std::size_t want = options_.chunk_size;
  if (const std::optional<std::uint64_t> size = from.known_size()) {
    // A file: exactly the bytes it had there when it was opened.
    const std::size_t length =
        *size > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(want, *size - offset)) : 0;
    if (std::optional<Fault> fault = ReadExactly(from, offset, buffer, length)) return *fault;
    return length;
  }

  StreamState& stream = streams_[source];
  // Past the stream's end nothing is read: the bytes are not there, and a
  // terminal would wait for more.
  if (!WaitForStreamTurn(unit) || stream.ended) return std::size_t{0};
  Outcome<std::size_t> got = from.read_at(offset, buffer, want);
  if (got.ok()) {
    stream.read_end = offset + got.value();
    if (got.value() < want) stream.ended = true;
  }
  return got;
}

// Appends the runs of the chunk in hand, the first joining the unit's last
// one when it goes on from it.
void AppendRuns(const std::vector<dumpdiff::Run>& from, std::vector<dumpdiff::Run>& to) {
  auto next = from.begin();
  if (next != from.end() && !to.empty() && to.back().last + 1 == next->first) {
    to.back().last = next->last;
    to.back().count += next->count;
    ++next;
  }
  to.insert(to.end(), next, from.end());
}

void Scanner::CompareUnit(std::uint64_t unit, WorkerSpace& space, UnitResult& result) {
  const std::uint64_t chunk = options_.chunk_size;
  result.offset = unit * chunks_per_unit_ * chunk;
  result.common = 0;
  result.last = false;
  result.settles = false;
  result.runs.clear();
  result.rows.clear();
  result.fault.reset();
  for (std::uint64_t c = 0; c < chunks_per_unit_ && !result.last; ++c) {
    const std::uint64_t offset = result.offset + c * chunk;
    std::size_t got[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
      Outcome<std::size_t> read = ReadChunk(s, unit, offset, space.buffers[s].data());
      if (!read.ok()) {
        result.fault = read.fault();
        return;
      }
      got[s] = read.value();
    }
    const std::size_t common = std::min(got[0], got[1]);
    result.common += common;
    result.last = common < chunk || offset + common >= limit_;
    const unsigned char* a = space.buffers[0].data();
    const unsigned char* b = space.buffers[1].data();
    space.runs.clear();
    FindRuns(a, b, common, offset, space.runs);
    if (options_.want_rows) {
      space.rows.clear();
      MakeRows(a, b, common, offset, space.runs, space.rows);
      result.rows.insert(result.rows.end(), space.rows.begin(), space.rows.end());
    }
    AppendRuns(space.runs, result.runs);
    // The scan ends in this unit: the rest of it is not wanted.
    if (options_.stop_at_first_difference && !result.runs.empty()) {
      result.settles = true;
      return;
    }
  }
}

// No unit from `unit` on is needed: the common length, or the scan, ends
// before it.
void Scanner::EndBefore(std::uint64_t unit) {
  std::uint64_t end = end_unit_.load();
  while (unit < end && !end_unit_.compare_exchange_weak(end, unit)) {
  }
}

void Scanner::Work(WorkerSpace& space) {
  for (;;) {
    const std::uint64_t unit = next_claim_.fetch_add(1);
    if (stop_.load() || unit >= end_unit_.load()) return;
    Slot& slot = slots_[unit % slot_count_];
    {
      // Room: the unit that held this slot before has been handed over.
      std::unique_lock<std::mutex> lock(slot.mutex);
      slot.freed.wait(lock, [&] { return stop_.load() || slot.unit == unit; });
      if (stop_.load()) return;
    }
    CompareUnit(unit, space, slot.result);
    if (slot.result.last || slot.result.settles || slot.result.fault) EndBefore(unit + 1);
    {
      std::lock_guard<std::mutex> lock(slot.mutex);
      slot.ready = true;
    }
    slot.filled.notify_one();
  }
}

void Scanner::EmitRow(const Row& row) {
  if (row.differs == 0) return;
  const unsigned first_cell = static_cast<unsigned>(__builtin_ctz(row.differs));
  if (row.offset + first_cell < stop_offset_) sink_.OnRow(row);
}

// Joins the part of a line that one chunk holds with the part of the next.
void Scanner::TakeRow(const Row& row) {
  if (held_row_ && held_row_->offset == row.offset) {
    for (unsigned cell = 0; cell < 16; ++cell) {
      if (!(row.present & (1u << cell))) continue;
      held_row_->first[cell] = row.first[cell];
      held_row_->second[cell] = row.second[cell];
    }
    held_row_->present |= row.present;
    held_row_->differs |= row.differs;
    return;
  }
  if (held_row_) EmitRow(*held_row_);
  held_row_ = row;
}

void Scanner::EmitPending() {
  if (!pending_) return;
  sink_.OnRun(*pending_);
  ++summary_.runs;
  summary_.differing_bytes += pending_->count;
  pending_.reset();
  if (options_.max_runs != 0 && summary_.runs >= options_.max_runs) limit_reached_ = true;
}

void Scanner::TakeRun(const dumpdiff::Run& run) {
  if (limit_reached_) return;
  if (pending_ && run.first - pending_->last - 1 <= options_.merge_gap) {
    pending_->last = run.last;
    pending_->count += run.count;
    return;
  }
  // A run that would be one past the limit: the one before it is final,
  // and nothing from here on is handed over.
  if (pending_ && options_.max_runs != 0 && summary_.runs + 1 >= options_.max_runs) {
    EmitPending();
    stop_offset_ = run.first;
    return;
  }
  EmitPending();
  pending_ = run;
}

bool Scanner::HandOver(UnitResult& result) {
  if (limit_reached_) {
    // Only the rest of the line that the last unit cut is wanted here.
    for (const Row& row : result.rows) {
      if (held_row_ && row.offset == held_row_->offset) TakeRow(row);
    }
    return held_row_ && held_row_->offset + 16 > result.offset + result.common;
  }
  summary_.compared_bytes += result.common;
  if (!result.runs.empty()) summary_.differ = true;
  if (options_.stop_at_first_difference && summary_.differ) {
    summary_.stopped = true;
    return false;
  }
  for (const dumpdiff::Run& run : result.runs) {
    TakeRun(run);
    if (limit_reached_) break;
  }
  for (const Row& row : result.rows) {
    if (row.offset >= stop_offset_) break;
    TakeRow(row);
  }
  sink_.OnProgress(summary_.compared_bytes);
  if (limit_reached_) {
    summary_.stopped = true;
    // A line that this unit's end cuts is finished from the next unit.
    return held_row_ && held_row_->offset + 16 > result.offset + result.common;
  }
  return true;
}

// The sources' lengths once the common part is done: each file must still be
// as long as it was, and the rest of a longer stream is counted.
std::optional<Fault> Scanner::FinishLengths() {
  std::optional<std::uint64_t>* sizes[2] = {&summary_.first_size, &summary_.second_size};
  std::vector<unsigned char> drain;
  for (int s = 0; s < 2; ++s) {
    ByteSource& from = *sources_[s];
    if (auto size = from.known_size()) {
      if (std::optional<Fault> fault = CheckLengthKept(from)) return fault;
      *sizes[s] = *size;
      continue;
    }
    const StreamState& stream = streams_[s];
    std::uint64_t end = stream.read_end;
    if (!stream.ended) {
      drain.resize(std::max<std::size_t>(options_.chunk_size, 64 * 1024));
      for (;;) {
        Outcome<std::size_t> got = from.read_at(end, drain.data(), drain.size());
        if (!got.ok()) return got.fault();
        end += got.value();
        if (got.value() < drain.size()) break;
      }
    }
    *sizes[s] = end;
  }
  return std::nullopt;
}

void Scanner::StopWorkers() {
  stop_.store(true);
  for (std::uint64_t s = 0; s < slot_count_; ++s) {
    Slot& slot = slots_[s];
    // Taken and let go, so that a worker that found no stop under the lock
    // is already waiting when the notice comes.
    { std::lock_guard<std::mutex> lock(slot.mutex); }
    slot.freed.notify_all();
  }
}

Outcome<ScanSummary> Scanner::Run() {
  const auto a_size = sources_[0]->known_size();
  const auto b_size = sources_[1]->known_size();
  // Files of different lengths differ: nothing needs to be read to say so.
  if (options_.stop_at_first_difference && a_size && b_size && *a_size != *b_size) {
    summary_.differ = true;
    summary_.stopped = true;
    return summary_;
  }

  chunks_per_unit_ = ChunksPerUnit();
  if (limit_ != kNoLimit) {
    // Known lengths tell how many units there are; at least one, so that
    // an empty common part still reads a stream to its end.
    const std::uint64_t unit_bytes = chunks_per_unit_ * options_.chunk_size;
    end_unit_ = std::max<std::uint64_t>(1, limit_ / unit_bytes + (limit_ % unit_bytes != 0));
  }
  // Every thread's buffers are made, and filled, before any thread starts,
  // for as many threads as asked even when fewer have units to take: the
  // memory a scan takes is the same whether it lasts a few units or a
  // million.
  const std::uint64_t thread_count = std::min<std::uint64_t>(options_.threads, end_unit_.load());
  std::vector<WorkerSpace> spaces(options_.threads);
  for (WorkerSpace& space : spaces) {
    for (ChunkBuffer& buffer : space.buffers) buffer.Make(options_.chunk_size);
  }
  std::vector<std::thread> workers;
  for (std::uint64_t t = 0; t < thread_count; ++t) {
    workers.emplace_back([this, &space = spaces[t]] { Work(space); });
  }

  std::optional<Fault> fault;
  bool more = true;
  for (std::uint64_t unit = 0; more; ++unit) {
    Slot& slot = slots_[unit % slot_count_];
    {
      std::unique_lock<std::mutex> lock(slot.mutex);
      while (!slot.ready) {
        if (slot.filled.wait_for(lock, std::chrono::milliseconds(250)) == std::cv_status::timeout) {
          lock.unlock();
          sink_.OnProgress(summary_.compared_bytes);
          lock.lock();
        }
      }
    }
    UnitResult& result = slot.result;
    if (result.fault) {
      fault = result.fault;
      break;
    }
    more = HandOver(result) && !result.last;
    // Stopped before the slot moves on, so that the stream read of the next
    // unit, which waits for exactly that, finds the stop.
    if (!more) stop_.store(true);
    {
      std::lock_guard<std::mutex> lock(slot.mutex);
      slot.ready = false;
      slot.unit = unit + slot_count_;
    }
    slot.freed.notify_all();
  }
  StopWorkers();
  for (std::thread& worker : workers) worker.join();
  if (fault) return *fault;
  if (summary_.stopped) {
    if (held_row_) EmitRow(*held_row_);
    return summary_;
  }

  if (auto length_fault = FinishLengths()) return *length_fault;
  EmitPending();
  if (held_row_) EmitRow(*held_row_);
  const std::uint64_t first_size = *summary_.first_size;
  const std::uint64_t second_size = *summary_.second_size;
  if (first_size != second_size) {
    summary_.differ = true;
    if (limit_reached_) {
      summary_.stopped = true;
    } else {
      dumpdiff::Run tail;
      tail.first = std::min(first_size, second_size);
      tail.last = std::max(first_size, second_size) - 1;
      tail.count = tail.last - tail.first + 1;
      tail.only_in = first_size > second_size ? 1 : 2;
      sink_.OnRun(tail);
      ++summary_.runs;
    }
  }
  return summary_;
}

}  // namespace

std::size_t DefaultChunkSize(unsigned threads) {
#ifdef _WIN32
  (void)threads;
  return kDefaultChunkSize;
#else
  constexpr std::size_t kAllBuffers = 4 << 20;
  constexpr std::size_t kSmallest = 64 << 10;
  constexpr std::size_t kLargest = 1 << 20;
  const std::size_t each = kAllBuffers / (2 * std::size_t{std::max(threads, 1u)});
  std::size_t chunk = kSmallest;
  while (chunk * 2 <= each && chunk < kLargest) chunk *= 2;
  return chunk;
#endif
}

Outcome<ScanSummary> Scan(ByteSource& first, ByteSource& second, const ScanOptions& options,
                          ScanSink& sink) {
  Scanner scanner(first, second, options, sink);
  return scanner.Run();
}

}  // namespace dumpdiff
