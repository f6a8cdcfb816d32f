// dumpdiff: lists where two files differ. The exit status is cmp's: 0 when
// they are the same, 1 when they differ, 2 on trouble.
#include <new>
#include <system_error>
#include <vector>

#include "shifts/align.h"
#include "shifts/hunk_merge.h"
#include "source/byte_source.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/run_report.h"
#include "scan/scan.h"
#include "settings/core_options.h"
#include "cli/shift_report.h"

#ifdef _WIN32
#include "source/wide_text.h"
#else
#include "view/view_main.h"
#endif

#ifndef DUMPDIFF_VERSION
#error "DUMPDIFF_VERSION comes from the build"
#endif

namespace dumpdiff {
namespace {

// Trouble outranks a difference: both modes return kTrouble before they look at the summary.
// --help and --version end with kSame once their text is written.
constexpr int kSame = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;

void Say(const std::string& message) {
  WriteText(Channel::err, "dumpdiff: " + message + kLineEnd);
}

// Text for people on standard output (--help, --version), with the
// platform's line ends.
int PrintAndExit(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') {
      lines += kLineEnd;
    } else {
      lines += c;
    }
  }
  // The result is not looked at here because a failed write is remembered and FinishChannel
  // reports it.
  WriteText(Channel::out, lines);
  const std::string failure = FinishChannel(Channel::out);
  if (!failure.empty()) {
    Say("standard output: " + failure);
    return kTrouble;
  }
  return kSame;
}

// Tells what went wrong with standard output, if anything did.
bool OutputFailed() {
  const std::string failure = FinishChannel(Channel::out);
  if (failure.empty()) return false;
  Say("standard output: " + failure);
  return true;
}

// After either mode's comparison: the progress line erased, then whatever
// went wrong told, standard output's failure first and a source's fault
// after it. True when anything did.
template <typename Summary>
bool EndedInTrouble(Progress& progress, const Outcome<Summary>& outcome) {
  progress.Erase();
  // Standard output is finished even when the comparison failed, so one run can report both
  // troubles.
  const bool output_failed = OutputFailed();
  if (!outcome.ok()) {
    Say(DescribeFault(outcome.fault()));
    return true;
  }
  return output_failed;
}

// What the command line asks of either core.
CompareSettings SettingsOf(const CommandLine& line) {
  // Zeros go through as they are: without --threads, --chunk-size or --window the value stays 0,
  // which stands for the default, and a max_runs of 0 means no limit.
  CompareSettings settings;
  settings.threads = line.threads;
  settings.read_size = line.chunk_size;
  settings.window = line.window;
  settings.merge_gap = line.merge_gap;
  settings.most = line.max_runs;
  settings.quiet = line.quiet;
  settings.rows = line.rows;
  return settings;
}

// --shifts: the hunks, through the aligner.
int CompareWithShifts(const CommandLine& line, std::unique_ptr<ByteSource> sources[2],
                      const ReportOptions& report) {
  const AlignOptions align = AlignOptionsOf(SettingsOf(line));

  const auto first_size = sources[0]->known_size();
  std::optional<std::uint64_t> total;
  // The total exists only when both lengths are known, and it is the first file's length. Files of
  // 100 and 60 bytes give 100 here, while Compare takes the smaller, 60.
  if (first_size && sources[1]->known_size()) total = first_size;
  Progress progress(line.progress && !line.quiet && IsTerminal(Channel::err), total);

  // Declared outside the block so that the outcome outlives the sink, which must have written its
  // last lines before EndedInTrouble finishes standard output.
  std::optional<Outcome<AlignSummary>> outcome;
  {
    HunkReportSink sink(report, progress);
    // The test is whether --merge was given, not its gap, so --merge 0 also goes through
    // AlignMerged.
    if (line.merge_given) {
      outcome.emplace(AlignMerged(*sources[0], *sources[1], align, line.merge_gap, sink));
    } else {
      outcome.emplace(Align(*sources[0], *sources[1], align, sink));
    }
    sink.Flush();
  }
  if (EndedInTrouble(progress, *outcome)) return kTrouble;
  // The summary is read only after EndedInTrouble has returned false, since a failed outcome holds
  // a fault instead.
  const AlignSummary& summary = outcome->value();
  if (!line.quiet) Say(ShiftSummaryText(summary, line.names[0], line.names[1], line.max_runs));
  return summary.differ ? kDiffer : kSame;
}

// Runs one comparison from opening the files to the exit status. Both sources are opened before
// any option is acted on, and --shifts then branches off to CompareWithShifts.
int Compare(const CommandLine& line) {
  std::unique_ptr<ByteSource> sources[2];
  for (int s = 0; s < 2; ++s) {
    Outcome<std::unique_ptr<ByteSource>> opened = OpenByteSource(line.names[s]);
    if (!opened.ok()) {
      Say(DescribeFault(opened.fault()));
      // A failure on the first file returns before the second is opened; a source already opened
      // is released with the array.
      return kTrouble;
    }
    sources[s] = std::move(opened.value());
  }

  ReportOptions report;
  report.quiet = line.quiet;
  report.rows = line.rows;
  report.json = line.json;
  if (line.rows) {
    switch (line.colour) {
      // The result of EnableColour is ignored, so "always" keeps colour on even into a pipe or
      // file.
      case ColourWhen::always: report.colour = true; EnableColour(); break;
      case ColourWhen::never: report.colour = false; break;
      // A pipe or file ends the test at IsTerminal, so EnableColour is not even called for it.
      case ColourWhen::automatic: report.colour = IsTerminal(Channel::out) && EnableColour(); break;
    }
  }
  if (line.shifts) return CompareWithShifts(line, sources, report);
  const ScanOptions scan = ScanOptionsOf(SettingsOf(line));

  std::optional<std::uint64_t> total;
  const auto first_size = sources[0]->known_size();
  const auto second_size = sources[1]->known_size();
  if (first_size && second_size) total = std::min(*first_size, *second_size);
  Progress progress(line.progress && !line.quiet && IsTerminal(Channel::err), total);

  std::optional<Outcome<ScanSummary>> outcome;
  std::uint64_t common_runs = 0;
  {
    ReportSink sink(report, line.names[0], line.names[1], progress);
    outcome.emplace(Scan(*sources[0], *sources[1], scan, sink));
    sink.Flush();
    // The count lives in the sink, so it is copied out before the block ends; the summary line
    // needs it afterwards.
    common_runs = sink.common_runs();
  }
  if (EndedInTrouble(progress, *outcome)) return kTrouble;
  const ScanSummary& summary = outcome->value();
  // --quiet drops the summary line only; the exit status still comes from summary.differ.
  if (!line.quiet) {
    Say(SummaryText(summary, common_runs, line.names[0], line.names[1], line.max_runs));
  }
  return summary.differ ? kDiffer : kSame;
}

#ifndef _WIN32
// CheckLine has already refused --quiet, --rows, --json and --max together with --view, so none of
// them needs passing on.
ViewRequest ViewRequestOf(const CommandLine& line) {
  ViewRequest request;
  request.names[0] = line.names[0];
  request.names[1] = line.names[1];
  request.shifts = line.shifts;
  request.merge_given = line.merge_given;
  request.merge_gap = line.merge_gap;
  request.cp932 = line.cp932;
  request.threads = line.threads;
  request.window = line.window;
  return request;
}
#endif

}  // namespace

int RunCommand(const std::vector<std::string>& arguments) {
  SetUpChannels();
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  // The error is tested before help, and parsing stops at --help. So "--bogus --help" ends in
  // trouble, while "--help --bogus" prints the help.
  if (!parsed.error.empty()) {
    Say(parsed.error);
    WriteText(Channel::err, std::string("Try 'dumpdiff --help'.") + kLineEnd);
    return kTrouble;
  }
  if (parsed.line.help) return PrintAndExit(HelpText());
  if (parsed.line.version) return PrintAndExit("dumpdiff " DUMPDIFF_VERSION "\n");
  // The library's own failures: memory or threads the system would not
  // give. The program itself reports its troubles as values.
  try {
#ifndef _WIN32
    if (parsed.line.view) return RunView(ViewRequestOf(parsed.line));
#endif
    return Compare(parsed.line);
  } catch (const std::bad_alloc&) {
    Say("out of memory");
  } catch (const std::system_error& error) {
    Say(error.what());
  }
  // Both handlers fall through to here, so an exception they catch ends with status 2 rather than
  // terminating the program.
  return kTrouble;
}

}  // namespace dumpdiff

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to leave out the program's name; the parser expects the remaining arguments in
  // UTF-8.
  for (int i = 1; i < argc; ++i) arguments.push_back(dumpdiff::Utf8FromWide(argv[i]));
  return dumpdiff::RunCommand(arguments);
}
#else
int main(int argc, char** argv) {
  return dumpdiff::RunCommand(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
