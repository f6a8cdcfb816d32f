// The search as the view runs it: the pattern and the file last searched,
// the match found, and the search going on, on threads of its own so that
// keys (Esc) are taken meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "view/byte_search.h"
#include "view/grid.h"
#include "view/search_runner.h"

namespace dumpdiff {

struct Match {
  int side = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

class ViewSearch {
 public:
  // `threads` for the search, as many as the comparison's.
  ViewSearch(const ViewedFiles& files, unsigned threads) : files_(files), threads_(threads) {}
  void set_notify(void (*notify)(void*), void* context);

  // A new pattern, searched in file `side` from `from` on (a match that
  // starts there counts).
  void Begin(int side, const std::string& pattern, const std::string& typed, std::uint64_t from);
  // The last pattern again in the same file: the first match from `from`
  // on, or the last one before it. False when nothing was searched for yet.
  bool Repeat(SearchDirection direction, std::uint64_t from);
  bool running() const { return runner_ && runner_->running(); }
  void Stop();

  // How a search ended: the match found, or what the status line says.
  struct Ended {
    std::optional<Match> found;
    std::string message;
  };
  // Once, when the search has ended.
  std::optional<Ended> Take();
  // "searching NAME 45%, Esc stops", while it runs.
  std::string ProgressText(const std::string names[2]) const;

  bool has_pattern() const { return !pattern_.empty(); }
  int side() const { return side_; }
  const std::optional<Match>& match() const { return match_; }

 private:
  void Start(std::uint64_t from, SearchDirection direction);

  ViewedFiles files_;
  unsigned threads_;
  std::unique_ptr<SearchRunner> runner_;
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  int side_ = 0;
  std::string pattern_;
  std::string typed_;
  std::uint64_t from_ = 0;
  SearchDirection direction_ = SearchDirection::forward;
  std::optional<Match> match_;
};

}  // namespace dumpdiff
