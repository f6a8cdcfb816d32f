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
  FilePair files;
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
  options.background.threads = std::min(8u, UsableProcessors());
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

}  // namespace
}  // namespace dumpdiff

int main(int argc, char** argv) {
  using namespace dumpdiff;
  if (argc != 4) {
    std::fprintf(stderr, "usage: view_bench keys|first|next|end FILE1 FILE2\n");
    return 2;
  }
  const std::string what = argv[1];
  if (what == "first") return First(argv[2], argv[3]);
  Opened opened;
  if (!Open(argv[2], argv[3], opened)) return 2;
  if (what == "keys") return Keys(opened);
  if (what == "next") return Jump(opened, Key::next);
  if (what == "end") return Jump(opened, Key::end);
  return 2;
}
