// Benchmarks of the engine on the host, against the counting stand-ins of
// host/ (recording off, so a frame costs only the engine's own work).
//
// ReloadSpans reads two full spans of 131,088 bytes in passes of one line;
// PlainRead reads the same bytes into the same buffers with one fread per
// file, the floor of any reload through the runtime's streams. Their ratio
// is what a reload costs over the bare copy out of the page cache.
#include <stdio.h>
#include <string.h>

#include <string>

#include <benchmark/benchmark.h>

#include "../../engine/dump_renderer.h"
#include "../../engine/navigation.h"
#include "../../engine/spans.h"
#include "../../engine/viewer_state.h"
#include "../../host/host_platform.h"
#include "bench_files.h"

namespace {

ViewerState& vs = viewerState;

HDC BenchDC() { return reinterpret_cast<HDC>(uintptr_t{0xD0C}); }

void SetPaths(const std::string& mainPath, const std::string& comparePath) {
  snprintf(vs.mainPath, sizeof vs.mainPath, "%s", mainPath.c_str());
  snprintf(vs.comparePath, sizeof vs.comparePath, "%s", comparePath.c_str());
}

// Two different files holding one full span from `line`: of exactly one
// span for line 0, of 1 MiB otherwise.
void UseFullSpans(int32_t line) {
  const bool atStart = line == 0;
  const std::string main = atStart ? bench::PatternFile("span-main.bin", kSpanMaxBytes)
                                   : bench::PatternFile("mib-main.bin", 1 << 20);
  const std::string compare = atStart ? bench::PatternFile("span-compare.bin", kSpanMaxBytes + 1)
                                      : bench::PatternFile("mib-compare.bin", (1 << 20) + 1);
  bench::WarmFile(main);
  bench::WarmFile(compare);
  SetPaths(main, compare);
}

// The 200,000-byte file (12,500 lines), compared with itself.
void Use200kFile() {
  const std::string path = bench::PatternFile("file-200000.bin", 200000);
  bench::WarmFile(path);
  SetPaths(path, path);
}

// Arg: the line to load from; 12,345 is an offset (197,520) that lies on
// no block boundary of the stream's buffer.
void BM_ReloadSpans(benchmark::State& state) {
  const int32_t line = (int32_t)state.range(0);
  UseFullSpans(line);
  for (auto _ : state) {
    ReloadSpans(line);
    benchmark::ClobberMemory();
  }
  if (vs.spanBytes != kSpanMaxBytes || !host::messageBoxes.empty()) {
    state.SkipWithError("the spans were not read in full");
  }
  state.SetBytesProcessed(state.iterations() * 2 * (int64_t)kSpanMaxBytes);
}
BENCHMARK(BM_ReloadSpans)->ArgName("line")->Arg(0)->Arg(12345);

int32_t PlainReadInto(const char* path, int32_t line, BYTE* buffer) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return -1;
  fseek(file, (long)line * kLineBytes, SEEK_SET);
  const size_t got = fread(buffer, 1, kSpanMaxBytes, file);
  fclose(file);
  return (int32_t)got;
}

void BM_PlainRead(benchmark::State& state) {
  const int32_t line = (int32_t)state.range(0);
  UseFullSpans(line);
  int32_t total = 0;
  for (auto _ : state) {
    total = PlainReadInto(vs.mainPath, line, vs.mainBuffer);
    total += PlainReadInto(vs.comparePath, line, vs.compareBuffer);
    benchmark::ClobberMemory();
  }
  if (total != 2 * kSpanMaxBytes) state.SkipWithError("the files were not read in full");
  state.SetBytesProcessed(state.iterations() * 2 * (int64_t)kSpanMaxBytes);
}
BENCHMARK(BM_PlainRead)->ArgName("line")->Arg(0)->Arg(12345);

// One frame: 20 rows, 360 text calls. Arg 0 compares the file with itself
// (no colour changes); arg 1 with a file that differs in every byte (two
// colour changes per hex cell, 640 in all).
void BM_DrawDump(benchmark::State& state) {
  const bool differing = state.range(0) != 0;
  const std::string main = bench::PatternFile("file-200000.bin", 200000);
  const std::string other = bench::PatternFile("span-compare.bin", kSpanMaxBytes + 1);
  SetPaths(main, differing ? other : main);
  ReloadSpans(0);
  if (differing) {
    for (int i = 0; i < kSpanMaxBytes; ++i) vs.compareBuffer[i] = (BYTE)~vs.mainBuffer[i];
  }
  vs.spanStart = 0;
  vs.topLine = 100;
  host::SetRecording(false);
  const long before = host::TextCallCount();
  for (auto _ : state) {
    DrawDump(BenchDC());
  }
  const long calls = host::TextCallCount() - before;
  host::SetRecording(true);
  if (calls != 360 * (long)state.iterations()) state.SkipWithError("not 360 text calls a frame");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawDump)->ArgName("differing")->Arg(0)->Arg(1);

// One VK_DOWN in the 200,000-byte file, from spanStart 0:
//   arg 0: at topLine 100, a move and a redraw;
//   arg 1: at topLine 8,147, the spans move forward to line 8,120 (one reload);
//   arg 2: at topLine 8,130, forward to 8,120 and at once back to 0 (two reloads).
void BM_ScrollStep(benchmark::State& state) {
  static const int32_t startLines[] = {100, 8147, 8130};
  const int reloads = (int)state.range(0);
  const int32_t start = startLines[reloads];
  Use200kFile();
  vs.spanStart = 0;
  ReloadSpans(0);
  host::SetRecording(false);
  int32_t endSpan = -1;
  for (auto _ : state) {
    vs.spanStart = 0;
    vs.topLine = start;
    ScrollView(WM_KEYDOWN, VK_DOWN);
    endSpan = vs.spanStart;
  }
  host::SetRecording(true);
  const int32_t expectedSpan = reloads == 1 ? 8120 : 0;
  if (endSpan != expectedSpan || vs.topLine != start + 1) {
    state.SkipWithError("the step did not take the expected path");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollStep)->ArgName("reloads")->Arg(0)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
  host::SetCodePage(932);
  InitByteClasses();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
