// The view's state and what each key does to it, apart from the terminal:
// the mode, the top row, the current difference, a jump that waits for the
// comparison (jump.h), the offset being typed (prompt.h). Render() builds
// the whole screen, its texts from status_text.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "view/background.h"
#include "view/characters.h"
#include "view/grid.h"
#include "view/jump.h"
#include "view/keys.h"
#include "view/prompt.h"
#include "view/screen.h"
#include "view/status_text.h"

namespace dumpdiff {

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
  Session(const ViewedFiles& files, const SessionOptions& options);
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
  bool waiting() const { return goal_.kind != Goal::Kind::none; }
  // Whether the view takes the mouse's wheel (and so its clicks) from the
  // terminal; m gives them back.
  bool mouse() const { return mouse_; }
  // The difference that next or previous landed on, until the view moves.
  const std::optional<Difference>& current() const { return current_; }
  // The comparison of the mode shown has reached the end of both files.
  bool compared_all();
  // The first read fault met while drawing, for the message after the view.
  const std::optional<Fault>& read_fault() const { return read_fault_; }

 private:
  Background& Current();
  Layout CurrentLayout() const;
  int PaneRows() const;
  std::uint64_t TotalRows();
  std::uint64_t MaxTop();
  void MoveTo(std::uint64_t row);
  void MoveBy(std::int64_t rows);
  void Land(const Difference& d);
  // FORWARD: a step to a later difference, which never moves the view up.
  void Begin(Goal::Kind kind, std::uint64_t value, bool forward = false);
  void Resolve();
  void Stop();
  void PressInPrompt(Key key, char c);
  bool Scroll(Key key);
  static std::size_t HelpRowsShown(std::size_t count, int height);
  bool ScrollHelp(Key key);
  void RenderHelp(Screen& screen);
  void Next();
  void Previous();
  void GoTo(int side, std::uint64_t offset);
  void Toggle();
  void TellWant();
  StatusFacts GatherStatus(const Grid& grid, int digits);
  bool Visible(const Difference& d) const;
  // The difference that the status line names: the one landed on while it
  // is in view, else the first one on the screen, when known.
  std::optional<Difference> Shown();
  // Where n and N step from: the difference landed on, or after a jump to
  // an offset the one on the top row; none: from the screen.
  std::optional<Difference> SteppingFrom();
  Grid BuildGrid();

  ViewedFiles files_;
  SessionOptions options_;
  std::unique_ptr<Cp932Text> cp932_;
  std::unique_ptr<Background> background_[2];  // same-offset, aligned
  void (*notify_)(void*) = nullptr;
  void* notify_context_ = nullptr;
  bool aligned_;
  std::uint64_t top_row_ = 0;
  std::optional<Difference> current_;
  Goal goal_;  // what a jump waits for
  bool forward_ = false;             // the jump steps to a later difference
  bool stands_on_top_row_ = false;   // an offset jump put the view's place on its top row
  std::uint64_t jump_progress_ = 0;  // the most that the waiting jump showed, in FILE1
  bool jump_shown_ = false;          // its progress was shown: it never goes back now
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
  bool mouse_ = true;
  std::size_t help_top_ = 0;  // the help screen's first line shown
  OffsetPrompt prompt_;
  int width_ = 80;
  int height_ = 24;
  std::optional<Fault> read_fault_;
  std::optional<Fault> shown_fault_;
};

}  // namespace dumpdiff
