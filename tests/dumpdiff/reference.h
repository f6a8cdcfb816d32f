// The plain answer the core must give: two byte strings walked byte by
// byte, one byte at a time, with no chunks and no threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan.h"

namespace dumpdiff_test {

struct Expected {
  std::vector<dumpdiff::Run> runs;  // the tail, if any, last
  std::vector<dumpdiff::Row> rows;
  std::uint64_t differing_bytes = 0;
  bool differ = false;
  bool stopped = false;
};

Expected ReferenceCompare(const std::string& first, const std::string& second,
                          std::uint64_t merge_gap, std::uint64_t max_runs);

bool SameRun(const dumpdiff::Run& a, const dumpdiff::Run& b);
bool SameRow(const dumpdiff::Row& a, const dumpdiff::Row& b);
std::string Describe(const dumpdiff::Run& run);
std::string Describe(const dumpdiff::Row& row);

// Collects what a scan hands over.
class CollectingSink final : public dumpdiff::ScanSink {
 public:
  void OnRun(const dumpdiff::Run& run) override { runs.push_back(run); }
  void OnRow(const dumpdiff::Row& row) override { rows.push_back(row); }
  void OnProgress(std::uint64_t done) override {
    if (done < last_progress) progress_went_back = true;
    last_progress = done;
  }
  std::vector<dumpdiff::Run> runs;
  std::vector<dumpdiff::Row> rows;
  std::uint64_t last_progress = 0;
  bool progress_went_back = false;
};

}  // namespace dumpdiff_test
