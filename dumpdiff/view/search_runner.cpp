/*
 * Runs one byte search at a time on a background thread and keeps its answer in a mutex-guarded
 * slot until it is collected. Start ends any earlier run before launching SearchBytes. When that
 * returns, the answer is stored first and Notify called after, so a woken listener finds it with
 * Take.
 */
#include "view/search_runner.h"

#include "shifts/worker_pool.h"

namespace dumpdiff {
namespace {

// The progress wakes the view at most this often.
constexpr std::chrono::milliseconds kProgressEvery{50};

}  // namespace

SearchRunner::SearchRunner(unsigned threads, const SearchOptions& options)
    : pool_(threads > 1 ? std::make_unique<WorkerPool>(threads) : nullptr), options_(options) {}

SearchRunner::~SearchRunner() { Stop(); }

void SearchRunner::set_notify(void (*notify)(void*), void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  notify_ = notify;
  notify_context_ = context;
}

void SearchRunner::Notify() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Called with mutex_ held: the callback must not call Take, Stop or set_notify, which lock it
  // again.
  if (notify_) notify_(notify_context_);
}

void SearchRunner::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Lowered only after the join, or the old search could miss the request.
  stop_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  answer_.reset();
  running_ = false;
}

void SearchRunner::Start(const SearchRequest& request) {
  Stop();
  searched_ = 0;
  span_ = SearchSpan(request.size, request.pattern.size(), request.from, request.direction);
  running_ = true;
  notified_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this, request] {
    SearchControl control;
    control.stop = &stop_;
    control.searched = &searched_;
    control.progressed = [this] {
      const auto now = std::chrono::steady_clock::now();
      if (now - notified_ < kProgressEvery) return;
      notified_ = now;
      Notify();
    };
    Outcome<SearchAnswer> answer = SearchBytes(*request.file, request.size, request.pattern, request.from,
                                               request.direction, pool_.get(), options_, control);
    {
      // Released before Notify, which locks the same mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      answer_ = std::move(answer);
    }
    Notify();
  });
}

std::optional<Outcome<SearchAnswer>> SearchRunner::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Outcome<SearchAnswer>> answer = std::move(answer_);
  // A moved-from optional still holds a value; without the reset a second Take would return it.
  answer_.reset();
  if (answer) running_ = false;
  return answer;
}

}  // namespace dumpdiff
