// What the same-offset comparison prints: the run lines, the rows view and
// the summary for people; and the sink that prints runs as the scan hands
// them over. (The pieces of text that --shifts writes too, the offsets,
// counts and JSON strings, are here as well.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/listing_buffer.h"
#include "cli/progress.h"
#include "scan/scan.h"

namespace dumpdiff {

// "START-END COUNT", or for a tail "START-END COUNT only in NAME", and the
// line end, appended to `out`.
void AppendRunLine(std::string& out, const Run& run, const std::string& tail_name);

// The same as one JSON object and the line end:
// {"kind":"differ","offset":N,"length":N,"count":N}, or for a tail
// {"kind":"only_in","file":2,"name":"NAME","offset":N,"length":N,"count":N}.
void AppendRunJson(std::string& out, const Run& run, const std::string& tail_name);

// TEXT as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// An offset as every line writes it: lowercase hexadecimal, at least 8
// digits, appended to `out`.
void AppendOffset(std::string& out, std::uint64_t offset);

// "1 byte", "16 bytes": COUNT in decimal and the word that fits it.
std::string Counted(std::uint64_t count, const char* one, const char* many);

// The two lines of one row (FILE1's cells, FILE2's below them), and, without
// colour, a third that marks the differing cells with "^^".
void AppendRowLines(std::string& out, const Row& row, bool colour);

// The closing line for people, without the program's name and line end:
// "3 runs, 48 bytes differ, 1048576 bytes compared; b is longer by 16 bytes".
// `common_runs` counts the lines of runs in the common length.
std::string SummaryText(const ScanSummary& summary, std::uint64_t common_runs,
                        const std::string& first_name, const std::string& second_name,
                        std::uint64_t max_runs);

struct ReportOptions {
  bool quiet = false;   // print nothing on standard output
  bool rows = false;    // the rows view instead of the run lines
  bool colour = false;  // in the rows view: green cells instead of marks
  bool json = false;    // one JSON object per line instead of the text lines
};

// Prints what the scan hands over, into a large buffer that goes out in
// big writes.
class ReportSink final : public ScanSink {
 public:
  ReportSink(const ReportOptions& options, const std::string& first_name,
             const std::string& second_name, Progress& progress);

  void OnRun(const Run& run) override;
  void OnRow(const Row& row) override;
  void OnProgress(std::uint64_t compared) override;

  // Writes out what is buffered.
  void Flush() { out_.Flush(); }
  std::uint64_t common_runs() const { return common_runs_; }

 private:
  ReportOptions options_;
  const std::string* names_[2];
  ListingBuffer out_;
  std::uint64_t common_runs_ = 0;
};

}  // namespace dumpdiff
