// A few threads that run the pieces of one job at a time: Run(count, work)
// calls work(0) .. work(count - 1) spread over the threads and the caller,
// and returns when all are done.
//
// Jobs come in quick succession (a search hands out a few a millisecond),
// and a thread woken from sleep takes tens of microseconds to start: so a
// thread that has finished a job watches for the next one for a short while
// before it sleeps, and so does the caller for the end of its job.
//
// A job wakes only as many sleeping threads as it asks for (its `helpers`:
// a small job is done sooner by the caller alone than a thread wakes), and
// the caller wakes only the first of them: each woken thread wakes the next,
// so that the caller does not pay for a dozen wake-ups one after the other.
// Threads still watching take pieces of any job.
//
// Pieces that can fail (reads) run through RunEach() or StartEach() and
// FinishEach(): each piece returns its fault, if any, and the job returns
// the fault of the first piece (in the pieces' order) that failed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "source/fault.h"

namespace dumpdiff {

class WorkerPool {
 public:
  // `threads` counts the caller: 1 runs everything on the caller.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Wakes as many sleeping threads as there are pieces besides the caller's.
  static constexpr unsigned kAllHelpers = ~0u;

  void Run(std::size_t count, const std::function<void(std::size_t)>& work, unsigned helpers = kAllHelpers) {
    Start(count, work, helpers);
    Finish();
  }
  // Run() in two halves: Start() hands the job to the threads and returns at
  // once, so that the caller can do other work (which must not use the
  // pool) while they run it; Finish() takes the pieces that are left and
  // waits for all. `work` must live until then.
  void Start(std::size_t count, const std::function<void(std::size_t)>& work, unsigned helpers = kAllHelpers);
  void Finish();
  // Ends the job started without the pieces that no thread has taken yet,
  // once those taken have run: for a job whose result is no longer needed.
  void Cancel();
  unsigned threads() const { return static_cast<unsigned>(threads_.size()) + 1; }
  // The helpers that a job of reading and comparing `bytes` bytes is worth:
  // one for each kBytesPerHelper past the first, as far as there are threads.
  unsigned HelpersFor(std::uint64_t bytes) const;

  // Pieces that return a fault or none; the first fault in the pieces'
  // order comes back. (Start/FinishEach as Start/Finish; `work` must live
  // until FinishEach().)
  using FallibleWork = std::function<std::optional<Fault>(std::size_t)>;
  [[nodiscard]] std::optional<Fault> RunEach(std::size_t count, const FallibleWork& work,
                                             unsigned helpers = kAllHelpers) {
    StartEach(count, work, helpers);
    return FinishEach();
  }
  void StartEach(std::size_t count, const FallibleWork& work, unsigned helpers = kAllHelpers);
  [[nodiscard]] std::optional<Fault> FinishEach();

 private:
  void Serve();
  // Takes pieces of job `job` while it has any left.
  void TakePieces(std::uint64_t job);
  // Waits until awaited_ pieces are done.
  void AwaitPieces();
  static constexpr std::uint64_t kClosed = 0xffffffffu;  // a ticket's piece while a job is set up

  std::vector<std::thread> threads_;
  // The job: its number in the ticket's high half, the next piece to hand
  // out in its low half (kClosed while Run() sets up the next job, so that a
  // thread late from the last job cannot take a piece of the next).
  std::atomic<std::uint64_t> ticket_{kClosed};
  std::atomic<const std::function<void(std::size_t)>*> work_{nullptr};
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> finished_{0};  // pieces done
  std::atomic<std::size_t> awaited_{0};   // pieces done when the caller may go on
  std::uint64_t jobs_ = 0;                // jobs started, the caller's alone
  std::size_t started_ = 0;               // pieces of the job started, the caller's alone
  // Sleep and its wake-ups, for a thread that watched long enough.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<unsigned> sleepers_{0};
  unsigned calls_ = 0;  // sleeping threads still to wake for the job; under mutex_
  std::atomic<bool> caller_sleeps_{false};
  std::atomic<bool> stopping_{false};
  // The job of StartEach(): each piece's fault, written by its own thread.
  const FallibleWork* fallible_ = nullptr;
  std::vector<std::optional<Fault>> faults_;
  std::function<void(std::size_t)> record_;
};

// Runs work(0) .. work(count - 1) on the pool's threads, or on the caller
// alone without a pool; returns the first fault in the pieces' order.
[[nodiscard]] std::optional<Fault> RunEach(WorkerPool* pool, std::size_t count,
                                           const WorkerPool::FallibleWork& work,
                                           unsigned helpers = WorkerPool::kAllHelpers);

}  // namespace dumpdiff
