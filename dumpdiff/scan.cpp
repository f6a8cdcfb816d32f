#include "scan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "chunk_compare.h"

namespace dumpdiff {
namespace {

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// What a worker found in one chunk.
struct ChunkResult {
  bool ready = false;
  std::uint64_t offset = 0;
  std::size_t common = 0;  // bytes of the chunk that both sources have
  bool last = false;       // the common length ends in this chunk
  std::vector<Run> runs;
  std::vector<Row> rows;
  std::optional<Fault> fault;
};

// A stream hands out its bytes in order only. It is read for chunk k only
// once every chunk before k has been handed over without ending the scan,
// so that the chunks read it one after the other, and never ahead of need:
// a pipe or terminal that has nothing more to give would hold a read, and
// with it the end of a scan that no longer wants those bytes. Positional
// sources need none of this.
struct StreamState {
  bool ended = false;          // a read came back short: the stream is done
  std::uint64_t read_end = 0;  // offset just past the last byte read
};

// One thread's copies of a chunk of each source.
using ChunkBuffers = std::array<std::vector<unsigned char>, 2>;

class Scanner {
 public:
  Scanner(ByteSource& first, ByteSource& second, const ScanOptions& options, ScanSink& sink)
      : sources_{&first, &second}, options_(options), sink_(sink) {
    options_.chunk_size = std::max<std::size_t>(options_.chunk_size, 1);
    options_.threads = std::max(options_.threads, 1u);
    // Enough chunks in flight to keep every thread busy while the one in
    // front is handed over; no more, so that memory stays bounded.
    slots_.resize(options_.threads * 2 + 2);
    for (int s = 0; s < 2; ++s) {
      if (auto size = sources_[s]->known_size()) limit_ = std::min(limit_, *size);
    }
  }

  Outcome<ScanSummary> Run();

 private:
  void Work(ChunkBuffers& buffers);
  void CompareChunk(std::uint64_t index, ChunkBuffers& buffers,
                    ChunkResult& result);
  Outcome<std::size_t> ReadChunk(int source, std::uint64_t index, std::uint64_t offset,
                                 unsigned char* buffer, std::size_t want);
  bool HandOver(ChunkResult& result);  // false once the scan should stop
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

  // Shared with the workers, under mutex_.
  std::mutex mutex_;
  std::condition_variable work_changed_;    // workers wait for room or for the stop
  std::condition_variable result_changed_;  // Run waits for the chunk in front
  std::vector<ChunkResult> slots_;          // chunk k lives in slot k % size
  std::uint64_t next_claim_ = 0;
  std::uint64_t next_hand_over_ = 0;
  std::uint64_t end_chunk_ = kNoLimit;  // no chunk at or past this is needed
  bool stop_ = false;

  StreamState streams_[2];  // under mutex_; the chunk in front reads unlocked

  // Hand-over state, on the calling thread only.
  ScanSummary summary_;
  std::optional<dumpdiff::Run> pending_;
  std::optional<Row> held_row_;
  std::uint64_t stop_offset_ = kNoLimit;  // runs from here on are past max_runs
  bool limit_reached_ = false;
};

Outcome<std::size_t> Scanner::ReadChunk(int source, std::uint64_t index, std::uint64_t offset,
                                        unsigned char* buffer, std::size_t want) {
  ByteSource& from = *sources_[source];
  if (from.positional()) return from.read_at(offset, buffer, want);

  StreamState& stream = streams_[source];
  std::unique_lock<std::mutex> lock(mutex_);
  work_changed_.wait(lock, [&] { return stop_ || index <= next_hand_over_; });
  // Past the stream's end nothing is read: the bytes are not there, and a
  // terminal would wait for more.
  if (stop_ || stream.ended) return std::size_t{0};
  lock.unlock();
  Outcome<std::size_t> got = from.read_at(offset, buffer, want);
  lock.lock();
  if (got.ok()) {
    stream.read_end = offset + got.value();
    if (got.value() < want) stream.ended = true;
  }
  return got;
}

void Scanner::CompareChunk(std::uint64_t index, ChunkBuffers& buffers,
                           ChunkResult& result) {
  const std::uint64_t offset = index * options_.chunk_size;
  result.offset = offset;
  result.common = 0;
  result.last = false;
  result.fault.reset();
  std::size_t got[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    std::size_t want = options_.chunk_size;
    if (auto size = sources_[s]->known_size()) {
      want = *size > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(want, *size - offset))
                            : 0;
    }
    Outcome<std::size_t> read = ReadChunk(s, index, offset, buffers[s].data(), want);
    if (!read.ok()) {
      result.fault = read.fault();
      return;
    }
    if (read.value() < want && sources_[s]->known_size()) {
      result.fault = Fault{FaultKind::changed_length, sources_[s]->name(), ""};
      return;
    }
    got[s] = read.value();
  }
  result.common = std::min(got[0], got[1]);
  result.last = result.common < options_.chunk_size || offset + result.common >= limit_;
  FindRuns(buffers[0].data(), buffers[1].data(), result.common, offset, result.runs);
  if (options_.want_rows) {
    MakeRows(buffers[0].data(), buffers[1].data(), result.common, offset, result.runs, result.rows);
  }
}

void Scanner::Work(ChunkBuffers& buffers) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_changed_.wait(lock, [&] {
      return stop_ || next_claim_ >= end_chunk_ || next_claim_ < next_hand_over_ + slots_.size();
    });
    if (stop_ || next_claim_ >= end_chunk_) return;
    const std::uint64_t index = next_claim_++;
    ChunkResult& result = slots_[index % slots_.size()];
    lock.unlock();
    CompareChunk(index, buffers, result);
    lock.lock();
    if (result.last || result.fault) end_chunk_ = std::min(end_chunk_, index + 1);
    result.ready = true;
    result_changed_.notify_all();
    if (next_claim_ >= end_chunk_) work_changed_.notify_all();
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

bool Scanner::HandOver(ChunkResult& result) {
  if (limit_reached_) {
    // Only the rest of the line that the last chunk cut is wanted here.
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
    // A line that this chunk's end cuts is finished from the next chunk.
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
      Outcome<std::optional<std::uint64_t>> now = from.current_size();
      if (!now.ok()) return now.fault();
      if (now.value() != size) return Fault{FaultKind::changed_length, from.name(), ""};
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
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  work_changed_.notify_all();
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

  if (limit_ != kNoLimit) {
    // Known lengths tell how many chunks there are; at least one, so that
    // an empty common part still reads a stream to its end.
    end_chunk_ = std::max<std::uint64_t>(1, (limit_ + options_.chunk_size - 1) / options_.chunk_size);
  }
  // Every thread's buffers are made, and filled, before any thread starts:
  // the memory a scan takes is the same whether it lasts one chunk per
  // thread or a million.
  const std::uint64_t thread_count = std::min<std::uint64_t>(options_.threads, end_chunk_);
  std::vector<ChunkBuffers> buffers(thread_count);
  for (ChunkBuffers& pair : buffers) {
    for (std::vector<unsigned char>& buffer : pair) buffer.assign(options_.chunk_size, 0);
  }
  std::vector<std::thread> workers;
  for (std::uint64_t t = 0; t < thread_count; ++t) {
    workers.emplace_back([this, &pair = buffers[t]] { Work(pair); });
  }

  std::optional<Fault> fault;
  bool more = true;
  while (more) {
    ChunkResult* result;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      result = &slots_[next_hand_over_ % slots_.size()];
      while (!result->ready) {
        if (result_changed_.wait_for(lock, std::chrono::milliseconds(250)) ==
            std::cv_status::timeout) {
          lock.unlock();
          sink_.OnProgress(summary_.compared_bytes);
          lock.lock();
        }
      }
    }
    if (result->fault) {
      fault = result->fault;
      break;
    }
    more = HandOver(*result) && !result->last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result->ready = false;
      result->runs.clear();
      result->rows.clear();
      ++next_hand_over_;
      // Stopped in the same breath, so that no stream read starts for a
      // chunk past the end.
      if (!more) stop_ = true;
      work_changed_.notify_all();
    }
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

Outcome<ScanSummary> Scan(ByteSource& first, ByteSource& second, const ScanOptions& options,
                          ScanSink& sink) {
  Scanner scanner(first, second, options, sink);
  return scanner.Run();
}

}  // namespace dumpdiff
