/*
 * Writes the hunks of a shift-following comparison as lines, JSON objects or rows with context,
 * and sums them up in one sentence. HunkReportSink chooses one of the three forms for each hunk
 * and appends it to out_. The rows form starts with the plain hunk line and adds up to two blocks
 * from PutContext, which works out for every cell whether its byte was supplied and whether it
 * belongs to the hunk.
 */
#include "cli/shift_report.h"

#include <algorithm>

#include "cli/cells.h"
#include "compare/byte_text.h"

namespace dumpdiff {
namespace {

// "START-END", or "OFFSET" for no bytes.
char* PutSide(char* at, std::uint64_t offset, std::uint64_t length) {
  at = PutOffset(at, offset);
  // An empty side has no last byte: offset + length - 1 would name the byte before it, or wrap at
  // offset 0. With bytes, offset 0x2000 and length 0x400 give 00002000-000023ff.
  if (length == 0) return at;
  *at++ = '-';
  return PutOffset(at, offset + length - 1);
}

const char* KindName(HunkKind kind) {
  switch (kind) {
    case HunkKind::changed: return "changed";
    case HunkKind::inserted: return "inserted";
    case HunkKind::deleted: return "deleted";
  }
  return "";
}

// One file's lines of a hunk: "N OFFSET  cells", marks below them without
// colour.
void PutContext(std::string& out, int file, const HunkContext& context, std::uint64_t offset,
                std::uint64_t length, bool colour) {
  // An empty side counts as its offset alone, so the line around the insertion or deletion point
  // is still shown.
  const std::uint64_t last = length == 0 ? offset : offset + length - 1;
  // Lines from the context's start to the one holding the last byte: with line_offset 0x2000,
  // offset 0x200c and length 8, last is 0x2013 and 0x13 / 16 + 1 gives 2. The max keeps the
  // unsigned subtraction from wrapping.
  std::size_t lines = static_cast<std::size_t>((std::max(last, context.line_offset) - context.line_offset) / 16 + 1);
  lines = std::min(lines, kContextLines);
  for (std::size_t line = 0; line < lines; ++line) {
    const std::uint64_t line_offset = context.line_offset + 16 * line;
    // The context may hold fewer bytes than the lines computed above would need; a line without
    // any is not written, and a partly filled one gets present bits just for the bytes it has.
    if (16 * line >= context.count) break;
    std::uint16_t present = 0;
    std::uint16_t marked = 0;
    for (unsigned cell = 0; cell < kCellsPerLine; ++cell) {
      if (16 * line + cell >= context.count) break;
      present |= static_cast<std::uint16_t>(1u << cell);
      const std::uint64_t at = line_offset + cell;
      // In the example above the first line marks cells 12 to 15 and the second cells 0 to 3. A
      // length of 0 marks nothing.
      if (at >= offset && at < offset + length) marked |= static_cast<std::uint16_t>(1u << cell);
    }
    // "N ", an offset, two blanks and the cells.
    char text[2 + 16 + 2 + kCellsTextMost];
    char* at = text;
    *at++ = static_cast<char>('0' + file);
    *at++ = ' ';
    at = PutOffset(at, line_offset);
    *at++ = ' ';
    *at++ = ' ';
    // Taken before the cells are written, as the marks below must start in the same column: 12 for
    // an offset of 8 digits.
    const std::size_t cells_at = static_cast<std::size_t>(at - text);
    at = PutCells(at, context.bytes + 16 * line, present, marked, colour);
    out.append(text, at);
    out += kLineEnd;
    if (colour || marked == 0) continue;
    // The buffer can be reused from its start, because the cells' line has already been appended
    // to out.
    at = PutMarks(text, cells_at, marked);
    out.append(text, at);
    out += kLineEnd;
  }
}

}  // namespace

void AppendHunkLine(std::string& out, const Hunk& hunk) {
  // Made whole, then appended once: a dense pair lists a line every few
  // bytes. Two sides of two offsets of 16 digits at most, the blanks, a kind.
  char text[2 * (16 + 1 + 16) + 2 + 8];
  char* at = PutSide(text, hunk.first_offset, hunk.first_length);
  *at++ = ' ';
  at = PutSide(at, hunk.second_offset, hunk.second_length);
  *at++ = ' ';
  // The kind is copied without its terminating zero; the append below goes by the pointer
  // difference.
  for (const char* kind = KindName(hunk.kind()); *kind != '\0'; ++kind) *at++ = *kind;
  out.append(text, static_cast<std::size_t>(at - text));
  out += kLineEnd;
}

void AppendHunkJson(std::string& out, const Hunk& hunk) {
  out += "{\"kind\":\"";
  out += KindName(hunk.kind());
  out += "\",\"file1\":{\"offset\":" + std::to_string(hunk.first_offset) +
         ",\"length\":" + std::to_string(hunk.first_length) +
         "},\"file2\":{\"offset\":" + std::to_string(hunk.second_offset) +
         ",\"length\":" + std::to_string(hunk.second_length) + "}}";
  out += kLineEnd;
}

void AppendHunkRows(std::string& out, const Hunk& hunk, const HunkContext* first,
                    const HunkContext* second, bool colour) {
  AppendHunkLine(out, hunk);
  // A null context leaves out that file's block, while the hunk line above is written regardless.
  if (first != nullptr) PutContext(out, 1, *first, hunk.first_offset, hunk.first_length, colour);
  if (second != nullptr) PutContext(out, 2, *second, hunk.second_offset, hunk.second_length, colour);
}

std::string ShiftSummaryText(const AlignSummary& summary, const std::string& first_name,
                             const std::string& second_name, std::uint64_t max_hunks) {
  if (!summary.differ) return "identical, " + Counted(summary.matched_bytes, "byte", "bytes") + " compared";
  // Stopping with max_hunks 0 means the counts cover only part of the input, so none are given.
  if (summary.stopped && max_hunks == 0) return "differ";
  const std::uint64_t* hunks = summary.hunks;
  // The kinds' enum values serve as indexes into summary.hunks, so their order must match the way
  // that array is filled.
  const int changed = static_cast<int>(HunkKind::changed);
  const int inserted = static_cast<int>(HunkKind::inserted);
  const int deleted = static_cast<int>(HunkKind::deleted);
  std::string text = Counted(summary.total_hunks(), "hunk", "hunks") + ": " +
                     std::to_string(hunks[changed]) + " changed";
  // Each kind's count is printed even when 0; its byte figures follow only when there is such a
  // hunk.
  if (hunks[changed] > 0) {
    text += " (" + Counted(summary.changed_first_bytes, "byte", "bytes") + " of " + first_name +
            ", " + std::to_string(summary.changed_second_bytes) + " of " + second_name + ")";
  }
  text += ", " + std::to_string(hunks[inserted]) + " inserted";
  if (hunks[inserted] > 0) text += " (" + Counted(summary.inserted_bytes, "byte", "bytes") + ")";
  text += ", " + std::to_string(hunks[deleted]) + " deleted";
  if (hunks[deleted] > 0) text += " (" + Counted(summary.deleted_bytes, "byte", "bytes") + ")";
  text += "; " + Counted(summary.matched_bytes, "byte", "bytes") + " matched";
  if (summary.stopped) text += "; stopped after " + Counted(max_hunks, "hunk", "hunks") + " (--max)";
  return text;
}

HunkReportSink::HunkReportSink(const ReportOptions& options, Progress& progress)
    : options_(options), out_(progress) {}

void HunkReportSink::OnHunk(const Hunk& hunk, const HunkContext* first, const HunkContext* second) {
  if (options_.quiet) return;
  // JSON takes precedence over the rows view, and the contexts are then ignored.
  if (options_.json) {
    AppendHunkJson(out_.text(), hunk);
  } else if (options_.rows) {
    AppendHunkRows(out_.text(), hunk, first, second, options_.colour);
  } else {
    AppendHunkLine(out_.text(), hunk);
  }
  out_.LineDone();
}

void HunkReportSink::OnProgress(std::uint64_t passed) { out_.Progressed(passed); }

}  // namespace dumpdiff
