// The comparison run in a thread of its own ahead of the view: the aligner
// (aligned mode) or the same-offset scan, started from the start or from a
// checkpoint, handing what it finds to a DifferenceIndex. It runs while the
// view wants more than is known and waits otherwise; the view reads the
// index under the lock, so that no key waits for the comparison.
#pragma once

#include <atomic>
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
  Background(const FilePair& files, const BackgroundOptions& options);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The view's columns, and what a jump waits for beyond them.
  void Want(std::uint64_t first_column, std::uint64_t last_column, Goal goal);
  // Begins a new run from P, abandoning the one going on, unless the run
  // going on (or the one that failed) began there.
  void RestartFrom(const Place& p);

  // Reads the index under the lock.
  template <typename F>
  auto Read(F&& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(index_);
  }
  // The fault that ended the last run, if one did.
  std::optional<Fault> fault() const;
  // Where the run now going is in FILE1, for the progress shown.
  std::uint64_t progress_first() const { return progress_first_.load(); }
  bool running() const;
  // Wakes the view's wait: called by the thread when the index changes.
  void set_notify(void (*notify)(void*), void* context);

  // --- for the sinks ---
  // Stores one difference; waits while the view wants nothing more.
  void Deliver(const Hunk& hunk, std::uint64_t count, int only_in);
  void Progress(std::uint64_t first_offset);

 private:
  void Loop();
  bool WantedLocked() const;
  void WaitWhileNotWanted(std::unique_lock<std::mutex>& lock);
  void Notify();

  FilePair files_;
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
  std::uint64_t notified_at_ = 0;
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  std::thread thread_;
};

}  // namespace dumpdiff
