#include "view/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <ncursesw/curses.h>

#include "view/keys.h"

namespace dumpdiff {
namespace {

// What a signal handler may touch: the terminal's settings as they were,
// the pipe that wakes the loop, the signal that asks the view to end.
struct termios saved_termios;
bool have_termios = false;
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t resized = 0;

// Leaves the alternate screen, shows the cursor and stops mouse reports:
// the escapes that xterm-like terminals take, written without ncurses.
const char kLeaveScreen[] = "\033[?1000l\033[?1006l\033[?25h\033[?1049l\033[0m";

void RestoreSettings() {
  if (have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void RestoreRaw() {
  RestoreSettings();
  ssize_t ignored = write(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
  (void)ignored;
}

void OnEndingSignal(int signal_number) {
  ending_signal = signal_number;
  const char byte = 's';
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// A resize wakes the loop through the pipe, whatever it is doing when the
// signal comes (ncurses' own handler would tell only a getch that follows).
void OnResize(int) {
  resized = 1;
  const char byte = 'r';
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

void OnCrash(int signal_number) {
  RestoreRaw();
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void Notify(void*) {
  const char byte = 'n';
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnCrash;
  action.sa_flags = SA_RESETHAND;
  for (int s : kCrashSignals) sigaction(s, &action, nullptr);
}

void ResetHandlers() {
  for (int s : kEndingSignals) ::signal(s, SIG_DFL);
  for (int s : kCrashSignals) ::signal(s, SIG_DFL);
  ::signal(SIGWINCH, SIG_DFL);
}

struct Styles {
  attr_t of[7];
};

Styles ChooseStyles() {
  Styles styles;
  const char* no_colour = std::getenv("NO_COLOR");
  const bool colour = has_colors() && !(no_colour && no_colour[0] != '\0');
  for (attr_t& a : styles.of) a = A_NORMAL;
  styles.of[static_cast<int>(Style::heading)] = A_BOLD;
  styles.of[static_cast<int>(Style::status)] = A_REVERSE;
  styles.of[static_cast<int>(Style::unread)] = A_BOLD;
  if (colour) {
    start_color();
    use_default_colors();
    init_pair(1, COLOR_GREEN, -1);
    init_pair(2, COLOR_CYAN, -1);
    styles.of[static_cast<int>(Style::differs)] = COLOR_PAIR(1) | A_BOLD;
    styles.of[static_cast<int>(Style::gap)] = COLOR_PAIR(2);
  } else {
    // Told apart by their look alone: differing bytes in reverse video,
    // gaps as "--".
    styles.of[static_cast<int>(Style::differs)] = A_REVERSE;
  }
  return styles;
}

void Draw(Session& session, const Styles& styles) {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  Screen screen(width, height);
  session.Render(screen);
  erase();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ScreenCell& cell = screen.at(x, y);
      if (cell.glyph.empty()) continue;  // the right half of a wide character
      if (cell.glyph == " " && cell.style == Style::plain) continue;
      attrset(styles.of[static_cast<int>(cell.style)]);
      mvaddstr(y, x, cell.glyph.c_str());
    }
  }
  attrset(A_NORMAL);
  // The cursor shows only where text is typed (the offset prompt).
  if (screen.cursor_shown()) {
    move(screen.cursor_y(), screen.cursor_x());
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

// The keys that the terminal names, by ncurses' codes for them and the
// control characters that stand for them.
struct NamedCode {
  int code;
  NamedKey named;
};
constexpr NamedCode kNamedCodes[] = {
    {KEY_UP, NamedKey::up},           {KEY_DOWN, NamedKey::down},         {KEY_NPAGE, NamedKey::page_down},
    {KEY_PPAGE, NamedKey::page_up},   {KEY_HOME, NamedKey::home},         {KEY_END, NamedKey::end},
    {'\r', NamedKey::enter},          {'\n', NamedKey::enter},            {KEY_ENTER, NamedKey::enter},
    {KEY_BACKSPACE, NamedKey::backspace}, {127, NamedKey::backspace},   {8, NamedKey::backspace},
    {27, NamedKey::escape},           {'\t', NamedKey::tab},
};

// Mouse wheel events, as the key they name.
NamedKey WheelOf() {
  MEVENT event;
  if (getmouse(&event) != OK) return NamedKey::none;
  if (event.bstate & BUTTON4_PRESSED) return NamedKey::wheel_up;
#ifdef BUTTON5_PRESSED
  if (event.bstate & BUTTON5_PRESSED) return NamedKey::wheel_down;
#endif
  return NamedKey::none;
}

// The key of what getch() returned, by the key table.
Key KeyOf(int ch) {
  if (ch == KEY_RESIZE) return Key::resize;
  if (ch == KEY_MOUSE) return KeyOfNamed(WheelOf());
  for (const NamedCode& code : kNamedCodes) {
    if (code.code == ch) return KeyOfNamed(code.named);
  }
  return ch > 0 && ch < 256 ? KeyOfCharacter(static_cast<char>(ch)) : Key::none;
}

bool OpenWakePipe() {
  if (pipe(wake_pipe) != 0) return false;
  for (int fd : wake_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// Raw keys, no echo, keypad and wheel decoding, reads that do not wait.
void SetUpCurses() {
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
  mmask_t wheel = BUTTON4_PRESSED;
#ifdef BUTTON5_PRESSED
  wheel |= BUTTON5_PRESSED;
#endif
  mousemask(wheel, nullptr);
}

void TellSize(Session& session) {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  session.Resize(width, height);
}

// After poll() says the terminal or the pipe has something: the wakes
// drained, a resize taken, what the comparison found shown, the keys read.
// False when a key quits.
bool TakeWhatCame(Session& session) {
  bool changed = false;
  char drained[64];
  while (read(wake_pipe[0], drained, sizeof drained) > 0) changed = true;
  if (resized) {
    resized = 0;
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    TellSize(session);
  }
  if (changed) session.Update();
  int ch;
  while ((ch = getch()) != ERR) {
    const Key key = KeyOf(ch);
    if (key == Key::resize) TellSize(session);
    if (!session.Press(key, ch > 0 && ch < 256 ? static_cast<char>(ch) : '\0')) return false;
  }
  return true;
}

}  // namespace

int RunInTerminal(Session& session) {
  if (!OpenWakePipe()) return 0;
  have_termios = tcgetattr(STDIN_FILENO, &saved_termios) == 0;
  InstallHandlers();
  session.set_notify(Notify, nullptr);

  set_escdelay(25);
  SCREEN* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    ResetHandlers();
    return -1;
  }
  set_term(terminal);
  // Gives the terminal back however this function is left.
  struct Restore {
    SCREEN* terminal;
    ~Restore() {
      endwin();
      delscreen(terminal);
      RestoreSettings();
      ResetHandlers();
      for (int& fd : wake_pipe) {
        close(fd);
        fd = -1;
      }
    }
  } restore{terminal};
  SetUpCurses();
  const Styles styles = ChooseStyles();
  TellSize(session);
  Draw(session, styles);

  bool running = true;
  while (running && ending_signal == 0) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) break;
    if (ending_signal != 0) break;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;  // the terminal went away
    running = TakeWhatCame(session);
    Draw(session, styles);
  }
  session.set_notify(nullptr, nullptr);
  return ending_signal;
}

}  // namespace dumpdiff
