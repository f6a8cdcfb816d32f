// Timing samples and their summary: median with the quartiles as its
// spread, the 99th percentile and the worst case, in milliseconds.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Milliseconds since an arbitrary start, from the performance counter.
double NowMs();

struct Summary {
  size_t count;
  double median, lowQuartile, highQuartile, p99, max;
};

Summary Summarize(std::vector<double> samples);

void PrintHeader(const char* title);
void PrintRow(const std::string& name, const Summary& summary);
void PrintNote(const char* format, ...);

}  // namespace bench
