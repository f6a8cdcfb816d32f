#include "view/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dumpdiff {
namespace {

const char* const kKeyHelp = "n/N next/prev diff  o/O go to offset  s align  g/G start/end  ? help  q quit";

const char* const kHelpLines[] = {
    "dumpdiff --view: keys",
    "",
    "  Down, j, Enter      one row down            Up, k         one row up",
    "  Page Down, Space, f a page down             Page Up, b    a page up",
    "  Home, g, <          the start               End, G, >     the end",
    "  mouse wheel         three rows",
    "  n                   next difference         N, p          previous difference",
    "  o                   go to an offset of FILE1 (hexadecimal; Tab: the other file)",
    "  O                   go to an offset of FILE2",
    "  s, Tab              aligned mode on or off (follow inserted and deleted bytes)",
    "  Esc                 stop a jump that waits for the comparison",
    "  ?, h                this help               q             quit",
    "",
    "Cells: green (or reverse video) bytes differ; -- is a gap where the other",
    "file's bytes were inserted or deleted. Any key closes this help.",
};

std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string Range(std::uint64_t offset, std::uint64_t length, int digits) {
  if (length == 0) return Hex(offset, digits);
  return Hex(offset, digits) + "-" + Hex(offset + length - 1, digits);
}

bool ParseHex(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * 16 + static_cast<std::uint64_t>(digit);
  }
  value = result;
  return true;
}

}  // namespace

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
  Goal goal;
  goal.value = pending_value_;
  switch (pending_) {
    case Pending::none: break;
    case Pending::end: goal.kind = Goal::Kind::end; break;
    case Pending::next:
    case Pending::previous_column: goal.kind = Goal::Kind::column; break;
    case Pending::number: goal.kind = Goal::Kind::number; break;
    case Pending::first: goal.kind = Goal::Kind::first; break;
    case Pending::second: goal.kind = Goal::Kind::second; break;
  }
  Current().Want(top_row_ * kRowColumns, (top_row_ + rows) * kRowColumns, goal);
}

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
  pending_ = Pending::none;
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

void Session::Begin(Pending pending, std::uint64_t value, bool forward) {
  forward_ = forward;
  pending_ = pending;
  pending_value_ = value;
  jump_progress_ = 0;
  message_.clear();
  Resolve();
  TellWant();
}

void Session::Resolve() {
  if (pending_ == Pending::none) return;
  Background& background = Current();
  if (std::optional<Fault> fault = background.fault()) {
    pending_ = Pending::none;
    message_ = DescribeFault(*fault);
    return;
  }
  using Answer = DifferenceIndex::Answer;
  struct Outcome {
    Answer answer = Answer::unknown;
    Difference found;
    std::optional<Place> place;
    std::optional<Place> restart;
    bool complete = false;
    bool total_known = false;
    std::uint64_t total = 0;
  };
  const Pending pending = pending_;
  const std::uint64_t value = pending_value_;
  const Outcome outcome = background.Read([&](const DifferenceIndex& index) {
    Outcome out;
    out.complete = index.complete();
    if (index.end()) {
      out.total_known = true;
      out.total = index.end()->before;
    }
    // Restarts from the checkpoint before C when the run going on cannot
    // reach C soon: C lies before it, or a later checkpoint is nearer.
    auto restart_toward = [&](const Place& checkpoint, std::uint64_t column) {
      if (column < index.dense_start().column || checkpoint.column > index.frontier().column) {
        out.restart = checkpoint;
      }
    };
    switch (pending) {
      case Pending::end:
        if (!out.complete) restart_toward(index.CheckpointBeforeColumn(~std::uint64_t{0}), ~std::uint64_t{0});
        break;
      case Pending::next:
      case Pending::previous_column:
        out.answer = index.FirstEndingAfter(value, out.found);
        if (out.answer == Answer::unknown) restart_toward(index.CheckpointBeforeColumn(value), value);
        break;
      case Pending::number:
        if (std::optional<Difference> d = index.Find(value)) {
          out.answer = Answer::found;
          out.found = *d;
        } else {
          // Unless the run going on is on its way there.
          const Place checkpoint = index.CheckpointBeforeNumber(value);
          if (value < index.dense_start().before || checkpoint.before > index.frontier().before) {
            out.restart = checkpoint;
          }
        }
        break;
      case Pending::first:
      case Pending::second: {
        const int side = pending == Pending::first ? 0 : 1;
        out.place = index.PlaceOfByte(side, value);
        if (!out.place) {
          const Place checkpoint = index.CheckpointBeforeByte(side, value);
          const std::uint64_t at = side == 0 ? index.dense_start().first : index.dense_start().second;
          if (value < at || checkpoint.column > index.frontier().column) out.restart = checkpoint;
        }
        break;
      }
      case Pending::none:
        break;
    }
    return out;
  });
  if (outcome.restart) {
    background.RestartFrom(*outcome.restart);
    jump_progress_ = outcome.restart->first;  // the jump's progress begins again there
  }
  switch (pending) {
    case Pending::end:
      if (outcome.complete) {
        pending_ = Pending::none;
        current_.reset();
        MoveTo(MaxTop());
      }
      break;
    case Pending::next:
      if (outcome.answer == Answer::found) Land(outcome.found);
      if (outcome.answer == Answer::none) {
        pending_ = Pending::none;
        message_ = "no more differences";
      }
      break;
    case Pending::previous_column:
      // The last difference that begins before the column: the one found
      // when it straddles it, else the one before the one found after it.
      if (outcome.answer == Answer::found && outcome.found.column < value) {
        Land(outcome.found);
      } else if (outcome.answer != Answer::unknown) {
        const std::uint64_t after = outcome.answer == Answer::found ? outcome.found.number : outcome.total;
        if (after == 0) {
          pending_ = Pending::none;
          message_ = "no earlier difference";
        } else {
          pending_ = Pending::number;
          pending_value_ = after - 1;
          Resolve();
        }
      }
      break;
    case Pending::number:
      if (outcome.answer == Answer::found) {
        Land(outcome.found);
      } else if (outcome.total_known && value >= outcome.total) {
        pending_ = Pending::none;
        message_ = "no more differences";
      }
      break;
    case Pending::first:
    case Pending::second:
      if (outcome.place) {
        pending_ = Pending::none;
        current_.reset();
        MoveTo(outcome.place->column / kRowColumns);
        if (toggled_ && !toggled_->landed) toggled_->landed = top_row_;
      }
      break;
    case Pending::none:
      break;
  }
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
    pending_ = Pending::none;
    MoveTo(offset / kRowColumns);
    return;
  }
  Begin(side == 0 ? Pending::first : Pending::second, offset);
}

// Keeps the place: the top row's first byte of FILE1 (or, where FILE1 has
// ended, of FILE2) stays on the top row.
void Session::Toggle() {
  // Back where the last toggle came from, when the view has not moved since.
  const ToggledFrom from{aligned_, top_row_, std::nullopt};
  if (toggled_ && toggled_->aligned != aligned_ && toggled_->landed == top_row_) {
    const std::uint64_t row = toggled_->top_row;
    pending_ = Pending::none;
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
  pending_ = Pending::none;
  current_.reset();
  TellWant();
  aligned_ = !aligned_;
  if (offset >= files_.size[side]) offset = files_.size[side] == 0 ? 0 : files_.size[side] - 1;
  if (!aligned_) {
    MoveTo(offset / kRowColumns);
    toggled_->landed = top_row_;
  } else {
    top_row_ = 0;
    Begin(side == 0 ? Pending::first : Pending::second, offset);
  }
}

bool Session::Press(Key key, char c) {
  if (help_ && key != Key::resize && key != Key::none) {
    help_ = false;
    return true;
  }
  if (prompting_) {
    switch (key) {
      case Key::escape: prompting_ = false; break;
      case Key::tab: prompt_side_ = 1 - prompt_side_; break;
      case Key::backspace:
        if (!prompt_text_.empty()) prompt_text_.pop_back();
        break;
      case Key::enter: {
        prompting_ = false;
        std::uint64_t offset = 0;
        if (ParseHex(prompt_text_, offset)) {
          GoTo(prompt_side_, offset);
        } else {
          message_ = "not a hexadecimal offset: '" + prompt_text_ + "'";
        }
        break;
      }
      default:
        if (prompt_text_.size() < 16 && std::isxdigit(static_cast<unsigned char>(c))) prompt_text_ += c;
        break;
    }
    return true;
  }
  const std::int64_t page = std::max(1, PaneRows() - 1);
  if (key != Key::resize && key != Key::none) message_.clear();
  if (key != Key::toggle && key != Key::tab && key != Key::resize && key != Key::none) toggled_.reset();
  // While a jump waits, only Esc (which stops it) and quitting are taken.
  if (pending_ != Pending::none && key != Key::escape && key != Key::quit && key != Key::resize &&
      key != Key::none) {
    return true;
  }
  switch (key) {
    case Key::up: current_.reset(); MoveBy(-1); break;
    case Key::down:
    case Key::enter: current_.reset(); MoveBy(1); break;
    case Key::wheel_up: current_.reset(); MoveBy(-3); break;
    case Key::wheel_down: current_.reset(); MoveBy(3); break;
    case Key::page_up: current_.reset(); MoveBy(-page); break;
    case Key::page_down: current_.reset(); MoveBy(page); break;
    case Key::home: current_.reset(); MoveTo(0); break;
    case Key::end:
      if (aligned_) {
        Begin(Pending::end, 0);
      } else {
        current_.reset();
        MoveTo(MaxTop());
      }
      break;
    case Key::next: {
      // The one after the difference that the status line names, so that
      // n never stays on it nor goes back to one that begins above.
      if (const std::optional<Difference> shown = Shown()) {
        Begin(Pending::number, shown->number + 1, true);
      } else {
        Begin(Pending::next, top_row_ * kRowColumns, true);
      }
      break;
    }
    case Key::previous:
      if (const std::optional<Difference> shown = Shown()) {
        if (shown->number == 0) {
          message_ = "no earlier difference";
        } else {
          Begin(Pending::number, shown->number - 1);
        }
      } else {
        Begin(Pending::previous_column, top_row_ * kRowColumns);
      }
      break;
    case Key::go_first:
    case Key::go_second:
      prompting_ = true;
      prompt_side_ = key == Key::go_first ? 0 : 1;
      prompt_text_.clear();
      break;
    case Key::toggle:
    case Key::tab: Toggle(); break;
    case Key::help: help_ = true; break;
    case Key::escape:
      if (pending_ != Pending::none) {
        pending_ = Pending::none;
        message_ = "stopped";
        TellWant();
      }
      break;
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
  Background& background = Current();
  if (!aligned_) {
    // The grid needs nothing of the comparison, but the status line names
    // the run on the screen.
    std::optional<Place> restart;
    background.Read([&](const DifferenceIndex& index) {
      return index.Lookup(top_row_ * kRowColumns, static_cast<std::uint64_t>(rows) * kRowColumns, &restart);
    });
    if (restart) background.ShowFrom(*restart);
    return BuildSameOffsetGrid(files_, top_row_, rows);
  }
  std::optional<Place> restart;
  const Stretch stretch = background.Read([&](const DifferenceIndex& index) {
    return index.Lookup(top_row_ * kRowColumns, static_cast<std::uint64_t>(rows) * kRowColumns, &restart);
  });
  if (restart) {
    background.ShowFrom(*restart);
    if (waiting() && shown_grid_ && shown_grid_->aligned && shown_grid_->top_row == top_row_ &&
        shown_grid_->rows == rows) {
      return shown_grid_->grid;
    }
  }
  Grid grid = BuildAlignedGrid(files_, stretch, top_row_, rows);
  if (!restart) shown_grid_ = ShownGrid{true, top_row_, rows, grid};
  return grid;
}

std::string Session::StatusText() {
  const int digits = OffsetDigits(std::max(files_.size[0], files_.size[1]));
  std::string text = options_.names[0] + " | " + options_.names[1] + (aligned_ ? "  aligned" : "  same offsets");
  Background& background = Current();
  struct Known {
    std::optional<Difference> shown;
    std::uint64_t found = 0;
    bool complete = false;
    std::uint64_t reached = 0;
  };
  Known known = background.Read([&](const DifferenceIndex& index) {
    Known k;
    k.complete = index.complete();
    k.found = index.end() ? index.end()->before : index.frontier().before;
    k.reached = index.reached_first();
    return k;
  });
  known.shown = Shown();
  if (known.shown) {
    const Difference& d = *known.shown;
    const char* kind = "differ";
    if (aligned_) {
      const HunkKind hunk_kind = d.hunk.kind();
      kind = hunk_kind == HunkKind::inserted ? "inserted" : hunk_kind == HunkKind::deleted ? "deleted" : "changed";
    }
    text += std::string("  ") + (aligned_ ? "hunk " : "run ") + std::to_string(d.number + 1) + "/" +
            std::to_string(known.found) + (known.complete ? "" : "+") + " " +
            Range(d.hunk.first_offset, d.hunk.first_length, digits);
    if (aligned_) {
      text += " " + Range(d.hunk.second_offset, d.hunk.second_length, digits) + " " + kind;
    } else if (d.only_in != 0) {
      text += " " + std::to_string(d.count) + " only in " + options_.names[d.only_in - 1];
    } else {
      text += " " + std::to_string(d.count);
    }
  }
  if (pending_ != Pending::none) {
    const std::uint64_t at = std::max(jump_progress_, background.progress_first());
    jump_progress_ = at;
    const unsigned percent =
        files_.size[0] == 0 ? 100u : static_cast<unsigned>(std::min<std::uint64_t>(100, at * 100 / files_.size[0]));
    text += "  comparing " + Hex(at, digits) + " " + std::to_string(percent) + "%, Esc stops";
  } else if (known.complete) {
    text += "  compared all";
  } else {
    const unsigned percent = files_.size[0] == 0
                                 ? 100u
                                 : static_cast<unsigned>(std::min<std::uint64_t>(100, known.reached * 100 / files_.size[0]));
    text += "  compared " + std::to_string(percent) + "%";
  }
  if (options_.merge_given) text += "  merge " + std::to_string(options_.merge_gap);
  return text;
}

void Session::Render(Screen& screen) {
  const Layout layout = CurrentLayout();
  if (!layout.fits) {
    screen.Put(0, 0, TooSmallText(layout.digits), Style::plain);
    return;
  }
  if (help_) {
    int y = 0;
    for (const char* line : kHelpLines) screen.Put(0, y++, line, Style::plain);
    return;
  }
  const Grid grid = BuildGrid();
  if (grid.fault) {
    if (!read_fault_) read_fault_ = grid.fault;
    shown_fault_ = grid.fault;
  }
  DrawPanes(screen, layout, grid, options_.names, options_.charset, cp932_.get());
  std::string status = StatusText();
  if (grid.fault) {
    status = DescribeFault(*grid.fault) + "  " + status;
  } else if (std::optional<Fault> fault = Current().fault()) {
    status = DescribeFault(*fault) + "  " + status;
  }
  if (!grid.rows.empty()) {
    const int digits = layout.digits;
    status = "top " + Hex(grid.rows.front().side[0].offset, digits) + " " +
             Hex(grid.rows.front().side[1].offset, digits) + "  " + status;
  }
  if (!message_.empty()) status = message_ + "  " + status;
  screen.Put(0, layout.status_y, status + std::string(static_cast<std::size_t>(screen.width()), ' '), Style::status);
  if (prompting_) {
    screen.Put(0, layout.help_y,
               "Go to offset in " + options_.names[prompt_side_] + " (hex, Tab: other file): " + prompt_text_,
               Style::plain);
  } else {
    screen.Put(0, layout.help_y, kKeyHelp, Style::help);
  }
}

}  // namespace dumpdiff
