#include "view/session.h"

#include <algorithm>

#include "view/length_watch.h"

namespace dumpdiff {

Session::Session(const ViewedFiles& files, const SessionOptions& options)
    : files_(files), options_(options), aligned_(options.aligned) {
  if (options.charset == Charset::cp932) cp932_ = std::make_unique<Cp932Text>(options.codeset);
}

Session::~Session() = default;

// The pair is also remembered, because a comparison made later by Current() needs it too.
void Session::set_notify(void (*notify)(void*), void* context) {
  notify_ = notify;
  notify_context_ = context;
  for (auto& background : background_) {
    if (background) background->set_notify(notify, context);
  }
}

// Makes the comparison of the mode shown when it is first asked for. It is kept when the mode
// changes, so toggling back finds the earlier progress.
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

// The digits come from the larger file, so both panes have offsets of the same width.
Layout Session::CurrentLayout() const {
  return ChooseLayout(width_, height_, OffsetDigits(std::max(files_.size[0], files_.size[1])));
}

// Gives 1 when the terminal is too small, so that the callers still have a range of rows that is
// not empty.
int Session::PaneRows() const {
  const Layout layout = CurrentLayout();
  return layout.fits ? layout.rows : 1;
}

// Exact in same-offset mode and once the aligned comparison knows its end. Until then it is an
// estimate: the frontier's column plus the longer remainder. With sizes 100 and 160 and a frontier
// at bytes 40 and 50, column 55, that is 55 + max(60, 110) = 165 columns.
std::uint64_t Session::TotalRows() {
  if (!aligned_) return SameOffsetRows(files_);
  const std::uint64_t columns = Current().Read([this](const DifferenceIndex& index) {
    if (index.end()) return index.end()->column;
    const Place& f = index.frontier();
    // The inner min keeps the unsigned subtraction from wrapping if the frontier lies past the
    // file's size.
    const std::uint64_t left0 = files_.size[0] - std::min(files_.size[0], f.first);
    const std::uint64_t left1 = files_.size[1] - std::min(files_.size[1], f.second);
    return f.column + std::max(left0, left1);
  });
  return RowsOfColumns(columns);
}

// The top row that puts the last row at the bottom of the pane, or 0 when everything fits.
std::uint64_t Session::MaxTop() {
  const std::uint64_t total = TotalRows();
  const std::uint64_t rows = static_cast<std::uint64_t>(PaneRows());
  return total > rows ? total - rows : 0;
}

// Clamps the row, so callers may pass one past the end, then reports the new range to the
// comparison.
void Session::MoveTo(std::uint64_t row) {
  top_row_ = std::min(row, MaxTop());
  TellWant();
}

void Session::MoveBy(std::int64_t rows) {
  if (rows < 0) {
    // Rows are unsigned, so the step back is compared before subtracting: from row 2, a step of -3
    // stops at 0 and does not wrap.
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

// Compares half-open column ranges: a difference that ends exactly where the top row begins is not
// visible, while one that reaches a single column into it is.
bool Session::Visible(const Difference& d) const {
  const std::uint64_t top = top_row_ * kRowColumns;
  const std::uint64_t bottom = (top_row_ + static_cast<std::uint64_t>(PaneRows())) * kRowColumns;
  return d.column < bottom && d.column + d.columns() > top;
}

// A difference lands on a row near the top, with a little of what comes
// before it above; a step forward never moves the view up.
void Session::Land(const Difference& d) {
  current_ = d;
  const std::uint64_t context = static_cast<std::uint64_t>(std::min(2, PaneRows() / 4));
  const std::uint64_t row = d.column / kRowColumns;
  goal_ = Goal{};
  const std::uint64_t top = row > context ? row - context : 0;
  MoveTo(forward_ ? std::max(top, top_row_) : top);
}

std::optional<Difference> Session::Shown() {
  if (current_ && Visible(*current_)) return current_;
  const std::uint64_t top = top_row_ * kRowColumns;
  const std::uint64_t bottom = (top_row_ + static_cast<std::uint64_t>(PaneRows())) * kRowColumns;
  return Current().Read([&](const DifferenceIndex& index) -> std::optional<Difference> {
    Difference d;
    if (index.FirstEndingAfter(top, d) == DifferenceIndex::Answer::found && d.column < bottom) return d;
    return std::nullopt;
  });
}

void Session::Begin(Goal::Kind kind, std::uint64_t value, bool forward) {
  goal_ = Goal{kind, value};
  forward_ = forward;
  stands_on_top_row_ = false;
  jump_progress_ = 0;
  jump_shown_ = false;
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
  if (step.restart) {
    background.RestartFrom(*step.restart);
    // A jump's progress begins where its run does; once shown, a later
    // restart (a step back by number after a look by column) never shows
    // it less.
    if (!jump_shown_) jump_progress_ = step.restart->first;
  }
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
      stands_on_top_row_ = true;
      if (toggled_ && !toggled_->landed) toggled_->landed = top_row_;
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

// Resolve() goes first, so the comparison is told the goal that is left after it.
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
    stands_on_top_row_ = true;
    return;
  }
  Begin(side == 0 ? Goal::Kind::first : Goal::Kind::second, offset);
}

// Keeps the place: the top row's first byte of FILE1 (or, where FILE1 has
// ended, of FILE2) stays on the top row; a toggle back, with the view not
// moved since, goes back to the very row it left.
void Session::Toggle() {
  const ToggledFrom from{aligned_, top_row_, std::nullopt};
  if (toggled_ && toggled_->aligned != aligned_ && toggled_->landed == top_row_) {
    const std::uint64_t row = toggled_->top_row;
    goal_ = Goal{};
    current_.reset();
    TellWant();
    aligned_ = !aligned_;
    toggled_ = from;
    toggled_->landed = row;
    MoveTo(row);
    return;
  }
  toggled_ = from;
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
    toggled_->landed = top_row_;
  } else {
    top_row_ = 0;
    Begin(side == 0 ? Goal::Kind::first : Goal::Kind::second, offset);
  }
}

void Session::PressInPrompt(Key key, char c) {
  const OffsetPrompt::Answer answer = prompt_.Press(key, c);
  switch (answer.kind) {
    case OffsetPrompt::Answer::Kind::go: GoTo(answer.side, answer.offset); break;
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
  stands_on_top_row_ = false;
  return true;
}

// The help screen's lines shown at once: all of them, or where they do not
// fit, all but the last line, which tells where they are.
std::size_t Session::HelpRowsShown(std::size_t count, int height) {
  const std::size_t lines = static_cast<std::size_t>(std::max(height, 1));
  return count <= lines ? count : std::max<std::size_t>(lines - 1, 1);
}

// The keys that scroll the help screen; false for every other key.
bool Session::ScrollHelp(Key key) {
  const std::size_t count = HelpLines(width_).size();
  const std::size_t shown = HelpRowsShown(count, height_);
  const std::size_t last = count - shown;
  const std::size_t page = std::max<std::size_t>(shown - 1, 1);
  switch (key) {
    case Key::up: help_top_ = help_top_ > 0 ? help_top_ - 1 : 0; break;
    case Key::down:
    case Key::enter: help_top_ += 1; break;
    case Key::wheel_up: help_top_ = help_top_ > 3 ? help_top_ - 3 : 0; break;
    case Key::wheel_down: help_top_ += 3; break;
    case Key::page_up: help_top_ = help_top_ > page ? help_top_ - page : 0; break;
    case Key::page_down: help_top_ += page; break;
    case Key::home: help_top_ = 0; break;
    case Key::end: help_top_ = last; break;
    default: return false;
  }
  help_top_ = std::min(help_top_, last);
  return true;
}

// n and N step from the difference landed on; after a jump to an offset,
// from the one on the top row, where the view now stands. Else n goes to
// the first that begins on the screen or below it, and N to the last that
// begins above it; at the end, the last that begins on the screen, so that
// N from the end visits the last difference first.
void Session::Next() {
  if (const std::optional<Difference> from = SteppingFrom()) {
    Begin(Goal::Kind::number, from->number + 1, true);
  } else {
    Begin(Goal::Kind::after_column, top_row_ * kRowColumns, true);
  }
}

void Session::Previous() {
  const std::optional<Difference> from = SteppingFrom();
  if (!from) {
    const std::uint64_t rows = top_row_ >= MaxTop() ? static_cast<std::uint64_t>(PaneRows()) : 0;
    Begin(Goal::Kind::before_column, (top_row_ + rows) * kRowColumns);
  } else if (from->number == 0) {
    message_ = "no earlier difference";
  } else {
    Begin(Goal::Kind::number, from->number - 1);
  }
}

std::optional<Difference> Session::SteppingFrom() {
  if (current_ && Visible(*current_)) return current_;
  if (!stands_on_top_row_) return std::nullopt;
  const std::optional<Difference> shown = Shown();
  if (shown && shown->column < (top_row_ + 1) * kRowColumns) return shown;
  return std::nullopt;
}

bool Session::Press(Key key, char c) {
  const bool no_key = key == Key::resize || key == Key::none;
  if (help_ && !no_key) {
    if (!ScrollHelp(key)) help_ = false;
    return true;
  }
  if (prompt_.open()) {
    PressInPrompt(key, c);
    return true;
  }
  if (!no_key) message_.clear();
  if (!no_key && key != Key::toggle && key != Key::tab) toggled_.reset();
  if (key == Key::mouse) {
    mouse_ = !mouse_;
    message_ = mouse_ ? "mouse wheel on (Shift selects in most terminals)"
                      : "mouse off: the terminal selects and scrolls as its own; m takes the wheel back";
    return true;
  }
  // While a jump waits, only Esc (which stops it), quitting and the
  // mouse are taken.
  if (waiting() && !no_key && key != Key::escape && key != Key::quit) return true;
  if (Scroll(key)) return true;
  switch (key) {
    case Key::end:
      if (aligned_) {
        Begin(Goal::Kind::end, 0);
      } else {
        current_.reset();
        stands_on_top_row_ = false;
        MoveTo(MaxTop());
      }
      break;
    case Key::next: Next(); break;
    case Key::previous: Previous(); break;
    case Key::go_first: prompt_.Open(0, files_.size); break;
    case Key::go_second: prompt_.Open(1, files_.size); break;
    case Key::toggle:
    case Key::tab: Toggle(); break;
    case Key::help:
      help_ = true;
      help_top_ = 0;
      break;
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
  // Clamps again, since a taller pane lowers the last top row: of 100 rows, a pane growing from 20
  // to 30 moves it from 80 to 70.
  MoveTo(top_row_);
}

Grid Session::BuildGrid() {
  const int rows = PaneRows();
  Background& background = Current();
  std::optional<Place> restart;
  const AlignmentSpan span = background.Read([&](const DifferenceIndex& index) {
    return index.Lookup(top_row_ * kRowColumns, static_cast<std::uint64_t>(rows) * kRowColumns, &restart);
  });
  // The drawing's own restart yields to a waiting jump's run; meanwhile the
  // place still shown is drawn as it was.
  if (restart) background.ShowFrom(*restart);
  // The same-offset grid needs nothing of the comparison, but the status
  // line names the run on the screen.
  if (!aligned_) return BuildSameOffsetGrid(files_, top_row_, rows);
  if (restart && waiting() && shown_grid_ && shown_grid_->aligned && shown_grid_->top_row == top_row_ &&
      shown_grid_->rows == rows) {
    return shown_grid_->grid;
  }
  Grid grid = BuildAlignedGrid(files_, span, top_row_, rows);
  if (!restart) shown_grid_ = ShownGrid{true, top_row_, rows, grid};
  return grid;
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
  } else if (std::optional<std::string> change = LengthChange(files_, options_.names)) {
    facts.fault = *change;
  }
  if (!grid.rows.empty()) {
    facts.top[0] = grid.rows.front().side[0].offset;
    facts.top[1] = grid.rows.front().side[1].offset;
  }
  background.Read([&](const DifferenceIndex& index) {
    facts.complete = index.complete();
    facts.found = index.end() ? index.end()->before : index.frontier().before;
    facts.reached = index.reached_first();
    return 0;
  });
  if (const std::optional<Difference> shown = Shown()) {
    facts.shown = background.Read([&](const DifferenceIndex& index) { return index.Whole(*shown); });
  }
  facts.waiting = waiting();
  // A waiting jump's progress never goes back.
  jump_progress_ = std::max(jump_progress_, background.progress_first());
  jump_shown_ = waiting();
  facts.progress = jump_progress_;
  facts.first_size = files_.size[0];
  facts.empty[0] = files_.size[0] == 0;
  facts.empty[1] = files_.size[1] == 0;
  facts.merge_given = options_.merge_given;
  facts.merge_gap = options_.merge_gap;
  return facts;
}

void Session::RenderHelp(Screen& screen) {
  const std::vector<std::string> lines = HelpLines(screen.width());
  const std::size_t shown = HelpRowsShown(lines.size(), screen.height());
  help_top_ = std::min(help_top_, lines.size() - shown);
  for (std::size_t i = 0; i < shown; ++i) screen.Put(0, static_cast<int>(i), lines[help_top_ + i], Style::plain);
  if (shown < lines.size()) {
    const std::string where = HelpScrollLine(help_top_, shown, lines.size(), screen.width());
    screen.Put(0, screen.height() - 1, where + std::string(static_cast<std::size_t>(screen.width()), ' '),
               Style::status);
  }
}

void Session::Render(Screen& screen) {
  const Layout layout = CurrentLayout();
  if (!layout.fits) {
    int y = 0;
    for (const std::string& line : TooSmallLines(layout.digits, screen.width(), screen.height())) {
      screen.Put(0, y++, line, Style::plain);
    }
    return;
  }
  if (help_) {
    RenderHelp(screen);
    return;
  }
  const Grid grid = BuildGrid();
  if (grid.fault) {
    if (!read_fault_) read_fault_ = grid.fault;
    shown_fault_ = grid.fault;
  }
  DrawPanes(screen, layout, grid, options_.names, options_.charset, cp932_.get());
  const std::string status = StatusLine(GatherStatus(grid, layout.digits), screen.width());
  screen.Put(0, layout.status_y, status + std::string(static_cast<std::size_t>(screen.width()), ' '), Style::status);
  if (prompt_.open()) {
    const PromptText prompt =
        PromptLine(options_.names[prompt_.side()], prompt_.typed(), prompt_.note(), screen.width());
    screen.Put(0, layout.help_y, prompt.text, Style::plain);
    screen.PlaceCursor(prompt.cursor, layout.help_y);
  } else {
    screen.Put(0, layout.help_y, KeyLine(), Style::help);
  }
}

}  // namespace dumpdiff
