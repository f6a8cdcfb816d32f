// The worker pool of the shift-following comparison: every piece of every
// job runs once, and only while its job is in hand, however quickly the jobs
// follow one another and whether the threads were watching or asleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "shifts/worker_pool.h"

namespace dumpdiff_test {
namespace {

using dumpdiff::WorkerPool;

// Jobs of every size, back to back: a thread late from one job must not
// take a piece of the next.
TEST(WorkerPool, EveryPieceOfEveryJobRunsOnce) {
  WorkerPool pool(6);
  std::mt19937 random(5);
  for (int job = 0; job < 3000; ++job) {
    const std::size_t count = job % 10 == 0 ? 0 : random() % (job % 3 == 0 ? 200 : 8);
    std::vector<std::atomic<int>> runs(count);
    pool.Run(count, [&](std::size_t k) { runs[k].fetch_add(1); });
    for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(runs[k].load(), 1) << "job " << job << ", piece " << k;
  }
}

// A job that asks for fewer helpers than it has pieces, or none, still runs
// every piece once: the caller takes what no thread does.
TEST(WorkerPool, EveryPieceRunsOnceWhateverTheHelpersAskedFor) {
  WorkerPool pool(5);
  for (unsigned helpers : {0u, 1u, 3u, WorkerPool::kAllHelpers}) {
    for (int job = 0; job < 300; ++job) {
      // Now and then a pause, so that the threads are asleep for the next job.
      if (job % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const std::size_t count = static_cast<std::size_t>(job % 40);
      std::vector<std::atomic<int>> runs(count);
      pool.Run(count, [&](std::size_t k) { runs[k].fetch_add(1); }, helpers);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(runs[k].load(), 1) << helpers << " helpers, job " << job << ", piece " << k;
      }
    }
  }
}

// Cancel() returns once the pieces already taken have run, runs none
// itself, and leaves the pool ready for the next job.
TEST(WorkerPool, CancelRunsNoPieceThatNoThreadHasTaken) {
  WorkerPool pool(3);
  for (int job = 0; job < 20; ++job) {
    constexpr std::size_t kCount = 20000;
    std::vector<std::atomic<int>> runs(kCount);
    std::atomic<bool> cancelled{false};
    std::atomic<int> late{0};
    const std::function<void(std::size_t)> work = [&](std::size_t k) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (cancelled.load()) late.fetch_add(1);
      runs[k].fetch_add(1);
    };
    pool.Start(kCount, work);
    pool.Cancel();
    cancelled = true;
    std::size_t ran = 0;
    for (std::size_t k = 0; k < kCount; ++k) {
      ASSERT_LE(runs[k].load(), 1);
      ran += static_cast<std::size_t>(runs[k].load());
    }
    EXPECT_EQ(late.load(), 0);
    // Two threads at 50 microseconds a piece: a second's worth was not run.
    EXPECT_LT(ran, kCount);
    std::vector<std::atomic<int>> next(7);
    pool.Run(next.size(), [&](std::size_t k) { next[k].fetch_add(1); });
    for (std::atomic<int>& n : next) EXPECT_EQ(n.load(), 1);
  }
  pool.Cancel();  // nothing started: returns at once
}

// Start() returns while the pieces run; Finish() returns only when all have
// run, and none runs after it.
TEST(WorkerPool, FinishWaitsForEveryPieceOfAStartedJob) {
  WorkerPool pool(4);
  for (int job = 0; job < 50; ++job) {
    std::atomic<bool> finished{false};
    std::atomic<int> late{0}, done{0};
    const std::function<void(std::size_t)> work = [&](std::size_t) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (finished.load()) late.fetch_add(1);
      done.fetch_add(1);
    };
    pool.Start(20, work);
    pool.Finish();
    finished = true;
    EXPECT_EQ(done.load(), 20);
    EXPECT_EQ(late.load(), 0);
  }
  pool.Finish();  // nothing started: returns at once
}

// After a pause long enough for the threads to sleep, a job still gets
// them: its first piece waits until another thread runs its second.
TEST(WorkerPool, ThreadsAsleepWakeForTheNextJob) {
  WorkerPool pool(2);
  pool.Run(2, [](std::size_t) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::mutex mutex;
  std::condition_variable changed;
  bool second_started = false;
  bool waited = false;
  pool.Run(2, [&](std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex);
    if (k == 1) {
      second_started = true;
      changed.notify_all();
    } else {
      // Whichever thread takes piece 0 holds it until another takes piece 1.
      waited = changed.wait_for(lock, std::chrono::seconds(20), [&] { return second_started; });
    }
  });
  EXPECT_TRUE(waited);
}

}  // namespace
}  // namespace dumpdiff_test
