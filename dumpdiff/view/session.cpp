#include "view/session.h"

#include <algorithm>

namespace dumpdiff {

Session::Session(const FilePair& files, const SessionOptions& options)
    : files_(files), options_(options), aligned_(options.aligned) {
  if (options.charset == Charset::cp932) cp932_ = std::make_unique<Cp932Text>(options.codeset);
}

Session::~Session() = default;

void Session::set_notify(void (*notify)(void*), void* context) {
  notify_ = notify;
  notify_context_ = context;
  for (auto& background : background_) {
    if (background) background->set_notify(notify, context);
  }
}

Background& Session::Current() {
  std::unique_ptr<Background>& background = background_[aligned_ ? 1 : 0];
  if (!background) {
    BackgroundOptions options = options_.background;
    options.aligned = aligned_;
    options.merge_gap = options_.merge_gap;
    background = std::make_unique<Background>(files_, options);
    if (notify_) background->set_notify(notify_, notify_context_);
  }
  return *background;
}

Layout Session::CurrentLayout() const {
  return ChooseLayout(width_, height_, OffsetDigits(std::max(files_.size[0], files_.size[1])));
}

int Session::PaneRows() const {
  const Layout layout = CurrentLayout();
  return layout.fits ? layout.rows : 1;
}

std::uint64_t Session::TotalRows() {
  if (!aligned_) return SameOffsetRows(files_);
  const std::uint64_t columns = Current().Read([this](const DifferenceIndex& index) {
    if (index.end()) return index.end()->column;
    const Place& f = index.frontier();
    const std::uint64_t left0 = files_.size[0] - std::min(files_.size[0], f.first);
    const std::uint64_t left1 = files_.size[1] - std::min(files_.size[1], f.second);
    return f.column + std::max(left0, left1);
  });
  return RowsOfColumns(columns);
}

std::uint64_t Session::MaxTop() {
  const std::uint64_t total = TotalRows();
  const std::uint64_t rows = static_cast<std::uint64_t>(PaneRows());
  return total > rows ? total - rows : 0;
}

void Session::MoveTo(std::uint64_t row) {
  top_row_ = std::min(row, MaxTop());
  TellWant();
}

void Session::MoveBy(std::int64_t rows) {
  if (rows < 0) {
    const std::uint64_t back = static_cast<std::uint64_t>(-rows);
    MoveTo(top_row_ > back ? top_row_ - back : 0);
  } else {
    MoveTo(top_row_ + static_cast<std::uint64_t>(rows));
  }
}

void Session::TellWant() {
  const std::uint64_t rows = static_cast<std::uint64_t>(PaneRows());
  Current().Want(top_row_ * kRowColumns, (top_row_ + rows) * kRowColumns, goal_);
}

bool Session::Visible(const Difference& d) const {
  const std::uint64_t top = top_row_ * kRowColumns;
  const std::uint64_t bottom = (top_row_ + static_cast<std::uint64_t>(PaneRows())) * kRowColumns;
  return d.column < bottom && d.column + d.columns() > top;
}

// A difference lands on a row near the top, with a little of what comes
// before it above.
void Session::Land(const Difference& d) {
  current_ = d;
  const std::uint64_t context = static_cast<std::uint64_t>(std::min(2, PaneRows() / 4));
  const std::uint64_t row = d.column / kRowColumns;
  goal_ = Goal{};
  MoveTo(row > context ? row - context : 0);
}

void Session::Begin(Goal::Kind kind, std::uint64_t value) {
  goal_ = Goal{kind, value};
  message_.clear();
  Resolve();
  TellWant();
}

// Lands the jump when the index can tell where, and restarts the comparison
// where the jump says.
void Session::Resolve() {
  if (!waiting()) return;
  Background& background = Current();
  if (std::optional<Fault> fault = background.fault()) {
    goal_ = Goal{};
    message_ = DescribeFault(*fault);
    return;
  }
  const Goal goal = goal_;
  const JumpStep step = background.Read([&](const DifferenceIndex& index) { return StepJump(index, goal); });
  if (step.restart) background.RestartFrom(*step.restart);
  goal_ = step.goal;
  using Landing = JumpStep::Landing;
  switch (step.landing) {
    case Landing::waiting: break;
    case Landing::difference: Land(step.difference); break;
    case Landing::end:
      current_.reset();
      MoveTo(MaxTop());
      break;
    case Landing::column:
      current_.reset();
      MoveTo(step.column / kRowColumns);
      break;
    case Landing::no_more: message_ = "no more differences"; break;
    case Landing::none_earlier: message_ = "no earlier difference"; break;
  }
}

void Session::Stop() {
  if (!waiting()) return;
  goal_ = Goal{};
  message_ = "stopped";
  TellWant();
}

bool Session::compared_all() {
  return Current().Read([](const DifferenceIndex& index) { return index.complete(); });
}

void Session::Update() {
  Resolve();
  TellWant();
}

void Session::GoTo(int side, std::uint64_t offset) {
  const std::uint64_t size = files_.size[side];
  if (size == 0) return;
  offset = std::min(offset, size - 1);
  if (!aligned_) {
    current_.reset();
    goal_ = Goal{};
    MoveTo(offset / kRowColumns);
    return;
  }
  Begin(side == 0 ? Goal::Kind::first : Goal::Kind::second, offset);
}

// Keeps the place: the top row's first byte of FILE1 (or, where FILE1 has
// ended, of FILE2) stays on the top row.
void Session::Toggle() {
  const Grid grid = BuildGrid();
  int side = 0;
  std::uint64_t offset = 0;
  if (!grid.rows.empty()) {
    const GridRow& top = grid.rows.front();
    side = top.side[0].offset < files_.size[0] || files_.size[1] <= files_.size[0] ? 0 : 1;
    offset = top.side[side].offset;
  }
  goal_ = Goal{};
  current_.reset();
  TellWant();
  aligned_ = !aligned_;
  if (offset >= files_.size[side]) offset = files_.size[side] == 0 ? 0 : files_.size[side] - 1;
  if (!aligned_) {
    MoveTo(offset / kRowColumns);
  } else {
    top_row_ = 0;
    Begin(side == 0 ? Goal::Kind::first : Goal::Kind::second, offset);
  }
}

void Session::PressInPrompt(Key key, char c) {
  const OffsetPrompt::Answer answer = prompt_.Press(key, c);
  switch (answer.kind) {
    case OffsetPrompt::Answer::Kind::go: GoTo(answer.side, answer.offset); break;
    case OffsetPrompt::Answer::Kind::refused: message_ = answer.message; break;
    case OffsetPrompt::Answer::Kind::editing:
    case OffsetPrompt::Answer::Kind::cancelled: break;
  }
}

// The keys that move the view by rows; false for every other key.
bool Session::Scroll(Key key) {
  const std::int64_t page = std::max(1, PaneRows() - 1);
  switch (key) {
    case Key::up: MoveBy(-1); break;
    case Key::down:
    case Key::enter: MoveBy(1); break;
    case Key::wheel_up: MoveBy(-3); break;
    case Key::wheel_down: MoveBy(3); break;
    case Key::page_up: MoveBy(-page); break;
    case Key::page_down: MoveBy(page); break;
    case Key::home: MoveTo(0); break;
    default: return false;
  }
  current_.reset();
  return true;
}

void Session::Next() {
  const std::uint64_t from =
      current_ && Visible(*current_) ? current_->column + current_->columns() : top_row_ * kRowColumns;
  Begin(Goal::Kind::after_column, from);
}

void Session::Previous() {
  if (!current_ || !Visible(*current_)) {
    Begin(Goal::Kind::before_column, top_row_ * kRowColumns);
  } else if (current_->number == 0) {
    message_ = "no earlier difference";
  } else {
    Begin(Goal::Kind::number, current_->number - 1);
  }
}

bool Session::Press(Key key, char c) {
  const bool no_key = key == Key::resize || key == Key::none;
  if (help_ && !no_key) {
    help_ = false;
    return true;
  }
  if (prompt_.open()) {
    PressInPrompt(key, c);
    return true;
  }
  if (!no_key) message_.clear();
  // While a jump waits, only Esc (which stops it) and quitting are taken.
  if (waiting() && !no_key && key != Key::escape && key != Key::quit) return true;
  if (Scroll(key)) return true;
  switch (key) {
    case Key::end:
      if (aligned_) {
        Begin(Goal::Kind::end, 0);
      } else {
        current_.reset();
        MoveTo(MaxTop());
      }
      break;
    case Key::next: Next(); break;
    case Key::previous: Previous(); break;
    case Key::go_first: prompt_.Open(0); break;
    case Key::go_second: prompt_.Open(1); break;
    case Key::toggle:
    case Key::tab: Toggle(); break;
    case Key::help: help_ = true; break;
    case Key::escape: Stop(); break;
    case Key::quit: return false;
    case Key::resize: MoveTo(top_row_); break;
    default: break;
  }
  return true;
}

void Session::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  MoveTo(top_row_);
}

Grid Session::BuildGrid() {
  const int rows = PaneRows();
  if (!aligned_) return BuildSameOffsetGrid(files_, top_row_, rows);
  Background& background = Current();
  std::optional<Place> restart;
  const Stretch stretch = background.Read([&](const DifferenceIndex& index) {
    return index.Lookup(top_row_ * kRowColumns, static_cast<std::uint64_t>(rows) * kRowColumns, &restart);
  });
  if (restart) background.RestartFrom(*restart);
  return BuildAlignedGrid(files_, stretch, top_row_, rows);
}

StatusFacts Session::GatherStatus(const Grid& grid, int digits) {
  Background& background = Current();
  StatusFacts facts;
  facts.names = options_.names;
  facts.aligned = aligned_;
  facts.digits = digits;
  facts.message = message_;
  if (grid.fault) {
    facts.fault = DescribeFault(*grid.fault);
  } else if (std::optional<Fault> fault = background.fault()) {
    facts.fault = DescribeFault(*fault);
  }
  if (!grid.rows.empty()) {
    facts.top[0] = grid.rows.front().side[0].offset;
    facts.top[1] = grid.rows.front().side[1].offset;
  }
  const std::uint64_t top = top_row_ * kRowColumns;
  const std::uint64_t bottom = (top_row_ + static_cast<std::uint64_t>(PaneRows())) * kRowColumns;
  background.Read([&](const DifferenceIndex& index) {
    facts.complete = index.complete();
    facts.found = index.end() ? index.end()->before : index.frontier().before;
    facts.reached = index.reached_first();
    Difference d;
    if (current_ && Visible(*current_)) {
      facts.shown = current_;
    } else if (index.FirstEndingAfter(top, d) == DifferenceIndex::Answer::found && d.column < bottom) {
      facts.shown = d;
    }
    return 0;
  });
  facts.waiting = waiting();
  facts.progress = background.progress_first();
  facts.first_size = files_.size[0];
  facts.merge_given = options_.merge_given;
  facts.merge_gap = options_.merge_gap;
  return facts;
}

void Session::Render(Screen& screen) {
  const Layout layout = CurrentLayout();
  if (!layout.fits) {
    screen.Put(0, 0, TooSmallText(layout.digits), Style::plain);
    return;
  }
  if (help_) {
    int y = 0;
    for (const std::string& line : HelpLines()) screen.Put(0, y++, line, Style::plain);
    return;
  }
  const Grid grid = BuildGrid();
  if (grid.fault) {
    if (!read_fault_) read_fault_ = grid.fault;
    shown_fault_ = grid.fault;
  }
  DrawPanes(screen, layout, grid, options_.names, options_.charset, cp932_.get());
  const std::string status = StatusLine(GatherStatus(grid, layout.digits));
  screen.Put(0, layout.status_y, status + std::string(static_cast<std::size_t>(screen.width()), ' '), Style::status);
  if (prompt_.open()) {
    screen.Put(0, layout.help_y, PromptLine(options_.names[prompt_.side()], prompt_.typed()), Style::plain);
  } else {
    screen.Put(0, layout.help_y, KeyLine(), Style::help);
  }
}

}  // namespace dumpdiff
