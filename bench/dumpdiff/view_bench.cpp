// The view's figures, in one process with the real files (in the page
// cache) and the real session, without a terminal: what a key costs from
// its arrival to the screen built, beside the floor of building the same
// screen from a grid already in memory; the first screen; a far jump.
// Figures only: nothing passes or fails.
//
//   view_bench keys FILE1 FILE2        Down and Page Down: median, p99, floor
//   view_bench first FILE1 FILE2       open, first screen: milliseconds
//   view_bench next FILE1 FILE2        next difference, aligned: seconds
//   view_bench end FILE1 FILE2         End, aligned: seconds, peak memory
//   view_bench jumps FILE1 FILE2       both modes: End then N, o to the middle
//                                      then n, 5,000 n steps from the start:
//                                      seconds, the difference landed on
//                                      (for the listing's --max), peak memory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "source/byte_source.h"
#include "source/processors.h"
#include "session_waiter.h"
#include "view/session.h"

namespace dumpdiff {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::uint64_t PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

struct Opened {
  std::unique_ptr<ByteSource> sources[2];
  ViewedFiles files;
};

bool Open(const char* a, const char* b, Opened& opened) {
  const char* names[2] = {a, b};
  for (int s = 0; s < 2; ++s) {
    Outcome<std::unique_ptr<ByteSource>> o = OpenByteSource(names[s]);
    if (!o.ok()) {
      std::fprintf(stderr, "view_bench: %s\n", DescribeFault(o.fault()).c_str());
      return false;
    }
    opened.sources[s] = std::move(o.value());
    opened.files.file[s] = opened.sources[s].get();
    opened.files.size[s] = *opened.sources[s]->known_size();
  }
  return true;
}

SessionOptions Options(bool aligned) {
  SessionOptions options;
  options.names[0] = "a";
  options.names[1] = "b";
  options.aligned = aligned;
  options.background.threads = UsableProcessors();
  return options;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

constexpr int kWidth = 160;
constexpr int kHeight = 50;

int Keys(Opened& opened) {
  for (bool aligned : {false, true}) {
    Session session(opened.files, Options(aligned));
    dumpdiff_test::SessionWaiter waiter(session);
    session.Resize(kWidth, kHeight);
    for (Key key : {Key::down, Key::page_down}) {
      session.Press(Key::home);
      std::vector<double> steps;
      std::vector<double> floors;
      for (int i = 0; i < 2000; ++i) {
        Screen screen(kWidth, kHeight);
        const auto start = Clock::now();
        session.Press(key);
        session.Render(screen);
        steps.push_back(Seconds(start) * 1e6);
      }
      // The floor: one grid built once, its panes drawn again and again.
      const Layout layout = ChooseLayout(kWidth, kHeight, OffsetDigits(std::max(opened.files.size[0], opened.files.size[1])));
      const Grid grid = BuildSameOffsetGrid(opened.files, session.top_row(), layout.rows);
      const std::string names[2] = {"a", "b"};
      for (int i = 0; i < 2000; ++i) {
        Screen screen(kWidth, kHeight);
        const auto start = Clock::now();
        DrawPanes(screen, layout, grid, names, Charset::ascii, nullptr);
        floors.push_back(Seconds(start) * 1e6);
      }
      std::printf("%-12s %-9s median %7.1f us  p99 %7.1f us  floor median %7.1f us  ratio %.2f\n",
                  aligned ? "aligned" : "same-offset", key == Key::down ? "Down" : "PageDown",
                  Percentile(steps, 0.5), Percentile(steps, 0.99), Percentile(floors, 0.5),
                  Percentile(steps, 0.5) / Percentile(floors, 0.5));
    }
  }
  return 0;
}

// Twice each: the first in the process pays for its own start (code paged
// in, the first thread), the second is the screen's own cost.
int First(const char* a, const char* b) {
  for (bool aligned : {false, true, false, true}) {
    const auto start = Clock::now();
    Opened opened;
    if (!Open(a, b, opened)) return 2;
    Session session(opened.files, Options(aligned));
    session.Resize(kWidth, kHeight);
    Screen screen(kWidth, kHeight);
    session.Render(screen);
    std::printf("first screen, %-12s %.2f ms\n", aligned ? "aligned:" : "same-offset:", Seconds(start) * 1e3);
  }
  return 0;
}

int Jump(Opened& opened, Key key) {
  Session session(opened.files, Options(true));
  dumpdiff_test::SessionWaiter waiter(session);
  session.Resize(kWidth, kHeight);
  const auto start = Clock::now();
  session.Press(key);
  waiter.Until([&] { return !session.waiting(); }, 3600);
  const double seconds = Seconds(start);
  Screen screen(kWidth, kHeight);
  session.Render(screen);
  std::printf("%s, aligned: %.3f s; peak memory %.1f MiB\n", key == Key::end ? "End" : "next difference", seconds,
              static_cast<double>(PeakKiB()) / 1024.0);
  std::printf("  %s\n", screen.Line(kHeight - 2).c_str());
  return 0;
}

// Presses KEY (and, for o, types OFFSET) and waits for the jump to land.
double Timed(Session& session, dumpdiff_test::SessionWaiter& waiter, Key key, std::uint64_t offset = 0) {
  const auto start = Clock::now();
  if (key == Key::go_first) {
    session.Press(Key::go_first);
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(offset));
    for (const char* c = text; *c; ++c) session.Press(Key::character, *c);
    key = Key::enter;
  }
  session.Press(key);
  waiter.Until([&] {
    Screen screen(kWidth, kHeight);
    session.Render(screen);  // as the terminal's loop draws each change
    return !session.waiting();
  }, 3600);
  return Seconds(start);
}

// n from the start, drawn after each step: a walk, not a jump, so only so
// many steps, for the cost of one.
constexpr long kWalkSteps = 5000;

long Landed(const Session& session) {
  return session.current() ? static_cast<long>(session.current()->number) + 1 : 0;
}

int Jumps(Opened& opened) {
  for (bool aligned : {true, false}) {
    const char* mode = aligned ? "aligned" : "same-offset";
    {
      Session session(opened.files, Options(aligned));
      dumpdiff_test::SessionWaiter waiter(session);
      session.Resize(kWidth, kHeight);
      const double end = Timed(session, waiter, Key::end);
      const double previous = Timed(session, waiter, Key::previous);
      std::printf("%-12s End %.3f s, then N %.3f s: difference %ld\n", mode, end, previous, Landed(session));
    }
    {
      Session session(opened.files, Options(aligned));
      dumpdiff_test::SessionWaiter waiter(session);
      session.Resize(kWidth, kHeight);
      const double go = Timed(session, waiter, Key::go_first, opened.files.size[0] / 2);
      const double next = Timed(session, waiter, Key::next);
      std::printf("%-12s o middle %.3f s, then n %.3f s: difference %ld\n", mode, go, next, Landed(session));
    }
    {
      Session session(opened.files, Options(aligned));
      dumpdiff_test::SessionWaiter waiter(session);
      session.Resize(kWidth, kHeight);
      const auto start = Clock::now();
      long steps = 0;
      double slowest = 0;
      for (long last = -1; Landed(session) != last && steps < kWalkSteps; ++steps) {
        last = Landed(session);
        slowest = std::max(slowest, Timed(session, waiter, Key::next));
      }
      const double seconds = Seconds(start);
      std::printf("%-12s n from the start: %ld steps in %.3f s, %.1f us a step (slowest %.4f s): difference %ld\n",
                  mode, steps, seconds, seconds / static_cast<double>(steps) * 1e6, slowest, Landed(session));
    }
  }
  std::printf("peak memory %.1f MiB\n", static_cast<double>(PeakKiB()) / 1024.0);
  return 0;
}

}  // namespace
}  // namespace dumpdiff

int main(int argc, char** argv) {
  using namespace dumpdiff;
  if (argc != 4) {
    std::fprintf(stderr, "usage: view_bench keys|first|next|end|jumps FILE1 FILE2\n");
    return 2;
  }
  const std::string what = argv[1];
  if (what == "first") return First(argv[2], argv[3]);
  Opened opened;
  if (!Open(argv[2], argv[3], opened)) return 2;
  if (what == "keys") return Keys(opened);
  if (what == "next") return Jump(opened, Key::next);
  if (what == "end") return Jump(opened, Key::end);
  if (what == "jumps") return Jumps(opened);
  return 2;
}
