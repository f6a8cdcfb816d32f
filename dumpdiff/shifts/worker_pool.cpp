#include "shifts/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "shifts/speed.h"

namespace dumpdiff {
namespace {

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until `ready()` or kWatch has passed; returns ready().
template <typename Ready>
bool Watch(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (;;) {
    for (int i = 0; i < kWatchSpins; ++i) {
      if (ready()) return true;
      Relax();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
    // Where the processors are all taken, a thread that waits lets the
    // one it waits for run.
    std::this_thread::yield();
  }
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads)
    : record_([this](std::size_t k) { faults_[k] = (*fallible_)(k); }) {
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

void WorkerPool::TakePieces(std::uint64_t job) {
  std::uint64_t ticket = ticket_.load();
  for (;;) {
    if ((ticket >> 32) != job) return;
    const std::uint64_t piece = ticket & 0xffffffffu;
    const std::size_t count = count_.load(std::memory_order_relaxed);
    if (piece >= count) return;
    // Fails, and looks again, if another thread took the piece or the job
    // has ended since the ticket was read.
    if (!ticket_.compare_exchange_weak(ticket, ticket + 1)) continue;
    (*work_.load(std::memory_order_relaxed))(static_cast<std::size_t>(piece));
    if (finished_.fetch_add(1) + 1 == awaited_.load() && caller_sleeps_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_all();
    }
    ticket = ticket_.load();
  }
}

void WorkerPool::Serve() {
  std::uint64_t seen = 0;
  // A job newer than the last one taken, open for its pieces.
  const auto next_job = [&] {
    const std::uint64_t ticket = ticket_.load();
    return (ticket >> 32) != seen && (ticket & 0xffffffffu) != kClosed;
  };
  for (;;) {
    if (!Watch([&] { return stopping_.load() || next_job(); })) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleepers_;
      wake_.wait(lock, [&] { return stopping_.load() || (calls_ > 0 && next_job()); });
      --sleepers_;
      if (stopping_) return;
      // The next one that the job calls for is woken by this thread.
      const bool more = --calls_ > 0 && sleepers_.load() > 0;
      lock.unlock();
      if (more) wake_.notify_one();
    }
    if (stopping_) return;
    seen = ticket_.load() >> 32;
    TakePieces(seen);
  }
}

unsigned WorkerPool::HelpersFor(std::uint64_t bytes) const {
  return static_cast<unsigned>(std::min<std::uint64_t>(threads() - 1, bytes / kBytesPerHelper));
}

void WorkerPool::Start(std::size_t count, const std::function<void(std::size_t)>& work, unsigned helpers) {
  started_ = count;
  if (count == 0) return;
  const std::uint64_t job = ++jobs_;
  ticket_ = job << 32 | kClosed;
  work_.store(&work, std::memory_order_relaxed);
  count_.store(count, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  awaited_.store(count, std::memory_order_relaxed);
  ticket_ = job << 32;
  // (A thread that goes to sleep just now sees the job and calls_ left from
  // the last one: it may help or not; the caller takes every piece left.)
  if (sleepers_.load() > 0) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_ = static_cast<unsigned>(std::min<std::uint64_t>(helpers, count - 1));
      wake = calls_ > 0;
    }
    if (wake) wake_.notify_one();
  }
}

void WorkerPool::Finish() {
  const std::size_t count = started_;
  started_ = 0;
  if (count == 0) return;
  TakePieces(jobs_);
  AwaitPieces();
}

void WorkerPool::Cancel() {
  const std::size_t count = started_;
  started_ = 0;
  if (count == 0) return;
  // Closed: a thread that looks for a piece now finds none.
  const std::uint64_t ticket = ticket_.exchange(jobs_ << 32 | kClosed);
  awaited_ = static_cast<std::size_t>(std::min<std::uint64_t>(ticket & 0xffffffffu, count));
  AwaitPieces();
}

void WorkerPool::AwaitPieces() {
  const auto done = [&] { return finished_.load() == awaited_.load(); };
  if (!Watch(done)) {
    std::unique_lock<std::mutex> lock(mutex_);
    caller_sleeps_ = true;
    done_.wait(lock, done);
    caller_sleeps_ = false;
  }
}

void WorkerPool::StartEach(std::size_t count, const FallibleWork& work, unsigned helpers) {
  fallible_ = &work;
  faults_.assign(count, std::nullopt);
  Start(count, record_, helpers);
}

std::optional<Fault> WorkerPool::FinishEach() {
  Finish();
  for (std::optional<Fault>& fault : faults_) {
    if (fault) return std::move(fault);
  }
  return std::nullopt;
}

std::optional<Fault> RunEach(WorkerPool* pool, std::size_t count, const WorkerPool::FallibleWork& work,
                             unsigned helpers) {
  if (pool != nullptr) return pool->RunEach(count, work, helpers);
  for (std::size_t k = 0; k < count; ++k) {
    if (std::optional<Fault> fault = work(k)) return fault;
  }
  return std::nullopt;
}

}  // namespace dumpdiff
