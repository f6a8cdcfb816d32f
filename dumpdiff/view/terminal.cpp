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
// the pipe that wakes the loop, the signal that asks the view to end, and
// the flags of a suspend asked for and of a continue after a stop.
struct termios saved_termios;
bool have_termios = false;
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;

// Leaves the alternate screen, shows the cursor and stops mouse reports:
// the escapes that xterm-like terminals take, written without ncurses.
const char kLeaveScreen[] = "\033[?1000l\033[?1006l\033[?25h\033[?1049l\033[0m";

void RestoreSettings() {
  if (have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

// Uses only tcsetattr and write, which may be called in a signal handler, unlike ncurses' endwin.
// The size less one leaves out the string's closing zero.
void RestoreRaw() {
  RestoreSettings();
  ssize_t ignored = write(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
  (void)ignored;
}

// Every handler below only sets its flag and wakes the loop, which does the
// work: the comparison's threads take signals too, and ncurses may be used
// from the loop's thread alone.
void Wake(char why) {
  ssize_t ignored = write(wake_pipe[1], &why, 1);
  (void)ignored;
}

void OnEndingSignal(int signal_number) {
  ending_signal = signal_number;
  Wake('s');
}

// A resize wakes the loop through the pipe, whatever it is doing when the
// signal comes (ncurses' own handler would tell only a getch that follows).
void OnResize(int) {
  resized = 1;
  Wake('r');
}

void OnSuspend(int) {
  suspend_asked = 1;
  Wake('z');
}

// After any stop, the view's own (Ctrl-Z) or another program's (SIGSTOP):
// the shell has had the terminal in between.
void OnContinue(int) {
  continued = 1;
  Wake('c');
}

void OnCrash(int signal_number) {
  RestoreRaw();
  ::signal(signal_number, SIG_DFL);
  // Raised again with the default action, so the process still ends by the original signal, but
  // with the terminal restored.
  raise(signal_number);
}

void Notify(void*) { Wake('n'); }

// The signals whose default action ends the program, apart from those of a
// fault in the program itself (below) and the real-time signals.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// These come from a fault of the program's own, in the thread that made it,
// which cannot go on: the terminal is given back in the handler.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The actions that the view's handlers replace, to put back when it ends.
struct sigaction previous_action[NSIG];
bool replaced[NSIG] = {};

// Installs HANDLER for SIGNAL_NUMBER, unless the program was started with
// it ignored (as nohup does with SIGHUP): then it stays ignored.
void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  struct sigaction before;
  if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  if (sigaction(signal_number, &action, nullptr) != 0) return;
  previous_action[signal_number] = before;
  replaced[signal_number] = true;
}

void InstallHandlers() {
  // Restarted: the comparison's reads and waits go on through a signal;
  // the loop's poll() returns at once whatever the flag, and the pipe
  // wakes it anyway.
  for (int s : kEndingSignals) Install(s, OnEndingSignal, SA_RESTART);
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Install(s, OnEndingSignal, SA_RESTART);
#endif
  Install(SIGWINCH, OnResize, SA_RESTART);
  // Installed before newterm, so that ncurses keeps its own suspend
  // handler out: that one runs on whichever thread the signal lands on,
  // beside the loop's own drawing.
  Install(SIGTSTP, OnSuspend, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  for (int s : kCrashSignals) Install(s, OnCrash, SA_RESETHAND);
}

void ResetHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (!replaced[s]) continue;
    sigaction(s, &previous_action[s], nullptr);
    replaced[s] = false;
  }
}

// How long the loop waits for a key or the comparison before it draws
// anyway: a file that changes length while nothing else happens shows on
// the status line within this time. Drawing an unchanged screen sends
// nothing to the terminal.
constexpr int kQuietDrawMilliseconds = 1000;

// Ctrl-Z: gives the terminal back and stops as SIGTSTP would; the continue
// that follows comes to OnContinue.
void Suspend() {
  endwin();
  RestoreSettings();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &action, nullptr);
  raise(SIGTSTP);
  action.sa_handler = OnSuspend;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

// After a stop, whoever stopped the view: the shell may have left the
// terminal cooked and on its normal screen, so program mode and the
// alternate screen are taken again (ncurses does both on the first refresh
// after endwin) and the whole screen is drawn anew.
void Resume() {
  if (!isendwin()) endwin();
  clearok(curscr, TRUE);
}

// Indexed by the value of Style, so it needs one entry for each enumerator.
struct Styles {
  attr_t of[7];
};

// Needs a running ncurses screen. NO_COLOR turns colour off only when it is not empty.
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
    // Makes -1 in the pairs below mean the terminal's own background.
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

// Home and End as the common terminals send them, whatever the entry of
// TERM says: VT220 and Linux console (ESC[1~ ESC[4~, which xterm's entry
// gives to Find and Select), xterm in its normal and application cursor
// modes (ESC[H ESC[F, ESCOH ESCOF) and rxvt (ESC[7~ ESC[8~).
void DefineHomeAndEnd() {
  static const char* const kHome[] = {"\033[1~", "\033[H", "\033OH", "\033[7~"};
  static const char* const kEnd[] = {"\033[4~", "\033[F", "\033OF", "\033[8~"};
  for (const char* sequence : kHome) {
    define_key(sequence, 0);  // forgets the key it named before
    define_key(sequence, KEY_HOME);
  }
  for (const char* sequence : kEnd) {
    define_key(sequence, 0);
    define_key(sequence, KEY_END);
  }
}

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

// The wheel's reports on or off. While they are on, the terminal's own
// selection needs Shift (xterm, VTE, konsole, tmux and most others).
void TakeMouse(bool take) {
  mmask_t wheel = BUTTON4_PRESSED;
#ifdef BUTTON5_PRESSED
  wheel |= BUTTON5_PRESSED;
#endif
  mousemask(take ? wheel : 0, nullptr);
}

// Raw keys, no echo, keypad and wheel decoding, reads that do not wait.
void SetUpCurses() {
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  DefineHomeAndEnd();
  nodelay(stdscr, TRUE);
  curs_set(0);
  TakeMouse(true);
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
  if (suspend_asked) {
    suspend_asked = 0;
    Suspend();
  }
  if (continued) {
    continued = 0;
    Resume();
    resized = 1;  // the size may have changed while the view was stopped
  }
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
    if (key == Key::repaint) {
      clearok(curscr, TRUE);  // the next refresh clears the screen and draws it all
      continue;
    }
    if (key == Key::resize) TellSize(session);
    const bool had_mouse = session.mouse();
    if (!session.Press(key, ch > 0 && ch < 256 ? static_cast<char>(ch) : '\0')) return false;
    if (session.mouse() != had_mouse) TakeMouse(session.mouse());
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
    const int ready = poll(fds, 2, kQuietDrawMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (ending_signal != 0) break;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;  // the terminal went away
    if (ready > 0) running = TakeWhatCame(session);
    Draw(session, styles);
  }
  session.set_notify(nullptr, nullptr);
  return ending_signal;
}

}  // namespace dumpdiff
