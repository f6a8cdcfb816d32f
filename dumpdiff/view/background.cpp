#include "view/background.h"

#include <algorithm>

#include "scan/scan.h"
#include "settings/core_options.h"
#include "shifts/align.h"
#include "view/source_from.h"

namespace dumpdiff {
namespace {

// What the view asks of either core, as the listing asks it.
CompareSettings SettingsOf(const BackgroundOptions& options) {
  CompareSettings settings;
  settings.threads = options.threads;
  settings.read_size = options.read_size;
  settings.window = options.window;
  settings.merge_gap = options.merge_gap;
  return settings;
}

// A run wakes the view for each difference that lands on the screen and
// when it reaches what a jump waits for; else at most this often, for the
// progress shown. Waking it for every difference found would cost the
// view a drawing, and the run a system call, for each.
constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr unsigned kClockEvery = 256;

// The aligner's hunks, each laid out on its own. With --merge (GAP not 0)
// those at most GAP equal bytes apart are one difference, as HunkMerger
// joins them for the listing, but each keeps its own place in the layout.
class AlignedSink final : public HunkSink {
 public:
  AlignedSink(Background& background, const Place& from, std::uint64_t gap)
      : background_(background), from_(from), gap_(gap) {}
  void OnHunk(const Hunk& hunk, const HunkContext*, const HunkContext*) override {
    Hunk absolute = hunk;
    absolute.first_offset += from_.first;
    absolute.second_offset += from_.second;
    // The stretch between two hunks has the same length in both files.
    const bool joins = gap_ != 0 && any_ && hunk.first_offset - end_ <= gap_;
    any_ = true;
    end_ = hunk.first_offset + hunk.first_length;
    background_.Deliver(absolute, std::max(hunk.first_length, hunk.second_length), 0, !joins);
  }
  void OnProgress(std::uint64_t passed) override { background_.Progress(from_.first + passed); }

 private:
  Background& background_;
  Place from_;
  std::uint64_t gap_;
  bool any_ = false;       // a hunk came in this run
  std::uint64_t end_ = 0;  // FILE1's offset past the last one, from the run's start
};

class RunSink final : public ScanSink {
 public:
  RunSink(Background& background, const Place& from) : background_(background), from_(from) {}
  void OnRun(const Run& run) override {
    const std::uint64_t length = run.last - run.first + 1;
    Hunk hunk{from_.first + run.first, length, from_.first + run.first, length};
    background_.Deliver(hunk, run.count, run.only_in);
  }
  void OnProgress(std::uint64_t compared) override { background_.Progress(from_.first + compared); }

 private:
  Background& background_;
  Place from_;
};

}  // namespace

Background::Background(const ViewedFiles& files, const BackgroundOptions& options)
    : files_(files), options_(options), index_(options.limits) {
  thread_ = std::thread([this] { Loop(); });
}

Background::~Background() {
  {
    // Both flags change under the lock; otherwise a waiter could test its condition, miss the
    // change and sleep through the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Background::set_notify(void (*notify)(void*), void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  notify_ = notify;
  notify_context_ = context;
}

// Called with mutex_ held, so the callback must not call Read, Want or another method that locks
// it: that would deadlock.
void Background::Notify() {
  if (notify_) notify_(notify_context_);
}

void Background::Want(std::uint64_t first_column, std::uint64_t last_column, Goal goal) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    want_first_ = first_column;
    want_last_ = last_column;
    goal_ = goal;
    // Behind the view only a few are kept once the room fills; a new run
    // from a checkpoint finds the others again.
    if (index_.kept_differences() >= options_.limits.most_differences / 2) {
      index_.DropBefore(first_column, options_.limits.most_differences / 8);
    }
  }
  wake_.notify_all();
}

void Background::RestartFrom(const Place& p) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    RestartLocked(p);
  }
  wake_.notify_all();
}

void Background::ShowFrom(const Place& p) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (goal_.kind != Goal::Kind::none) return;
    RestartLocked(p);
  }
  wake_.notify_all();
}

void Background::RestartLocked(const Place& p) {
  if (restart_ ? *restart_ == p : index_.dense_start() == p) return;
  restart_ = p;
  stop_ = true;
}

bool Background::TimeToTell(bool shown_or_reached) {
  // The clock only every so many differences: dense pairs bring hundreds of
  // thousands of them in a tenth of a second.
  if (!shown_or_reached && ++untold_ % kClockEvery != 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!shown_or_reached && now - told_at_ < kProgressInterval) return false;
  told_at_ = now;
  return true;
}

std::optional<Fault> Background::fault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}

std::uint64_t Background::progress_first() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return restart_ ? restart_->first : progress_first_.load();
}

bool Background::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !idle_;
}

bool Background::WantedLocked() const {
  if (index_.complete() || fault_) return false;
  const Place& frontier = index_.frontier();
  switch (goal_.kind) {
    case Goal::Kind::end: return true;
    case Goal::Kind::after_column:
    case Goal::Kind::before_column: return frontier.column <= goal_.value;
    case Goal::Kind::number: return frontier.before <= goal_.value;
    case Goal::Kind::first: return frontier.first <= goal_.value;
    case Goal::Kind::second: return frontier.second <= goal_.value;
    case Goal::Kind::none: break;
  }
  if (index_.kept_differences() >= options_.limits.most_differences / 2) return false;
  // How far the run has come, as a column: past its last difference the
  // files are paired as that difference left them.
  const std::uint64_t passed = progress_first_.load();
  const std::uint64_t column = frontier.column + (passed > frontier.first ? passed - frontier.first : 0);
  return column < want_last_ + options_.ahead_columns;
}

void Background::WaitWhileNotWanted(std::unique_lock<std::mutex>& lock) {
  // The sinks' calls end here, so this wait holds up the comparison in place, and it goes on later
  // without a new run.
  wake_.wait(lock, [this] { return quit_ || stop_.load() || restart_.has_value() || WantedLocked(); });
  if (restart_ || quit_) stop_ = true;
}

void Background::Deliver(const Hunk& hunk, std::uint64_t count, int only_in, bool opens) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_) return;
  const Place& frontier = index_.frontier();
  Difference d;
  d.hunk = hunk;
  d.column = frontier.column + (hunk.first_offset - frontier.first);
  d.number = opens || frontier.before == 0 ? frontier.before : frontier.before - 1;
  d.count = count;
  d.only_in = only_in;
  d.opens = opens || frontier.before == 0;
  index_.Add(d);
  index_.set_reached_first(hunk.first_offset + hunk.first_length);
  const bool shown = d.column < want_last_ && d.column + d.columns() > want_first_;
  if (TimeToTell(shown || !WantedLocked())) Notify();
  WaitWhileNotWanted(lock);
}

void Background::Progress(std::uint64_t first_offset) {
  std::unique_lock<std::mutex> lock(mutex_);
  progress_first_ = first_offset;
  index_.set_reached_first(first_offset);
  if (TimeToTell(!WantedLocked())) Notify();
  WaitWhileNotWanted(lock);
}

void Background::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || restart_.has_value() || WantedLocked(); });
    if (quit_) return;
    if (restart_) {
      index_.Restart(*restart_);
      restart_.reset();
      fault_.reset();
      if (index_.complete()) {
        // Started again at the end: nothing to run, but the view waits to
        // hear that all is known.
        progress_first_ = files_.size[0];
        Notify();
        continue;
      }
    }
    const Place from = index_.frontier();
    run_start_ = from;
    progress_first_ = from.first;
    told_at_ = std::chrono::steady_clock::now();
    stop_ = false;
    idle_ = false;
    lock.unlock();

    std::optional<Fault> failed;
    {
      SourceFrom first(*files_.file[0], from.first, stop_);
      SourceFrom second(*files_.file[1], from.second, stop_);
      if (options_.aligned) {
        const AlignOptions align = AlignOptionsOf(SettingsOf(options_));
        AlignedSink sink(*this, from, options_.merge_gap);
        Outcome<AlignSummary> outcome = Align(first, second, align, sink);
        if (!outcome.ok()) failed = outcome.fault();
      } else {
        const ScanOptions scan = ScanOptionsOf(SettingsOf(options_));
        RunSink sink(*this, from);
        Outcome<ScanSummary> outcome = Scan(first, second, scan, sink);
        if (!outcome.ok()) failed = outcome.fault();
      }
    }

    lock.lock();
    idle_ = true;
    if (stop_) continue;  // abandoned: a new run or the end was asked for
    if (failed) {
      fault_ = failed;
    } else {
      const Place& frontier = index_.frontier();
      const std::uint64_t left[2] = {files_.size[0] - std::min(files_.size[0], frontier.first),
                                     files_.size[1] - std::min(files_.size[1], frontier.second)};
      index_.Complete(Forward(frontier, std::max(left[0], left[1])));
      index_.set_reached_first(files_.size[0]);
    }
    Notify();
  }
}

}  // namespace dumpdiff
