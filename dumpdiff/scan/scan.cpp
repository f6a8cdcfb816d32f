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

// The results in flight are bounded in bytes, whatever the output: a unit
// of dense differences finds up to 16 bytes of runs for each byte compared,
// and 3 bytes of rows. A chunk is compared a slice at a time (at file
// offsets that are multiples of kSliceBytes), and the runs and rows of
// whole slices go to the hand-over in pieces of a fixed room, taken from
// a pool that holds about kResultBudget bytes. The unit being handed over
// has kFrontPieces of them to itself, so that it can always go on: a few
// milliseconds of printing for the hand-over, while its worker refills the
// pieces that come back. The units behind it share the rest, so that the
// next one is well ahead when its turn comes.
constexpr std::size_t kSliceBytes = 8192;
constexpr std::size_t kSliceRuns = kSliceBytes / 2;       // every other byte differing
constexpr std::size_t kSliceRows = kSliceBytes / 16 + 2;  // and a line cut at either end
constexpr std::size_t kPieceRuns = kSliceRuns;
constexpr std::size_t kPieceRows = 2 * kSliceRows;
constexpr std::size_t kResultBudget = 16 * 1024 * 1024;
constexpr std::size_t kFrontPieces = 32;
// The worker in front, once it waits for pieces, is woken when this many
// of its own are back, not for each one: it then fills them in one go.
constexpr std::size_t kWakePieces = 16;

// Runs and rows of consecutive slices of one unit, in file order, in a room
// made once.
struct ResultPiece {
  std::vector<Run> runs;
  std::vector<Row> rows;  // a line cut by a chunk edge comes in two parts

  bool Fits(const std::vector<Run>& more_runs, const std::vector<Row>& more_rows) const {
    return runs.size() + more_runs.size() <= kPieceRuns && rows.size() + more_rows.size() <= kPieceRows;
  }
};

// What a worker found in one unit, beside its pieces.
struct UnitResult {
  std::uint64_t offset = 0;
  std::uint64_t common = 0;  // bytes of the unit that both sources have
  bool last = false;         // the common length ends in this unit
  bool settles = false;      // only whether the sources differ was asked, and they do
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
  bool ready = false;              // the result of `unit` is there, all its pieces queued
  std::vector<ResultPiece> pieces;  // queued for the hand-over, in file order
  std::size_t pieces_held = 0;      // taken for `unit` and not yet back; under the pool's lock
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

// One thread's copies of a chunk of each source, the runs and rows of the
// slice in hand, and the piece that they join.
struct WorkerSpace {
  ChunkBuffer buffers[2];
  std::vector<Run> runs;
  std::vector<Row> rows;
  std::optional<ResultPiece> piece;  // never empty while it is there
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
    // hold the others at once. What the slots hold of the results comes
    // from the pool of pieces, whose size is what bounds memory.
    slot_count_ = std::uint64_t{options_.threads} * 2 + 14;
    slots_ = std::make_unique<Slot[]>(slot_count_);
    for (std::uint64_t s = 0; s < slot_count_; ++s) slots_[s].unit = s;
    // The pool: kResultBudget in pieces, and always more than the front's
    // share.
    const std::size_t piece_bytes =
        kPieceRuns * sizeof(dumpdiff::Run) + (options_.want_rows ? kPieceRows * sizeof(Row) : 0);
    unmade_pieces_ = std::max(kResultBudget / piece_bytes, kFrontPieces + 1);
  }

  Outcome<ScanSummary> Run();

 private:
  std::uint64_t ChunksPerUnit() const;
  void Work(WorkerSpace& space);
  void CompareUnit(std::uint64_t unit, WorkerSpace& space, Slot& slot);
  bool KeepSlice(std::uint64_t unit, WorkerSpace& space, Slot& slot);  // false once stopped
  std::optional<ResultPiece> TakePiece(std::uint64_t unit);             // none once stopped
  std::size_t Available() const { return spare_pieces_.size() + unmade_pieces_; }
  // What the front has left of its share, beside what it holds; under the
  // pool's lock.
  std::size_t FrontHeld() const { return slots_[front_unit_ % slot_count_].pieces_held; }
  bool FrontMayTake() const { return Available() > 0 && FrontHeld() < kFrontPieces; }
  bool BehindMayTake() const {
    return Available() > kFrontPieces - std::min(FrontHeld(), kFrontPieces);
  }
  void GiveBack(ResultPiece& piece);
  // The chunk at `offset` of one source, read for `unit`: how many bytes
  // came, which is fewer than a chunk only at the source's end.
  Outcome<std::size_t> ReadChunk(int source, std::uint64_t unit, std::uint64_t offset,
                                 unsigned char* buffer);
  bool WaitForStreamTurn(std::uint64_t unit);
  void EndBefore(std::uint64_t unit);
  void HandOverPiece(const ResultPiece& piece);
  // After the unit's last piece: false once the scan should stop.
  bool FinishUnit(const UnitResult& result, bool limited_before);
  void MoveFront(std::uint64_t unit);
  void TakeRun(const dumpdiff::Run& run);
  void EmitPending();
  void TakeRow(const Row& row);
  void EmitRow(const Row& row);
  std::optional<Fault> FinishLengths();
  void StopWorkers();
  // Run()'s parts: how many units the files take, the units' results
  // handed over in order, and the longer file's tail.
  void PlanUnits();
  std::optional<Fault> HandOverUnits();
  void EmitTail();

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
  // The pool of pieces: those made and back from the hand-over, and how
  // many more may be made; and the unit that is being handed over.
  std::mutex pool_mutex_;
  std::condition_variable front_room_;  // the worker in front waits for a piece
  std::condition_variable later_room_;  // the workers behind it
  std::vector<ResultPiece> spare_pieces_;
  std::size_t unmade_pieces_ = 0;
  bool front_waiting_ = false;
  std::size_t later_waiting_ = 0;  // workers behind the front that wait for a piece
  std::uint64_t front_unit_ = 0;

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

std::optional<ResultPiece> Scanner::TakePiece(std::uint64_t unit) {
  std::unique_lock<std::mutex> lock(pool_mutex_);
  for (;;) {
    if (stop_.load()) return std::nullopt;
    if (front_unit_ == unit) {
      if (FrontMayTake()) break;
      front_waiting_ = true;
      front_room_.wait(lock, [&] {
        return stop_.load() || (Available() > 0 && FrontHeld() + kWakePieces <= kFrontPieces);
      });
      front_waiting_ = false;
    } else {
      if (BehindMayTake()) break;
      ++later_waiting_;
      later_room_.wait(lock, [&] { return stop_.load() || front_unit_ == unit || BehindMayTake(); });
      --later_waiting_;
    }
  }
  ++slots_[unit % slot_count_].pieces_held;
  if (!spare_pieces_.empty()) {
    ResultPiece piece = std::move(spare_pieces_.back());
    spare_pieces_.pop_back();
    return piece;
  }
  --unmade_pieces_;
  lock.unlock();
  ResultPiece piece;
  piece.runs.reserve(kPieceRuns);
  if (options_.want_rows) piece.rows.reserve(kPieceRows);
  return piece;
}

// Called by the hand-over for each piece of the front that it is done with.
void Scanner::GiveBack(ResultPiece& piece) {
  piece.runs.clear();
  piece.rows.clear();
  bool front = false, later = false;
  {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    spare_pieces_.push_back(std::move(piece));
    --slots_[front_unit_ % slot_count_].pieces_held;
    front = front_waiting_ && FrontHeld() + kWakePieces <= kFrontPieces;
    later = later_waiting_ > 0 && BehindMayTake();
  }
  if (front) front_room_.notify_one();
  if (later) later_room_.notify_one();
}

// Adds the slice in hand to the open piece, after queueing the piece when
// the slice does not fit.
bool Scanner::KeepSlice(std::uint64_t unit, WorkerSpace& space, Slot& slot) {
  std::optional<ResultPiece>& piece = space.piece;
  if (piece && !piece->Fits(space.runs, space.rows)) {
    {
      std::lock_guard<std::mutex> lock(slot.mutex);
      slot.pieces.push_back(std::move(*piece));
    }
    slot.filled.notify_one();
    piece.reset();
  }
  if (!piece) {
    piece = TakePiece(unit);
    if (!piece) return false;
  }
  AppendRuns(space.runs, piece->runs);
  piece->rows.insert(piece->rows.end(), space.rows.begin(), space.rows.end());
  return true;
}

void Scanner::CompareUnit(std::uint64_t unit, WorkerSpace& space, Slot& slot) {
  UnitResult& result = slot.result;
  const std::uint64_t chunk = options_.chunk_size;
  result.offset = unit * chunks_per_unit_ * chunk;
  result.common = 0;
  result.last = false;
  result.settles = false;
  result.fault.reset();
  bool differs = false;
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
    const std::uint64_t end = offset + common;
    for (std::uint64_t from = offset; from < end;) {
      const std::uint64_t to = std::min(end, (from / kSliceBytes + 1) * kSliceBytes);
      const unsigned char* a = space.buffers[0].data() + (from - offset);
      const unsigned char* b = space.buffers[1].data() + (from - offset);
      const std::size_t length = static_cast<std::size_t>(to - from);
      space.runs.clear();
      FindRuns(a, b, length, from, space.runs);
      space.rows.clear();
      if (options_.want_rows) MakeRows(a, b, length, from, space.runs, space.rows);
      if (!space.runs.empty()) differs = true;
      // Once the scan stops, nobody takes what the rest of the unit finds.
      if ((!space.runs.empty() || !space.rows.empty()) && !KeepSlice(unit, space, slot)) return;
      // The scan ends in this unit: the rest of it is not wanted.
      if (options_.stop_at_first_difference && differs) {
        result.settles = true;
        return;
      }
      from = to;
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
    CompareUnit(unit, space, slot);
    if (slot.result.last || slot.result.settles || slot.result.fault) EndBefore(unit + 1);
    {
      std::lock_guard<std::mutex> lock(slot.mutex);
      if (space.piece) slot.pieces.push_back(std::move(*space.piece));
      slot.ready = true;
    }
    space.piece.reset();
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

void Scanner::HandOverPiece(const ResultPiece& piece) {
  if (limit_reached_) {
    // Only the rest of the line that the last run's unit cut is wanted here.
    for (const Row& row : piece.rows) {
      if (held_row_ && row.offset == held_row_->offset) TakeRow(row);
    }
    return;
  }
  if (!piece.runs.empty()) summary_.differ = true;
  if (options_.stop_at_first_difference) return;
  for (const dumpdiff::Run& run : piece.runs) {
    TakeRun(run);
    if (limit_reached_) break;
  }
  for (const Row& row : piece.rows) {
    if (row.offset >= stop_offset_) break;
    TakeRow(row);
  }
}

bool Scanner::FinishUnit(const UnitResult& result, bool limited_before) {
  // A line that this unit's end cuts is finished from the next unit.
  const bool line_goes_on = held_row_ && held_row_->offset + 16 > result.offset + result.common;
  if (limited_before) return line_goes_on;
  summary_.compared_bytes += result.common;
  if (options_.stop_at_first_difference && summary_.differ) {
    summary_.stopped = true;
    return false;
  }
  sink_.OnProgress(summary_.compared_bytes);
  if (limit_reached_) {
    summary_.stopped = true;
    return line_goes_on;
  }
  return true;
}

void Scanner::MoveFront(std::uint64_t unit) {
  bool later = false;
  {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    front_unit_ = unit;
    later = later_waiting_ > 0;
  }
  // Its worker may wait among the others.
  if (later) later_room_.notify_all();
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
  { std::lock_guard<std::mutex> lock(pool_mutex_); }
  front_room_.notify_all();
  later_room_.notify_all();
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

  PlanUnits();
  // Every thread's buffers are made, and filled, before any thread starts,
  // for as many threads as asked even when fewer have units to take: the
  // memory a scan takes is the same whether it lasts a few units or a
  // million.
  const std::uint64_t thread_count = std::min<std::uint64_t>(options_.threads, end_unit_.load());
  std::vector<WorkerSpace> spaces(options_.threads);
  for (WorkerSpace& space : spaces) {
    for (ChunkBuffer& buffer : space.buffers) buffer.Make(options_.chunk_size);
    space.runs.reserve(kSliceRuns);
    if (options_.want_rows) space.rows.reserve(kSliceRows);
  }
  std::vector<std::thread> workers;
  for (std::uint64_t t = 0; t < thread_count; ++t) {
    workers.emplace_back([this, &space = spaces[t]] { Work(space); });
  }

  const std::optional<Fault> fault = HandOverUnits();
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
  EmitTail();
  return summary_;
}

void Scanner::PlanUnits() {
  chunks_per_unit_ = ChunksPerUnit();
  if (limit_ != kNoLimit) {
    // Known lengths tell how many units there are; at least one, so that
    // an empty common part still reads a stream to its end.
    const std::uint64_t unit_bytes = chunks_per_unit_ * options_.chunk_size;
    end_unit_ = std::max<std::uint64_t>(1, limit_ / unit_bytes + (limit_ % unit_bytes != 0));
  }
}

// Takes the units' results in file order as the threads finish them,
// handing each piece over as it comes, until the last unit, a stop or a
// fault (returned).
std::optional<Fault> Scanner::HandOverUnits() {
  std::optional<Fault> fault;
  bool more = true;
  std::vector<ResultPiece> taken;
  for (std::uint64_t unit = 0; more; ++unit) {
    Slot& slot = slots_[unit % slot_count_];
    MoveFront(unit);
    const bool limited_before = limit_reached_;
    for (bool done = false; !done;) {
      {
        std::unique_lock<std::mutex> lock(slot.mutex);
        while (!slot.ready && slot.pieces.empty()) {
          if (slot.filled.wait_for(lock, std::chrono::milliseconds(250)) == std::cv_status::timeout) {
            lock.unlock();
            sink_.OnProgress(summary_.compared_bytes);
            lock.lock();
          }
        }
        taken.swap(slot.pieces);
        done = slot.ready;
      }
      for (ResultPiece& piece : taken) {
        HandOverPiece(piece);
        GiveBack(piece);
      }
      taken.clear();
    }
    UnitResult& result = slot.result;
    if (result.fault) {
      fault = result.fault;
      break;
    }
    more = FinishUnit(result, limited_before) && !result.last;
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
  return fault;
}

// Of files of different lengths, the longer one's tail, once the runs of
// their common length are handed over.
void Scanner::EmitTail() {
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
}

}  // namespace

Outcome<ScanSummary> Scan(ByteSource& first, ByteSource& second, const ScanOptions& options,
                          ScanSink& sink) {
  Scanner scanner(first, second, options, sink);
  return scanner.Run();
}

}  // namespace dumpdiff
