#include "shifts/align_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shifts/aligner.h"
#include "shifts/speed.h"

namespace dumpdiff {
namespace {

constexpr std::size_t kNoJob = ~std::size_t{0};

// One comparison taken up ahead of the driver, on one of the runner's
// threads.
struct Job {
  std::uint64_t start[2] = {0, 0};
  // The search's budget it starts with: the driver's last, which where the
  // files agree for long is a window's worth and soon the same.
  std::uint64_t budget = 0;
  // The states it noted, in order; others look them up while it runs.
  std::mutex mutex;
  std::vector<AlignerState> states;
  std::atomic<bool> cancel{false};
  // Written by its thread before `done` is set (under the runner's lock).
  bool done = false;
  std::vector<Hunk> hunks;
  std::optional<Fault> fault;
  AlignSummary summary;
  bool ended = false;          // it went on to both ends
  std::size_t fell_in = kNoJob;  // the later comparison it fell in with
  AlignerState left_at;        // the state there, with this one's counts
  AlignerState taken_at;       // the same state, with the later one's counts
};

// Keeps a comparison's hunks (without lines: AlignsAhead() asks for none).
class KeptHunks final : public HunkSink {
 public:
  explicit KeptHunks(std::vector<Hunk>& hunks) : hunks_(hunks) {}
  void OnHunk(const Hunk& hunk, const HunkContext*, const HunkContext*) override { hunks_.push_back(hunk); }

 private:
  std::vector<Hunk>& hunks_;
};

class Runner {
 public:
  Runner(ByteSource& first, ByteSource& second, const AlignOptions& options, NeighbourJoiner& joiner);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  Outcome<AlignSummary> Run();
  AheadCounts counts() const {
    AheadCounts counts = counts_;
    counts.taken_up = jobs_begun() - 1;
    return counts;
  }

 private:
  class DriverWatch;
  class JobWatch;

  // The first comparison after `index` (0: the driver's own, from the
  // start) that noted `state`, within kAheadLook of it and begun at or
  // before the state; its index, and the state with its counts.
  bool FindAhead(std::size_t index, const AlignerState& state, std::size_t& found, AlignerState& taken);
  // The driver is at `state`: comparisons are taken up ahead where it
  // passes the bytes slowly.
  void DriverAt(const AlignerState& state);
  // Takes up comparisons ahead of `frontier_` while threads are free.
  // Under `mutex_`.
  void TakeUp();
  // The driver passed a comparison ahead without falling in with it, or
  // took the list from one: after kAheadMisses misses in a row, none is
  // taken up for a while, twice as long each time until one is used (where
  // the driver's budget is not one that work taken up ahead comes to).
  void Missed();
  void Used();
  void RunJob(std::size_t index);
  // A thread of the runner's: runs the comparisons queued, one at a time
  // (so that each thread's memory is one comparison's).
  void Serve();
  Job& job(std::size_t index) { return *jobs_[index]; }
  std::size_t jobs_begun() const { return begun_.load(std::memory_order_acquire); }

  ByteSource& first_;
  ByteSource& second_;
  const AlignOptions options_;  // the driver's
  AlignOptions job_options_;    // one thread each
  NeighbourJoiner& joiner_;
  const std::uint64_t sizes_[2];
  const unsigned most_running_;

  // Slot k holds comparison k (from 1: 0 is the driver's place); a slot is
  // filled before begun_ counts it, and never changes after.
  std::vector<std::unique_ptr<Job>> jobs_;
  std::atomic<std::size_t> begun_{1};

  std::mutex mutex_;  // the fields below, and Job::done
  std::condition_variable ended_;
  std::condition_variable queued_;
  std::vector<std::size_t> queue_;  // comparisons taken up, not begun
  std::vector<std::thread> threads_;
  bool closing_ = false;
  unsigned running_ = 0;
  bool dense_ = false;           // the driver passes the bytes slowly
  std::uint64_t frontier_ = 0;   // FILE1's offset the list has reached
  std::int64_t shift_ = 0;       // the shift last seen there
  std::uint64_t budget_ = 0;     // and the driver's budget
  std::uint64_t next_start_ = 0;
  // The driver's last kAheadAfter differences: FILE1's offset, when it came
  // to each, and whether it moved the shift.
  struct Passed {
    std::uint64_t offset = 0;
    std::chrono::steady_clock::time_point when;
    bool moved = false;  // at another shift than the difference before
  };
  std::vector<Passed> recent_;
  std::size_t recent_next_ = 0;
  unsigned moves_ = 0;  // of the recent differences, those that moved the shift
  unsigned misses_ = 0;
  unsigned pauses_ = 0;  // since the driver last took a list from ahead
  std::uint64_t paused_until_ = 0;
  AheadCounts counts_;
};

// The driver's: stops where a comparison ahead has noted its state.
class Runner::DriverWatch final : public DifferenceWatch {
 public:
  DriverWatch(Runner& runner, std::size_t after) : runner_(runner), after_(after) {}
  bool StopsAt(const AlignerState& state) override {
    runner_.DriverAt(state);
    // The comparisons ahead that the driver passed without falling in with
    // them, far enough that they have given up, are not looked at again.
    while (after_ + 1 < runner_.jobs_begun() && state.at[0] > runner_.job(after_ + 1).start[0] + kAheadGiveUp) {
      ++after_;
      runner_.Missed();
    }
    return runner_.FindAhead(after_, state, found, taken);
  }
  std::size_t found = kNoJob;
  AlignerState taken;

 private:
  Runner& runner_;
  std::size_t after_;
};

// A comparison ahead's: notes each state, stops where a later one has
// noted it (or gives up past the next one's start, or when cancelled).
class Runner::JobWatch final : public DifferenceWatch {
 public:
  JobWatch(Runner& runner, std::size_t index) : runner_(runner), index_(index), job_(runner.job(index)) {}
  bool StopsAt(const AlignerState& state) override {
    if (job_.cancel.load(std::memory_order_relaxed)) return true;
    {
      std::lock_guard<std::mutex> lock(job_.mutex);
      job_.states.push_back(state);
    }
    std::size_t found;
    AlignerState taken;
    if (runner_.FindAhead(index_, state, found, taken)) {
      job_.fell_in = found;
      job_.left_at = state;
      job_.taken_at = taken;
      return true;
    }
    // Past the next one's start, or a stretch and more past its own where
    // none was taken up after it.
    std::uint64_t give_up = job_.start[0] + runner_.options_.ahead_stretch + kAheadGiveUp;
    if (index_ + 1 < runner_.jobs_begun()) give_up = std::min(give_up, runner_.job(index_ + 1).start[0] + kAheadGiveUp);
    return state.at[0] > give_up;
  }

 private:
  Runner& runner_;
  const std::size_t index_;
  Job& job_;
};

Runner::Runner(ByteSource& first, ByteSource& second, const AlignOptions& options, NeighbourJoiner& joiner)
    : first_(first), second_(second), options_(options), job_options_(options), joiner_(joiner),
      sizes_{*first.known_size(), *second.known_size()},
      most_running_(std::min(options.threads - 1, kMostAhead)), recent_(kAheadAfter) {
  job_options_.threads = 1;
  job_options_.lean = true;
  // Room for every comparison that can be taken up: one a stretch.
  jobs_.resize(static_cast<std::size_t>(sizes_[0] / options_.ahead_stretch) + 2);
}

Runner::~Runner() {
  for (std::size_t k = 1; k < jobs_begun(); ++k) job(k).cancel.store(true, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool Runner::FindAhead(std::size_t index, const AlignerState& state, std::size_t& found, AlignerState& taken) {
  const std::size_t begun = jobs_begun();
  for (std::size_t k = index + 1; k < begun && k <= index + kAheadLook; ++k) {
    Job& ahead = job(k);
    if (ahead.start[0] > state.at[0]) break;
    std::lock_guard<std::mutex> lock(ahead.mutex);
    const auto at = std::lower_bound(ahead.states.begin(), ahead.states.end(), state,
                                     [](const AlignerState& a, const AlignerState& b) { return a.Before(b); });
    if (at != ahead.states.end() && at->SameAs(state)) {
      found = k;
      taken = *at;
      return true;
    }
  }
  return false;
}

void Runner::DriverAt(const AlignerState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  frontier_ = state.at[0];
  const std::int64_t shift = state.shift();
  const bool moved = shift != shift_;
  shift_ = shift;
  budget_ = state.budget;
  // The oldest of the last kAheadAfter differences, replaced by this one:
  // work is taken up ahead where the driver passes the bytes slowly.
  const Passed oldest = recent_[recent_next_];
  const auto now = std::chrono::steady_clock::now();
  if (moved) ++moves_;
  if (oldest.moved) --moves_;
  recent_[recent_next_] = Passed{state.at[0], now, moved};
  recent_next_ = (recent_next_ + 1) % recent_.size();
  if (oldest.offset != 0) {
    // Slow, and at shift after shift: where the differences close at one
    // shift (a compiled program's), the driver's threads judge them ahead
    // already, and where the files agree for long they read them.
    const double seconds = std::chrono::duration<double>(now - oldest.when).count();
    dense_ = static_cast<double>(state.at[0] - oldest.offset) < options_.ahead_below * seconds &&
             moves_ >= options_.ahead_moves;
  }
  if (dense_) TakeUp();
}

void Runner::Missed() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++misses_;
  if (misses_ >= kAheadMisses) {
    paused_until_ = frontier_ + (kAheadPause << std::min(pauses_, 6u)) * options_.ahead_stretch;
    misses_ = 0;
    ++pauses_;
  }
}

void Runner::Used() {
  std::lock_guard<std::mutex> lock(mutex_);
  misses_ = 0;
  pauses_ = 0;
  paused_until_ = 0;

}

void Runner::TakeUp() {
  if (closing_ || frontier_ < paused_until_) return;
  next_start_ = std::max(next_start_, frontier_ + options_.ahead_stretch);
  const std::uint64_t reach = frontier_ + kAheadReach * most_running_ * options_.ahead_stretch;
  while (running_ < most_running_ && next_start_ < sizes_[0] && next_start_ <= reach) {
    const std::size_t index = jobs_begun();
    if (index >= jobs_.size()) return;
    // At the shift last seen: the newest comparison's, else the list's.
    std::int64_t shift = shift_;
    if (index > 1) {
      Job& last = job(index - 1);
      std::lock_guard<std::mutex> lock(last.mutex);
      if (!last.states.empty()) {
        shift = last.states.back().shift();
      }
    }
    auto taken = std::make_unique<Job>();
    taken->start[0] = next_start_;
    taken->budget = budget_;
    const std::int64_t second = static_cast<std::int64_t>(next_start_) + shift;
    taken->start[1] = static_cast<std::uint64_t>(std::clamp<std::int64_t>(second, 0, static_cast<std::int64_t>(sizes_[1])));
    jobs_[index] = std::move(taken);
    begun_.store(index + 1, std::memory_order_release);
    ++running_;
    next_start_ += options_.ahead_stretch;
    queue_.push_back(index);
    if (threads_.size() < running_) threads_.emplace_back([this] { Serve(); });
    queued_.notify_one();
  }
}

void Runner::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    const std::size_t index = queue_.front();
    queue_.erase(queue_.begin());
    lock.unlock();
    RunJob(index);
    lock.lock();
  }
}

void Runner::RunJob(std::size_t index) {
  Job& taken = job(index);
  KeptHunks kept(taken.hunks);
  std::optional<Outcome<AlignSummary>> outcome;
  bool ended = false;
  {
    Aligner aligner(first_, second_, job_options_, kept, nullptr);
    AlignerState start;
    start.at[0] = taken.start[0];
    start.at[1] = taken.start[1];
    start.budget = taken.budget;
    aligner.StartAt(start);
    JobWatch watch(*this, index);
    aligner.set_watch(&watch);
    outcome.emplace(aligner.Run());
    ended = outcome->ok() && !aligner.stopped_by_watch();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (outcome->ok()) {
    taken.summary = outcome->value();
  } else {
    taken.fault = outcome->fault();
  }
  taken.ended = ended;
  taken.done = true;
  --running_;
  if (dense_) TakeUp();
  ended_.notify_all();
}

Outcome<AlignSummary> Runner::Run() {
  AlignSummary summary;
  AlignerState from;
  bool from_start = true;
  std::size_t after = 0;  // the comparison whose place the driver takes
  for (;;) {
    // A driver on this thread, with the threads that read.
    ++counts_.drivers;
    Aligner driver(first_, second_, options_, joiner_, &joiner_);
    if (!from_start) driver.StartAt(from);
    DriverWatch watch(*this, after);
    driver.set_watch(&watch);
    const Outcome<AlignSummary> driven = driver.Run();
    if (!driven.ok()) return driven;
    summary.differ = summary.differ || driven.value().differ;
    summary.matched_bytes += driven.value().matched_bytes;
    if (!driver.stopped_by_watch()) {
      // At both ends, or stopped by the joiner's limit.
      summary.stopped = driven.value().stopped;
      summary.first_size = driven.value().first_size;
      summary.second_size = driven.value().second_size;
      return summary;
    }
    // The hunks from there are those of the comparisons ahead, one after
    // another as each fell in with the next.
    std::size_t at_job = watch.found;
    AlignerState at = watch.taken;
    for (;;) {
      ++counts_.used;
      Used();
      Job* current = &job(at_job);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [current] { return current->done; });
      }
      if (current->fault) return *current->fault;
      // Where its part of the list ends: where it fell in with a later
      // one, gave up, or the files end.
      const AlignerState* end = nullptr;
      if (current->fell_in != kNoJob) {
        end = &current->left_at;
      } else if (!current->ended) {
        end = current->states.empty() ? &at : &current->states.back();
      }
      const std::size_t last = end != nullptr ? static_cast<std::size_t>(end->hunks) : current->hunks.size();
      for (std::size_t h = static_cast<std::size_t>(at.hunks); h < last; ++h) {
        const Hunk& hunk = current->hunks[h];
        joiner_.AgreesTo(hunk.first_offset);
        joiner_.OnHunk(hunk, nullptr, nullptr);
        if (!joiner_.WantsMore()) {
          summary.differ = true;
          summary.stopped = true;
          return summary;
        }
      }
      summary.differ = true;
      summary.matched_bytes += (end != nullptr ? end->matched : current->summary.matched_bytes) - at.matched;
      const std::uint64_t reached = end != nullptr ? end->at[0] : sizes_[0];
      joiner_.AgreesTo(reached);
      joiner_.OnProgress(reached);
      if (current->ended) {
        summary.first_size = current->summary.first_size;
        summary.second_size = current->summary.second_size;
        return summary;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        frontier_ = reached;
        shift_ = end->shift();
        TakeUp();
      }
      const AlignerState end_state = *end;
      const std::size_t fell_in = current->fell_in;
      const AlignerState taken_at = current->taken_at;
      // What it kept is handed over; the comparisons it passed are not needed.
      std::vector<Hunk>().swap(current->hunks);
      for (std::size_t k = at_job + 1; k < (fell_in != kNoJob ? fell_in : at_job + 1); ++k) {
        job(k).cancel.store(true, std::memory_order_relaxed);
      }
      if (fell_in == kNoJob) {
        // It gave up: a driver goes on from its last state.
        from = end_state;
        from_start = false;
        after = at_job;
        break;
      }
      at_job = fell_in;
      at = taken_at;
    }
  }
}

}  // namespace

bool AlignsAhead(ByteSource& first, ByteSource& second, const AlignOptions& options) {
  if (options.threads < kAheadLeastThreads || options.stop_at_first_difference || options.want_context) return false;
  if (!first.positional() || !second.positional() || !first.known_size() || !second.known_size()) return false;
  return options.ahead_below > 0 && options.ahead_stretch > 0 &&
         *first.known_size() >= kAheadLeastStretches * options.ahead_stretch;
}

Outcome<AlignSummary> AlignAhead(ByteSource& first, ByteSource& second, const AlignOptions& options,
                                 NeighbourJoiner& joiner, AheadCounts* counts) {
  Runner runner(first, second, options, joiner);
  Outcome<AlignSummary> aligned = runner.Run();
  if (counts != nullptr) *counts = runner.counts();
  return aligned;
}

}  // namespace dumpdiff
