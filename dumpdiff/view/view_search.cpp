/*
 * Keeps the last pattern, side and match between searches and hands the work to a SearchRunner.
 * Begin and Repeat both go through Start, and Take later turns the runner's answer into a match or
 * a message. The pattern outlives its search, so Repeat can run it again from another offset.
 */
#include "view/view_search.h"

#include <algorithm>

#include "view/screen.h"
#include "view/status_text.h"

namespace dumpdiff {

// Kept as well as passed on, since the runner may not exist yet; Start gives it to a new one.
void ViewSearch::set_notify(void (*notify)(void*), void* context) {
  notify_ = notify;
  notify_context_ = context;
  if (runner_) runner_->set_notify(notify, context);
}

void ViewSearch::Begin(int side, const std::string& pattern, const std::string& typed, std::uint64_t from) {
  side_ = side;
  pattern_ = pattern;
  typed_ = typed;
  // A new pattern drops the old match at once, while Repeat leaves it until another is found.
  match_.reset();
  Start(from, SearchDirection::forward);
}

bool ViewSearch::Repeat(SearchDirection direction, std::uint64_t from) {
  if (pattern_.empty()) return false;
  Start(from, direction);
  return true;
}

void ViewSearch::Start(std::uint64_t from, SearchDirection direction) {
  if (!runner_) {
    runner_ = std::make_unique<SearchRunner>(threads_);
    runner_->set_notify(notify_, notify_context_);
  }
  // Take needs both for its "not found" message.
  from_ = from;
  direction_ = direction;
  runner_->Start(SearchRequest{files_.file[side_], files_.size[side_], pattern_, from, direction});
}

void ViewSearch::Stop() {
  if (runner_) runner_->Stop();
}

std::optional<ViewSearch::Ended> ViewSearch::Take() {
  if (!runner_) return std::nullopt;
  std::optional<Outcome<SearchAnswer>> answer = runner_->Take();
  if (!answer) return std::nullopt;
  Ended ended;
  if (!answer->ok()) {
    ended.message = DescribeFault(answer->fault());
    return ended;
  }
  // Sized by the larger file, so offsets have the same width for either side.
  const int digits = OffsetDigits(std::max(files_.size[0], files_.size[1]));
  switch (answer->value().kind) {
    case SearchAnswer::Kind::found:
      match_ = Match{side_, answer->value().offset, pattern_.size()};
      ended.found = match_;
      break;
    case SearchAnswer::Kind::none:
      ended.message = "not found: " + typed_ +
                      (direction_ == SearchDirection::forward ? " from " : " before ") + Hex(from_, digits);
      break;
    case SearchAnswer::Kind::stopped: ended.message = "search stopped"; break;
  }
  return ended;
}

std::string ViewSearch::ProgressText(const std::string names[2]) const {
  if (!runner_) return "";
  const std::uint64_t span = runner_->span();
  // An empty span counts as done, which avoids dividing by zero; 450 of 1000 gives 45.
  const std::uint64_t percent = span == 0 ? 100 : std::min<std::uint64_t>(100, runner_->searched() * 100 / span);
  return "searching " + names[side_] + " " + std::to_string(percent) + "%, Esc stops";
}

}  // namespace dumpdiff
