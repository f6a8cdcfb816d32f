// The comparison run in a thread of its own ahead of the view: the aligner
// (aligned mode) or the same-offset scan, started from the start or from a
// checkpoint, handing what it finds to a DifferenceIndex. It runs while the
// view wants more than is known and waits otherwise; the view reads the
// index under the lock, so that no key waits for the comparison.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "source/fault.h"
#include "view/difference_index.h"
#include "view/grid.h"
#include "view/jump.h"

namespace dumpdiff {

struct BackgroundOptions {
  bool aligned = false;
  std::uint64_t merge_gap = 0;  // runs, or hunks, this many equal bytes apart are one
  unsigned threads = 1;
  std::size_t read_size = 0;  // 0: the listing's own, from the thread count
  std::size_t window = 0;  // the aligner's look-ahead; 0: its default
  // How far past the screen the comparison runs before it waits.
  std::uint64_t ahead_columns = std::uint64_t{8} << 20;
  IndexLimits limits;
};

class Background {
 public:
  Background(const ViewedFiles& files, const BackgroundOptions& options);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The view's columns, and what a jump waits for beyond them.
  void Want(std::uint64_t first_column, std::uint64_t last_column, Goal goal);
  // Begins a new run from P, abandoning the one going on, unless the run
  // going on (or the one that failed) began there.
  void RestartFrom(const Place& p);
  // The same for what the view draws: ignored while a jump waits, so that
  // the run that the jump waits for is never abandoned for the place that
  // the view still shows.
  void ShowFrom(const Place& p);

  // Reads the index under the lock.
  template <typename F>
  auto Read(F&& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(index_);
  }
  // The fault that ended the last run, if one did.
  std::optional<Fault> fault() const;
  // Where the run now going is in FILE1, for the progress shown; where the
  // next one begins, once one was asked for.
  std::uint64_t progress_first() const;
  bool running() const;
  // Wakes the view's wait: called by the thread when the index changes.
  void set_notify(void (*notify)(void*), void* context);

  // --- for the sinks ---
  // Stores one difference; waits while the view wants nothing more.
  // OPENS: the hunk begins a difference (with --merge, not one that joins
  // the one before).
  void Deliver(const Hunk& hunk, std::uint64_t count, int only_in, bool opens = true);
  void Progress(std::uint64_t first_offset);

 private:
  void Loop();
  void RestartLocked(const Place& p);
  bool WantedLocked() const;
  // Whether the view should look now: what it waits for or shows came, or
  // a while passed since it last looked, for the progress it shows.
  bool TimeToTell(bool shown_or_reached);
  void WaitWhileNotWanted(std::unique_lock<std::mutex>& lock);
  void Notify();

  ViewedFiles files_;
  BackgroundOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  DifferenceIndex index_;
  std::uint64_t want_first_ = 0;
  std::uint64_t want_last_ = 0;
  Goal goal_;
  std::optional<Place> restart_;
  bool quit_ = false;
  bool idle_ = true;
  std::optional<Fault> fault_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> progress_first_{0};
  Place run_start_;
  std::chrono::steady_clock::time_point told_at_;
  unsigned untold_ = 0;  // differences and progress reports since the clock was read
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  std::thread thread_;
};

}  // namespace dumpdiff
