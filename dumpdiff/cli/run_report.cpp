/*
 * Turns runs, rows and the closing summary of a same-offset scan into text or JSON. The line
 * builders write through a moving pointer into fixed arrays, each Put function returning the place
 * just past its output, and append the result to the caller's string. ReportSink receives the
 * scan's events, chooses the builder by its options and collects the output in out_. It also
 * counts the runs of the common length, quiet or not.
 */
#include "cli/run_report.h"

#include <cstdio>

#include "cli/cells.h"
#include "compare/byte_text.h"

namespace dumpdiff {
namespace {

// Digits come out lowest first and are copied back reversed. Twenty places hold the largest 64-bit
// value, and the do loop gives 0 its one digit. No terminating zero is written, so callers must
// use the returned end.
char* PutDecimal(char* at, std::uint64_t value) {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *at++ = reversed[--count];
  return at;
}

char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

std::string Decimal(std::uint64_t value) {
  char digits[20];
  return std::string(digits, PutDecimal(digits, value));
}


char* PutBlanks(char* at, int count) {
  while (count-- > 0) *at++ = ' ';
  return at;
}

}  // namespace

void AppendOffset(std::string& out, std::uint64_t offset) {
  char text[16];
  out.append(text, PutOffset(text, offset));
}

std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return Decimal(count) + " " + (count == 1 ? one : many);
}

void AppendRunLine(std::string& out, const Run& run, const std::string& tail_name) {
  // Two offsets of 16 digits, a dash, a blank, a count of 20 digits and " only in " come to 63
  // characters at most. The name has no such bound, so it is appended to the string directly and
  // never enters the array.
  char line[80];
  char* at = PutOffset(line, run.first);
  *at++ = '-';
  at = PutOffset(at, run.last);
  *at++ = ' ';
  at = PutDecimal(at, run.count);
  if (run.only_in != 0) {
    at = PutText(at, " only in ");
    out.append(line, at);
    out += tail_name;
    out += kLineEnd;
    return;
  }
  at = PutText(at, kLineEnd);
  out.append(line, at);
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

void AppendRunJson(std::string& out, const Run& run, const std::string& tail_name) {
  if (run.only_in != 0) {
    out += "{\"kind\":\"only_in\",\"file\":" + std::to_string(run.only_in) +
           ",\"name\":" + JsonString(tail_name) + ",";
  } else {
    out += "{\"kind\":\"differ\",";
  }
  // Offsets are decimal here, unlike the hexadecimal of the text lines. Both ends are included, so
  // first 16 and last 31 give length 16; count is smaller than length when runs were merged.
  out += "\"offset\":" + Decimal(run.first) + ",\"length\":" + Decimal(run.last - run.first + 1) +
         ",\"count\":" + Decimal(run.count) + "}";
  out += kLineEnd;
}

void AppendRowLines(std::string& out, const Row& row, bool colour) {
  // Three lines: an offset, two blanks and the cells, each.
  char text[3 * (16 + 2 + kCellsTextMost + 2)];
  // The second line has no offset of its own, so it is indented by the first one's width plus 2:
  // 10 blanks for 8 digits, 11 for 9.
  const int width = OffsetWidth(row.offset);
  char* at = PutOffset(text, row.offset);
  at = PutBlanks(at, 2);
  at = PutCells(at, row.first, row.present, row.differs, colour);
  at = PutText(at, kLineEnd);
  at = PutBlanks(at, width + 2);
  at = PutCells(at, row.second, row.present, row.differs, colour);
  at = PutText(at, kLineEnd);
  // Every row holds a difference: without colour, its marks' line.
  if (!colour) {
    at = PutMarks(at, static_cast<std::size_t>(width) + 2, row.differs);
    at = PutText(at, kLineEnd);
  }
  out.append(text, at);
}

std::string SummaryText(const ScanSummary& summary, std::uint64_t common_runs,
                        const std::string& first_name, const std::string& second_name,
                        std::uint64_t max_runs) {
  const std::string compared = Counted(summary.compared_bytes, "byte", "bytes") + " compared";
  if (!summary.differ) return "identical, " + compared;
  std::string text;
  if (summary.stopped && max_runs == 0) {
    // Stopped at the first difference: nothing more is known.
    return "differ";
  }
  text = Counted(common_runs, "run", "runs") + ", " +
         Counted(summary.differing_bytes, "byte differs", "bytes differ") + ", " + compared;
  // Both sizes must be known. The smaller is taken from the larger, as the unsigned difference
  // would wrap the other way round.
  if (summary.first_size && summary.second_size && *summary.first_size != *summary.second_size) {
    const bool first_longer = *summary.first_size > *summary.second_size;
    const std::uint64_t by = first_longer ? *summary.first_size - *summary.second_size
                                          : *summary.second_size - *summary.first_size;
    text += "; " + (first_longer ? first_name : second_name) + " is longer by " +
            Counted(by, "byte", "bytes");
  }
  if (summary.stopped) text += "; stopped after " + Counted(max_runs, "line", "lines") + " (--max)";
  return text;
}

// Keeps the addresses of both names, not copies, so the strings must outlive the sink.
ReportSink::ReportSink(const ReportOptions& options, const std::string& first_name,
                       const std::string& second_name, Progress& progress)
    : options_(options), names_{&first_name, &second_name}, out_(progress) {}

void ReportSink::OnRun(const Run& run) {
  // Counted before the early returns, so the total holds even when the run itself is not printed.
  if (run.only_in == 0) ++common_runs_;
  if (options_.quiet) return;
  // In the rows view OnRow shows the differences of the common length; a tail has no row, so it
  // still gets its run line.
  if (options_.rows && run.only_in == 0) return;
  // only_in is 1 or 2, the names' indexes 0 or 1. The conditional yields a temporary string, which
  // the reference keeps alive to the end of the method.
  const std::string& tail_name = run.only_in != 0 ? *names_[run.only_in - 1] : std::string();
  if (options_.json) {
    AppendRunJson(out_.text(), run, tail_name);
  } else {
    AppendRunLine(out_.text(), run, tail_name);
  }
  out_.LineDone();
}

void ReportSink::OnRow(const Row& row) {
  if (options_.quiet || !options_.rows) return;
  AppendRowLines(out_.text(), row, options_.colour);
  out_.LineDone();
}

void ReportSink::OnProgress(std::uint64_t compared) { out_.Progressed(compared); }

}  // namespace dumpdiff
