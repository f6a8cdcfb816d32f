// The engine's search for the next difference (F6) on the host, beside its
// floor, in the same process: both files read with fread in the same
// blocks, without comparing. Rounds alternate the two, so that a busy
// spell of the machine falls on both. Prints the medians in ms, their
// ratio, the offset found and the peak resident set. With ROUNDS 0 it
// searches once, with no floor (whose buffers would count in the peak):
// the peak then is the engine's own.
//
//   search_bench MAIN COMPARE ROUNDS
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/common/search_floor.h"
#include "bench/common/search_from_top.h"
#include "engine/difference_search.h"
#include "engine/dump_renderer.h"
#include "engine/spans.h"
#include "engine/viewer_state.h"
#include "host/host_platform.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s MAIN COMPARE ROUNDS\n", argv[0]);
    return 2;
  }
  const int rounds = atoi(argv[3]);
  host::SetRecording(false);
  InitByteClasses();
  snprintf(viewerState.mainPath, sizeof viewerState.mainPath, "%s", argv[1]);
  snprintf(viewerState.comparePath, sizeof viewerState.comparePath, "%s", argv[2]);
  QueryMainFileSize();
  ReloadSpans(0);

  std::vector<double> floor, search;
  long long found = rounds == 0 ? bench::SearchFromTheTop() : -1;
  const long long bytes = rounds == 0 ? 0 : bench::ReadPairInBlocks(argv[1], argv[2]);
  for (int round = 0; round < rounds; ++round) {
    double start = NowMs();
    bench::ReadPairInBlocks(argv[1], argv[2]);
    floor.push_back(NowMs() - start);
    start = NowMs();
    found = bench::SearchFromTheTop();
    search.push_back(NowMs() - start);
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  if (rounds > 0) {
    const double f = Median(floor), s = Median(search);
    printf("  %-52s %10.1f\n", "floor: both files, fread in 1 MiB blocks (ms)", f);
    printf("  %-52s %10.1f\n", "engine search, F6 from the top (ms)", s);
    printf("  %-52s %10.3f\n", "ratio search / floor (medians)", s / f);
    printf("  %-52s %10.2f\n", "search speed, GB/s of both files", bytes / s / 1e6);
  }
  printf("  %-52s %10lld\n", "offset found", found);
  printf("  %-52s %10ld\n", "peak RSS (KiB)", usage.ru_maxrss);
  return 0;
}
