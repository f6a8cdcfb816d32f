// The search for the next difference (F6) under Wine, printed as tables in
// milliseconds:
//   - in this process, through the same runtime as the program (msvcrt):
//     the engine's search from the top of a pair beside its floor, both
//     files read with fread in the same blocks without comparing;
//   - in the real window: F6 from the top line until the found line is on
//     the screen, beside the same floor sampled in turn with it;
//   - the program's peak working set after those searches, beside its
//     peak after F6 on a 1 KiB file.
//
//   search_bench.exe --viewer=PATH --main=PATH --compare=PATH --small=PATH [--rounds=N]
//                    [--engine-only]
//
// The pair's only difference should lie at its end, so that each search
// reads both files whole. A benchmark: nothing here passes or fails.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/common/search_floor.h"
#include "bench/common/search_from_top.h"
#include "bench/wine/bench_data.h"
#include "bench/wine/bench_stats.h"
#include "bench/wine/viewer_process.h"
#include "engine/difference_search.h"
#include "engine/dump_renderer.h"
#include "engine/spans.h"
#include "engine/viewer_state.h"

using bench::NowMs;
using bench::PrintRow;
using bench::Summarize;
using bench::Summary;

namespace {

struct Options {
  std::string viewer, main, compare, small;
  int rounds = 5;
  bool engineOnly = false;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strncmp(arg, "--viewer=", 9) == 0) {
      options->viewer = bench::WindowsPath(arg + 9);
    } else if (strncmp(arg, "--main=", 7) == 0) {
      options->main = bench::WindowsPath(arg + 7);
    } else if (strncmp(arg, "--compare=", 10) == 0) {
      options->compare = bench::WindowsPath(arg + 10);
    } else if (strncmp(arg, "--small=", 8) == 0) {
      options->small = bench::WindowsPath(arg + 8);
    } else if (strcmp(arg, "--engine-only") == 0) {
      options->engineOnly = true;
    } else if (strncmp(arg, "--rounds=", 9) == 0) {
      options->rounds = atoi(arg + 9);
    } else {
      return false;
    }
  }
  return !options->viewer.empty() && !options->main.empty() && !options->compare.empty() &&
         !options->small.empty() && options->rounds > 0;
}

double FloorMs(const Options& options) {
  const double start = NowMs();
  bench::ReadPairInBlocks(options.main.c_str(), options.compare.c_str());
  return NowMs() - start;
}

// The pixels of the first row's address as the screen shows them.
std::vector<DWORD> FirstAddressPixels(HWND window) {
  enum { kWidth = 48, kHeight = 12 };
  POINT corner = {0, 18};
  ClientToScreen(window, &corner);
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, kWidth, kHeight, screen, corner.x, corner.y, SRCCOPY);
  GdiFlush();
  std::vector<DWORD> pixels((const DWORD*)bits, (const DWORD*)bits + kWidth * kHeight);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
  return pixels;
}

// Polls the first row's address on the screen until it shows `wanted`;
// false after two minutes. Each look is a capture of the screen, so it
// looks every 5 ms, not more often.
bool WaitForAddress(HWND window, const std::vector<DWORD>& wanted) {
  const double start = NowMs();
  while (FirstAddressPixels(window) != wanted) {
    if (NowMs() - start > 120000) return false;
    Sleep(5);
  }
  return true;
}

// What the first row's address looks like at line 0 and at the line that
// F6 finds, taken once by an untimed F6 from the top: the screen shows a
// drawing only once X has drawn it, so a look right after a message can
// still show the view before it.
struct AddressPictures {
  std::vector<DWORD> lineZero, found;
};

bool TakeAddressPictures(const bench::Viewer& viewer, AddressPictures* pictures) {
  bench::SyncWithViewer(viewer);
  Sleep(500);  // the start-up paint has long reached the screen
  pictures->lineZero = FirstAddressPixels(viewer.mainWindow);
  SendMessageA(viewer.mainWindow, WM_KEYDOWN, VK_F6, 0);
  const double start = NowMs();
  while (FirstAddressPixels(viewer.mainWindow) == pictures->lineZero) {
    if (NowMs() - start > 120000) return false;
    Sleep(5);
  }
  bench::SyncWithViewer(viewer);  // the search has ended: the rows drawn last are its
  Sleep(500);
  pictures->found = FirstAddressPixels(viewer.mainWindow);
  return pictures->found != pictures->lineZero;
}

// F6 in the real window from line 0: from the key until the found line's
// address is on the screen; -1 when it never is.
double WindowSearchMs(const bench::Viewer& viewer, const AddressPictures& pictures) {
  SendMessageA(viewer.mainWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  if (!WaitForAddress(viewer.mainWindow, pictures.lineZero)) return -1;
  const double start = NowMs();
  SendMessageA(viewer.mainWindow, WM_KEYDOWN, VK_F6, 0);
  if (!WaitForAddress(viewer.mainWindow, pictures.found)) return -1;
  return NowMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fprintf(stderr,
            "usage: search_bench.exe --viewer=PATH --main=PATH --compare=PATH --small=PATH "
            "[--rounds=N]\n");
    return 2;
  }
  InitByteClasses();
  snprintf(viewerState.mainPath, sizeof viewerState.mainPath, "%s", options.main.c_str());
  snprintf(viewerState.comparePath, sizeof viewerState.comparePath, "%s",
           options.compare.c_str());
  QueryMainFileSize();
  ReloadSpans(0);

  FloorMs(options);  // both files into the page cache
  std::vector<double> floor, engine;
  long long found = -1;
  for (int round = 0; round < options.rounds; ++round) {
    floor.push_back(FloorMs(options));
    const double start = NowMs();
    found = bench::SearchFromTheTop();
    engine.push_back(NowMs() - start);
  }
  bench::PrintHeader("F6 from the top of the pair, in this process (msvcrt)");
  const Summary floorSummary = Summarize(floor), engineSummary = Summarize(engine);
  PrintRow("floor: both files, fread in 1 MiB blocks", floorSummary);
  PrintRow("engine search", engineSummary);
  printf("  ratio engine / floor (medians): %.3f; offset found: %lld\n",
         engineSummary.median / floorSummary.median, found);

  if (options.engineOnly) return 0;

  bench::Viewer viewer;
  if (!bench::StartViewer(options.viewer, options.main, options.compare, &viewer)) return 1;
  AddressPictures pictures;
  if (!TakeAddressPictures(viewer, &pictures)) {
    fprintf(stderr, "search_bench: F6 did not move the view\n");
    bench::QuitViewer(&viewer);
    return 1;
  }
  std::vector<double> windowFloor, window;
  for (int round = 0; round < options.rounds; ++round) {
    windowFloor.push_back(FloorMs(options));
    const double ms = WindowSearchMs(viewer, pictures);
    if (ms < 0) {
      fprintf(stderr, "search_bench: the found line did not come to the screen\n");
      bench::QuitViewer(&viewer);
      return 1;
    }
    window.push_back(ms);
  }
  const SIZE_T peakLarge = bench::PeakWorkingSet(viewer);
  bench::QuitViewer(&viewer);
  bench::PrintHeader("F6 from the top of the pair in the real window, until the line is shown");
  const Summary windowFloorSummary = Summarize(windowFloor), windowSummary = Summarize(window);
  PrintRow("floor in this process, in turn with it", windowFloorSummary);
  PrintRow("F6 in the real window", windowSummary);
  printf("  ratio window / floor (medians): %.3f\n",
         windowSummary.median / windowFloorSummary.median);

  if (!bench::StartViewer(options.viewer, options.small, options.small, &viewer)) return 1;
  SendMessageA(viewer.mainWindow, WM_KEYDOWN, VK_F6, 0);  // none found: a beep
  bench::SyncWithViewer(viewer);
  const SIZE_T peakSmall = bench::PeakWorkingSet(viewer);
  bench::QuitViewer(&viewer);
  printf("\nPeak working set of dumpview.exe after F6, KiB\n");
  printf("  %-44s %8lu\n", "on the 1 KiB file (none found)", (unsigned long)(peakSmall / 1024));
  printf("  %-44s %8lu\n", "on the 2 GiB pair, after the searches", (unsigned long)(peakLarge / 1024));
  if (peakSmall > 0) printf("  %-44s %8.3f\n", "ratio 2 GiB / 1 KiB", (double)peakLarge / peakSmall);
  return 0;
}
