/*
 * Times, condenses and prints the benchmark's samples. Readings of the clock are subtracted by the
 * caller, the differences are summarized into order statistics, and each summary becomes one row
 * under the header's columns.
 */
#include "bench_stats.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace bench {

double NowMs() {
  static LARGE_INTEGER frequency;
  // Zero means not asked yet; the frequency stays fixed while the system runs, so one query is
  // enough.
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

namespace {

// The nearest-rank percentile of sorted samples.
double Rank(const std::vector<double>& sorted, double fraction) {
  // Of 10 samples, 0.25 gives ceil(2.5) = 3, the third smallest. Below 100 samples, 0.99 gives the
  // last one, so p99 equals max.
  size_t rank = (size_t)std::ceil(fraction * (double)sorted.size());
  if (rank < 1) rank = 1;
  return sorted[rank - 1];
}

}  // namespace

Summary Summarize(std::vector<double> samples) {
  Summary s = {samples.size(), 0, 0, 0, 0, 0};
  // Rank reads at least one element, so an empty set must leave here, with zeros.
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  s.median = Rank(samples, 0.5);
  s.lowQuartile = Rank(samples, 0.25);
  s.highQuartile = Rank(samples, 0.75);
  s.p99 = Rank(samples, 0.99);
  s.max = samples.back();
  return s;
}

void PrintHeader(const char* title) {
  printf("\n%s\n", title);
  printf("%-46s %6s %9s %9s %9s %9s %9s\n", "kind", "n", "median", "p25", "p75", "p99", "max");
  fflush(stdout);
}

void PrintRow(const std::string& name, const Summary& s) {
  printf("%-46s %6u %9.3f %9.3f %9.3f %9.3f %9.3f\n", name.c_str(), (unsigned)s.count, s.median,
         s.lowQuartile, s.highQuartile, s.p99, s.max);
  fflush(stdout);
}

void PrintNote(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

}  // namespace bench
