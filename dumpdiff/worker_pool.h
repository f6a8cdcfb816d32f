// A few threads that run the pieces of one job at a time: Run(count, work)
// calls work(0) .. work(count - 1) spread over the threads and the caller,
// and returns when all are done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dumpdiff {

class WorkerPool {
 public:
  // `threads` counts the caller: 1 runs everything on the caller.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Run(std::size_t count, const std::function<void(std::size_t)>& work);
  unsigned threads() const { return static_cast<unsigned>(threads_.size()) + 1; }

 private:
  void Serve();
  void TakePieces(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;       // the next piece to hand out
  std::size_t finished_ = 0;   // pieces done
  unsigned long job_ = 0;      // counts the jobs, so that a thread takes each once
  bool stopping_ = false;
};

}  // namespace dumpdiff
