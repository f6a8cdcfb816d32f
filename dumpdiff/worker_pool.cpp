/*
 * Piece numbers are handed out and counted under one mutex, while the work itself runs unlocked on
 * the threads and on the caller of Run.
 */
#include "worker_pool.h"

namespace dumpdiff {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 1; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Takes pieces of the current job until none is left; `lock` holds the
// mutex on entry and on return.
void WorkerPool::TakePieces(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const std::size_t piece = next_++;
    const std::function<void(std::size_t)>& work = *work_;
    lock.unlock();
    work(piece);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void WorkerPool::Serve() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A thread that wakes after the last piece was taken sleeps on, so it never follows work_ once
    // Run has cleared it.
    wake_.wait(lock, [&] { return stopping_ || (job_ != seen && next_ < count_); });
    if (stopping_) return;
    seen = job_;
    TakePieces(lock);
  }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  work_ = &work;
  count_ = count;
  next_ = 0;
  finished_ = 0;
  ++job_;
  wake_.notify_all();
  TakePieces(lock);
  // The caller can run out of pieces while other threads still work on theirs; work_ only points
  // to the caller's function, so Run must not return before them.
  done_.wait(lock, [&] { return finished_ == count_; });
  work_ = nullptr;
  count_ = 0;
}

}  // namespace dumpdiff
