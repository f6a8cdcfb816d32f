// A search run on a thread of its own, on threads of its own, so that the
// view goes on taking keys while it runs (Esc stops it) and draws its
// progress. One search at a time: a new one stops the one going on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "source/byte_source.h"
#include "view/byte_search.h"

namespace dumpdiff {

class WorkerPool;

struct SearchRequest {
  ByteSource* file = nullptr;  // positional, of `size` bytes as opened
  std::uint64_t size = 0;
  std::string pattern;
  std::uint64_t from = 0;
  SearchDirection direction = SearchDirection::forward;
};

class SearchRunner {
 public:
  // `threads` counts the search's own thread.
  explicit SearchRunner(unsigned threads, const SearchOptions& options = {});
  ~SearchRunner();
  SearchRunner(const SearchRunner&) = delete;
  SearchRunner& operator=(const SearchRunner&) = delete;

  void Start(const SearchRequest& request);
  // Stops the search going on and waits for it to end; its answer is dropped.
  void Stop();
  // A search runs, or has ended and its answer is not taken yet: what the
  // view shows of it does not end before the view has its answer.
  bool running() const { return running_.load(); }
  // Of the search going on or last run: the starts looked at, of how many.
  std::uint64_t searched() const { return searched_.load(); }
  std::uint64_t span() const { return span_.load(); }
  // The answer of the search that ended, once.
  std::optional<Outcome<SearchAnswer>> Take();
  // Wakes the view: when the search ends, and every so often while it runs.
  void set_notify(void (*notify)(void*), void* context);

 private:
  void Notify();

  std::unique_ptr<WorkerPool> pool_;
  SearchOptions options_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> searched_{0};
  std::atomic<std::uint64_t> span_{0};
  std::mutex mutex_;
  std::optional<Outcome<SearchAnswer>> answer_;
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  std::chrono::steady_clock::time_point notified_;
};

}  // namespace dumpdiff
