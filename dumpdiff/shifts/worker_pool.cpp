#include "shifts/worker_pool.h"

#include <chrono>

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
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      Relax();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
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
    if (finished_.fetch_add(1) + 1 == count && caller_sleeps_.load()) {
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
      wake_.wait(lock, [&] { return stopping_.load() || next_job(); });
      --sleepers_;
    }
    if (stopping_) return;
    seen = ticket_.load() >> 32;
    TakePieces(seen);
  }
}

void WorkerPool::Start(std::size_t count, const std::function<void(std::size_t)>& work) {
  started_ = count;
  if (count == 0) return;
  const std::uint64_t job = ++jobs_;
  ticket_ = job << 32 | kClosed;
  work_.store(&work, std::memory_order_relaxed);
  count_.store(count, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  ticket_ = job << 32;
  if (sleepers_.load() > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }
}

void WorkerPool::Finish() {
  const std::size_t count = started_;
  started_ = 0;
  if (count == 0) return;
  TakePieces(jobs_);
  if (!Watch([&] { return finished_.load() == count; })) {
    std::unique_lock<std::mutex> lock(mutex_);
    caller_sleeps_ = true;
    done_.wait(lock, [&] { return finished_.load() == count; });
    caller_sleeps_ = false;
  }
}

void WorkerPool::StartEach(std::size_t count, const FallibleWork& work) {
  fallible_ = &work;
  faults_.assign(count, std::nullopt);
  Start(count, record_);
}

std::optional<Fault> WorkerPool::FinishEach() {
  Finish();
  for (std::optional<Fault>& fault : faults_) {
    if (fault) return std::move(fault);
  }
  return std::nullopt;
}

std::optional<Fault> RunEach(WorkerPool* pool, std::size_t count, const WorkerPool::FallibleWork& work) {
  if (pool != nullptr) return pool->RunEach(count, work);
  for (std::size_t k = 0; k < count; ++k) {
    if (std::optional<Fault> fault = work(k)) return fault;
  }
  return std::nullopt;
}

}  // namespace dumpdiff
