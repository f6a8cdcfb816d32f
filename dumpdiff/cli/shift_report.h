// What --shifts prints: one line (or one JSON object) per hunk, the rows
// view of each hunk, and the summary for people; and the sink that prints
// hunks as the aligner hands them over.
#pragma once

#include <cstdint>
#include <string>

#include "shifts/align.h"
#include "cli/run_report.h"

namespace dumpdiff {

// "0001e240-0001e24f 0001e240-0001e24f changed", "00002000 00002000-000023ff
// inserted" or "00003000-000030ff 00003400 deleted", and the line end.
void AppendHunkLine(std::string& out, const Hunk& hunk);

// {"kind":"changed","file1":{"offset":N,"length":N},"file2":{...}} and the
// line end.
void AppendHunkJson(std::string& out, const Hunk& hunk);

// The hunk's line, then each file's 16-byte lines from the line that holds
// the hunk's start there (at most kContextLines), the hunk's bytes marked.
void AppendHunkRows(std::string& out, const Hunk& hunk, const HunkContext* first,
                    const HunkContext* second, bool colour);

// "3 hunks: 1 changed (16 bytes of a, 20 of b), 1 inserted (4096 bytes),
// 1 deleted (4096 bytes); 1044480 bytes matched", or "identical, N bytes
// compared".
std::string ShiftSummaryText(const AlignSummary& summary, const std::string& first_name,
                             const std::string& second_name, std::uint64_t max_hunks);

class HunkReportSink final : public HunkSink {
 public:
  HunkReportSink(const ReportOptions& options, Progress& progress);
  void OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) override;
  void OnProgress(std::uint64_t passed) override;
  void Flush() { out_.Flush(); }

 private:
  ReportOptions options_;
  ListingBuffer out_;
};

}  // namespace dumpdiff
