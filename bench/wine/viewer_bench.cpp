// Benchmarks of the real program under Wine, and of the engine's span
// reloads through the same runtime (msvcrt), printed as tables in
// milliseconds.
//
//   viewer_bench.exe --viewer=PATH/dumpview.exe [--data=DIR] [--quick] [--reloads-only]
//
// Each step of the real window is one SendMessageA to its main window from
// this process: the call returns once the viewer has moved the view,
// reloaded what the step reloads and drawn the 20 rows into its kept
// device context, so the time includes one cross-process message round
// trip (shown on its own as "WM_NULL round trip"). The floor is the same 20
// rows, 360 TextOutA calls with the same font request, drawn here into a
// window of this process, sampled alternately with the plain steps.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/wine/bench_data.h"
#include "bench/wine/bench_stats.h"
#include "bench/wine/frame_floor.h"
#include "bench/wine/viewer_process.h"
#include "engine/dump_renderer.h"
#include "engine/spans.h"
#include "engine/viewer_state.h"

using bench::NowMs;
using bench::PrintNote;
using bench::PrintRow;
using bench::Summarize;
using bench::Summary;

namespace {

enum {
  kJumpCommand = 40014,
  kInputId = 1012,
  kSparseSize = 2147483000u,  // just under 2 GiB
  kFileLines = 12500,         // the 200,000-byte file
};

const double kFrameMs = 16.7;
const double kSlowMs = 100.0;

struct Options {
  std::string viewer;
  std::string dataDir = ".";
  bool quick = false;
  bool reloadsOnly = false;
  bool memoryOnly = false;
};

struct Files {
  std::string lines200k, small1k, sparse2g, spanMain, spanCompare;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strncmp(arg, "--viewer=", 9) == 0) {
      options->viewer = bench::WindowsPath(arg + 9);
    } else if (strncmp(arg, "--data=", 7) == 0) {
      options->dataDir = bench::WindowsPath(arg + 7);
    } else if (strcmp(arg, "--quick") == 0) {
      options->quick = true;
    } else if (strcmp(arg, "--reloads-only") == 0) {
      options->reloadsOnly = true;
    } else if (strcmp(arg, "--memory-only") == 0) {
      options->memoryOnly = true;
    } else {
      return false;
    }
  }
  return !options->viewer.empty();
}

// Times one synchronous message to the viewer's main window.
double TimedSend(HWND window, UINT message, WPARAM wParam) {
  const double start = NowMs();
  SendMessageA(window, message, wParam, 0);
  return NowMs() - start;
}

WPARAM Thumb(int position) { return MAKEWPARAM(SB_THUMBPOSITION, position); }

void SetEnginePaths(const std::string& mainPath, const std::string& comparePath) {
  snprintf(viewerState.mainPath, sizeof viewerState.mainPath, "%s", mainPath.c_str());
  snprintf(viewerState.comparePath, sizeof viewerState.comparePath, "%s", comparePath.c_str());
}

double PlainReadMs(const std::string& a, const std::string& b) {
  const double start = NowMs();
  const std::string* paths[2] = {&a, &b};
  BYTE* buffers[2] = {viewerState.mainBuffer, viewerState.compareBuffer};
  for (int k = 0; k < 2; ++k) {
    FILE* file = fopen(paths[k]->c_str(), "rb");
    if (file == NULL) continue;
    fseek(file, 0, SEEK_SET);
    fread(buffers[k], 1, kSpanMaxBytes, file);
    fclose(file);
  }
  return NowMs() - start;
}

struct Results {
  Summary reload, plainRead, floor, plainStep;
  std::vector<std::pair<std::string, Summary>> steps;  // every kind of step
  SIZE_T peakSmall = 0, peakLarge = 0;
};

// The engine's ReloadSpans in this process beside one fread per file of
// the same bytes into the same buffers.
void MeasureReloads(const Files& files, int rounds, Results* results) {
  std::vector<double> reload, plain, nearEnd;
  SetEnginePaths(files.spanMain, files.spanCompare);
  for (int i = 0; i < rounds; ++i) {
    const double start = NowMs();
    ReloadSpans(0);
    reload.push_back(NowMs() - start);
    plain.push_back(PlainReadMs(files.spanMain, files.spanCompare));
  }
  const bool full = viewerState.spanBytes == kSpanMaxBytes;

  // Far into the sparse file: the same amount read at an offset near 2 GiB.
  SetEnginePaths(files.sparse2g, files.sparse2g);
  for (int i = 0; i < rounds; ++i) {
    const int32_t line = 134000000 - (i % 50) * 10000;
    const double start = NowMs();
    ReloadSpans(line);
    nearEnd.push_back(NowMs() - start);
  }

  bench::PrintHeader("Span reloads in this process (msvcrt under Wine), ms");
  results->reload = Summarize(reload);
  results->plainRead = Summarize(plain);
  PrintRow("ReloadSpans, two spans of 131,088 bytes", results->reload);
  PrintRow("plain read, one fread per file, same bytes", results->plainRead);
  PrintRow("ReloadSpans near 2 GiB (sparse file)", Summarize(nearEnd));
  PrintNote("ratio ReloadSpans / plain read (medians): %.1f%s",
            results->reload.median / results->plainRead.median,
            full ? "" : "  (the spans were NOT read in full)");
}

// DrawDump of the engine in this process, into the floor window: the
// viewer's frame without the message round trip.
Summary MeasureInProcessFrames(HDC dc, const Files& files, int frames) {
  SetEnginePaths(files.lines200k, files.lines200k);
  viewerState.spanStart = 0;
  ReloadSpans(0);
  std::vector<double> samples;
  for (int i = 0; i < frames; ++i) {
    viewerState.topLine = i % 8000;
    const double start = NowMs();
    DrawDump(dc);
    samples.push_back(NowMs() - start);
    if (i % 64 == 0) bench::PumpMessages();
  }
  return Summarize(samples);
}

void MeasureRoundTrip(const bench::Viewer& viewer, int count, Results* results) {
  std::vector<double> samples;
  for (int i = 0; i < count; ++i) samples.push_back(TimedSend(viewer.mainWindow, WM_NULL, 0));
  results->steps.emplace_back("WM_NULL round trip (no work)", Summarize(samples));
}

// The 200,000-byte file from the top: plain steps (each followed by one
// floor frame), then the steps at 8,120..8,146 that reload twice, and the
// ones that reload once, going down and back up across the threshold.
void MeasureKeySteps(const bench::Viewer& viewer, HDC floorDC, int cycles, Results* results) {
  const HWND window = viewer.mainWindow;
  std::vector<double> plain, floor, twice, once;
  for (int line = 0; line < 8120; ++line) {
    plain.push_back(TimedSend(window, WM_KEYDOWN, VK_DOWN));
    const double start = NowMs();
    bench::DrawFloorFrame(floorDC, line % 200);
    floor.push_back(NowMs() - start);
    if (line % 64 == 0) bench::PumpMessages();
  }
  // topLine 8,120, spanStart 0.
  for (int c = 0; c < cycles; ++c) {
    for (int k = 0; k < 27; ++k) twice.push_back(TimedSend(window, WM_KEYDOWN, VK_DOWN));
    once.push_back(TimedSend(window, WM_KEYDOWN, VK_DOWN));  // 8,147: forward for good
    plain.push_back(TimedSend(window, WM_KEYDOWN, VK_UP));   // 8,148
    plain.push_back(TimedSend(window, WM_KEYDOWN, VK_UP));   // 8,147
    once.push_back(TimedSend(window, WM_KEYDOWN, VK_UP));    // 8,146: back to line 0
    for (int k = 0; k < 26; ++k) twice.push_back(TimedSend(window, WM_KEYDOWN, VK_UP));
    plain.push_back(TimedSend(window, WM_KEYDOWN, VK_DOWN));  // 8,119 back to 8,120
  }
  // Thumb releases that stay inside the span at line 0 (topLine 1,250 to
  // 7,500): no reload, only the move, the rows and the scroll bar.
  std::vector<double> thumb;
  for (int i = 0; i < 20 * cycles; ++i) {
    thumb.push_back(TimedSend(window, WM_VSCROLL, Thumb(10 + (i * 7) % 51)));
  }
  bench::PumpMessages();
  results->floor = Summarize(floor);
  results->plainStep = Summarize(plain);
  results->steps.emplace_back("VK_DOWN/UP, plain step (200,000-byte file)", results->plainStep);
  results->steps.emplace_back("VK_DOWN/UP reloading twice (8,120..8,146)", Summarize(twice));
  results->steps.emplace_back("VK_DOWN/UP reloading once (8,147 / 8,146)", Summarize(once));
  results->steps.emplace_back("thumb release without reload (200,000 bytes)", Summarize(thumb));
}

// Thumb releases across the sparse file, each far from the last, keys at
// far places, and jumps through the address dialog.
void MeasureFarSteps(const bench::Viewer& viewer, int releases, int jumps, Results* results) {
  const HWND window = viewer.mainWindow;
  std::vector<double> thumb, plain, page, jumpEnd, jumpDraw;
  int position = 0;
  for (int i = 0; i < releases; ++i) {
    position = (position + 37) % 101;
    thumb.push_back(TimedSend(window, WM_VSCROLL, Thumb(position)));
    if (i % 10 == 0) {
      for (int k = 0; k < 20; ++k) plain.push_back(TimedSend(window, WM_KEYDOWN, VK_DOWN));
      page.push_back(TimedSend(window, WM_KEYDOWN, VK_NEXT));
    }
  }
  results->steps.emplace_back("thumb release, 2 GiB sparse file", Summarize(thumb));
  results->steps.emplace_back("VK_DOWN, plain step far into 2 GiB", Summarize(plain));
  results->steps.emplace_back("VK_NEXT, page far into 2 GiB", Summarize(page));

  // The jump: the address dialog is opened by the menu command and
  // answered; the time runs from the dialog's OK to the rows drawn.
  for (int i = 0; i < jumps; ++i) {
    PostMessageA(window, WM_COMMAND, kJumpCommand, 0);
    HWND dialog = bench::WaitForDialog(viewer, 10000);
    if (dialog == NULL) {
      PrintNote("note: the address dialog did not appear; jumps skipped");
      return;
    }
    char address[16];
    const uint32_t offset = (uint32_t)((uint64_t)kSparseSize * ((i * 11) % 31 + 1) / 32);
    snprintf(address, sizeof address, "%x", (unsigned)offset);
    SendMessageA(GetDlgItem(dialog, kInputId), WM_SETTEXT, 0, (LPARAM)address);
    const double start = NowMs();
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);  // returns once EndDialog has run
    const double ended = NowMs();
    bench::SyncWithViewer(viewer);  // handled once the command has returned
    jumpEnd.push_back(ended - start);
    jumpDraw.push_back(NowMs() - ended);
    const DWORD begin = GetTickCount();
    while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - begin < 10000) Sleep(5);
  }
  results->steps.emplace_back("jump, part 1: dialog's OK until EndDialog", Summarize(jumpEnd));
  results->steps.emplace_back("jump, part 2: dialog closed to rows drawn", Summarize(jumpDraw));
}

// The same walk as the host's engine_peak_rss: thumb releases across the
// file, with keys at each place.
void WalkForMemory(const bench::Viewer& viewer) {
  static const int positions[] = {100, 50, 99, 1, 75, 25, 100, 0};
  for (int position : positions) {
    SendMessageA(viewer.mainWindow, WM_VSCROLL, Thumb(position), 0);
    for (int i = 0; i < 40; ++i) SendMessageA(viewer.mainWindow, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(viewer.mainWindow, WM_KEYDOWN, VK_NEXT, 0);
    SendMessageA(viewer.mainWindow, WM_KEYDOWN, VK_PRIOR, 0);
  }
}

bool MeasurePeak(const Options& options, const std::string& file, SIZE_T* peak) {
  bench::Viewer viewer;
  if (!bench::StartViewer(options.viewer, file, file, &viewer)) {
    bench::QuitViewer(&viewer);
    return false;
  }
  WalkForMemory(viewer);
  *peak = bench::PeakWorkingSet(viewer);
  bench::QuitViewer(&viewer);
  return true;
}

// One line per file, the file on the left and its peak on the right, so
// that the file's own size is never read as a peak.
void PrintPeaks(bool measured, const Results& r) {
  printf("\nPeak working set of dumpview.exe (GetProcessMemoryInfo), KiB\n");
  if (!measured) {
    printf("  could not be measured\n");
    return;
  }
  printf("  %-34s %8lu\n", "with the 1 KiB file", (unsigned long)(r.peakSmall / 1024));
  printf("  %-34s %8lu\n", "with the 2 GiB sparse file", (unsigned long)(r.peakLarge / 1024));
  printf("  %-34s %8.3f\n", "ratio 2 GiB / 1 KiB", (double)r.peakLarge / (double)r.peakSmall);
  fflush(stdout);
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

void PrintTargets(const Results& r) {
  printf("\nTargets\n");
  for (const auto& step : r.steps) {
    if (step.first.rfind("WM_NULL", 0) == 0 || step.second.count == 0) continue;
    printf("  %-46s p99 %8.3f ms < %.1f ms: %s\n", step.first.c_str(), step.second.p99, kFrameMs,
           Verdict(step.second.p99 < kFrameMs));
  }
  const double stepRatio = r.plainStep.median / r.floor.median;
  printf("  plain step median / floor median = %.2f (target <= 1.25): %s\n", stepRatio,
         Verdict(stepRatio <= 1.25));
  const double reloadRatio = r.reload.median / r.plainRead.median;
  printf("  ReloadSpans / plain read = %.1f (target <= 10): %s\n", reloadRatio,
         Verdict(reloadRatio <= 10));
  if (r.peakSmall != 0 && r.peakLarge != 0) {
    const double memoryRatio = (double)r.peakLarge / (double)r.peakSmall;
    printf("  peak working set, 2 GiB / 1 KiB = %.3f (target <= 1.05): %s\n", memoryRatio,
           Verdict(memoryRatio <= 1.05));
  }
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fprintf(stderr,
            "usage: viewer_bench --viewer=PATH/dumpview.exe [--data=DIR] [--quick] "
            "[--reloads-only | --memory-only]\n");
    return 2;
  }
  InitByteClasses();
  CreateDirectoryA(options.dataDir.c_str(), NULL);
  Files files;
  files.lines200k = bench::PatternFile(options.dataDir, "file-200000.bin", 200000);
  files.small1k = bench::PatternFile(options.dataDir, "file-1k.bin", 1024);
  files.sparse2g = bench::SparseFile(options.dataDir, "sparse-2g.bin", kSparseSize);
  files.spanMain = bench::PatternFile(options.dataDir, "span-main.bin", kSpanMaxBytes);
  files.spanCompare = bench::PatternFile(options.dataDir, "span-compare.bin", kSpanMaxBytes + 1);
  bench::WarmFile(files.lines200k);
  bench::WarmFile(files.spanMain);
  bench::WarmFile(files.spanCompare);

  const int scale = options.quick ? 1 : 4;
  printf("viewer_bench: GetACP() = %u; viewer %s\n", GetACP(), options.viewer.c_str());
  Results results;
  if (options.memoryOnly) {
    const bool small = MeasurePeak(options, files.small1k, &results.peakSmall);
    const bool large = MeasurePeak(options, files.sparse2g, &results.peakLarge);
    PrintPeaks(small && large, results);
    return small && large ? 0 : 1;
  }
  MeasureReloads(files, 100 * scale, &results);
  if (options.reloadsOnly) return 0;

  HDC floorDC = bench::OpenFloorWindow();
  const Summary inProcess = MeasureInProcessFrames(floorDC, files, 500 * scale);
  // The scroll bar's part of a thumb release, with and without its redraw.
  std::vector<double> scrollBar, scrollBarQuiet;
  for (int i = 0; i < 100 * scale; ++i) {
    double start = NowMs();
    bench::SetFloorThumb((i * 37) % 101, true);
    scrollBar.push_back(NowMs() - start);
    start = NowMs();
    bench::SetFloorThumb((i * 37 + 50) % 101, false);
    scrollBarQuiet.push_back(NowMs() - start);
  }
  bench::PumpMessages();

  bench::Viewer viewer;
  if (!bench::StartViewer(options.viewer, files.lines200k, files.lines200k, &viewer)) return 1;
  MeasureRoundTrip(viewer, 500 * scale, &results);
  MeasureKeySteps(viewer, floorDC, 3 * scale, &results);
  const bool aliveAfterKeys = IsWindow(viewer.mainWindow) != FALSE;
  bench::QuitViewer(&viewer);

  if (!bench::StartViewer(options.viewer, files.sparse2g, files.sparse2g, &viewer)) return 1;
  MeasureFarSteps(viewer, 75 * scale, 25 * scale, &results);
  const bool aliveAfterFar = IsWindow(viewer.mainWindow) != FALSE;
  bench::QuitViewer(&viewer);

  const bool small = MeasurePeak(options, files.small1k, &results.peakSmall);
  const bool large = MeasurePeak(options, files.sparse2g, &results.peakLarge);

  bench::PrintHeader("One frame: 20 rows, 360 TextOutA calls, ms");
  PrintRow("floor: pre-formatted rows, this process", results.floor);
  PrintRow("engine DrawDump in this process", inProcess);
  PrintRow("SetScrollPos with redraw, this process", Summarize(scrollBar));
  PrintRow("SetScrollPos without redraw, this process", Summarize(scrollBarQuiet));
  PrintNote("references: one 60 Hz frame %.1f ms, %.0f ms", kFrameMs, kSlowMs);

  bench::PrintHeader("Steps of the real window (SendMessageA, returns after drawing), ms");
  for (const auto& step : results.steps) PrintRow(step.first, step.second);
  if (!aliveAfterKeys || !aliveAfterFar) PrintNote("note: the viewer's window went away mid-run");

  PrintPeaks(small && large, results);
  PrintTargets(results);
  return 0;
}
