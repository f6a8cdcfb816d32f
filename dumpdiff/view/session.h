// The view's state and what each key does to it, apart from the terminal:
// the mode, the top row, the current difference, a jump that waits for the
// comparison, the offset being typed. Render() builds the whole screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "view/background.h"
#include "view/characters.h"
#include "view/grid.h"
#include "view/screen.h"

namespace dumpdiff {

enum class Key {
  up, down, page_up, page_down, home, end, wheel_up, wheel_down,
  next, previous, go_first, go_second, toggle, help, quit,
  escape, enter, backspace, tab, character, resize, none,
};

struct SessionOptions {
  std::string names[2];
  bool aligned = false;
  bool merge_given = false;
  std::uint64_t merge_gap = 0;
  Charset charset = Charset::ascii;
  std::string codeset = "UTF-8";  // the terminal's, for code page 932's characters
  BackgroundOptions background;  // `aligned` and `merge_gap` are set per mode
};

class Session {
 public:
  Session(const FilePair& files, const SessionOptions& options);
  ~Session();

  // A key; `c` is the character typed for Key::character. False: quit.
  bool Press(Key key, char c = 0);
  // The comparison has found more: finishes a jump that waited for it.
  void Update();
  void Resize(int width, int height);
  void Render(Screen& screen);
  // Called from the comparison's threads when there is more to show.
  void set_notify(void (*notify)(void*), void* context);

  bool aligned() const { return aligned_; }
  std::uint64_t top_row() const { return top_row_; }
  bool waiting() const { return pending_ != Pending::none; }
  // The difference that next or previous landed on, until the view moves.
  const std::optional<Difference>& current() const { return current_; }
  // The comparison of the mode shown has reached the end of both files.
  bool compared_all();
  // The first read fault met while drawing, for the message after the view.
  const std::optional<Fault>& read_fault() const { return read_fault_; }

 private:
  enum class Pending { none, end, next, number, previous_column, first, second };

  Background& Current();
  Layout CurrentLayout() const;
  int PaneRows() const;
  std::uint64_t TotalRows();
  std::uint64_t MaxTop();
  void MoveTo(std::uint64_t row);
  void MoveBy(std::int64_t rows);
  void Land(const Difference& d);
  // FORWARD: a step to a later difference, which never moves the view up.
  void Begin(Pending pending, std::uint64_t value, bool forward = false);
  void Resolve();
  void GoTo(int side, std::uint64_t offset);
  void Toggle();
  void TellWant();
  std::string StatusText();
  bool Visible(const Difference& d) const;
  // The difference that the status line names: the one landed on while it
  // is in view, else the first one on the screen, when known.
  std::optional<Difference> Shown();
  Grid BuildGrid();

  FilePair files_;
  SessionOptions options_;
  std::unique_ptr<Cp932Text> cp932_;
  std::unique_ptr<Background> background_[2];  // same-offset, aligned
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  bool aligned_;
  std::uint64_t top_row_ = 0;
  std::optional<Difference> current_;
  Pending pending_ = Pending::none;
  std::uint64_t pending_value_ = 0;
  bool forward_ = false;
  std::uint64_t jump_progress_ = 0;  // the most that a waiting jump showed, in FILE1
  // The last grid drawn, shown again while a jump waits and the comparison
  // is away from the place shown.
  struct ShownGrid {
    bool aligned;
    std::uint64_t top_row;
    int rows;
    Grid grid;
  };
  std::optional<ShownGrid> shown_grid_;
  // Where the last toggle left from, and the top row it landed on: the
  // next toggle goes back there while the view stays where it landed.
  struct ToggledFrom {
    bool aligned;
    std::uint64_t top_row;
    std::optional<std::uint64_t> landed;
  };
  std::optional<ToggledFrom> toggled_;
  std::string message_;
  bool help_ = false;
  bool prompting_ = false;
  int prompt_side_ = 0;
  std::string prompt_text_;
  int width_ = 80;
  int height_ = 24;
  std::optional<Fault> read_fault_;
  std::optional<Fault> shown_fault_;
};

}  // namespace dumpdiff
