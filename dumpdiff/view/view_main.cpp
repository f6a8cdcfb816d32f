/*
 * Checks the request step by step and leaves with a message and status 2 at the first trouble,
 * before the screen is taken. Both files are opened first, then the terminal is tested, then the
 * locale is set, and only then are the session's options filled in and the session run. How the
 * session ended decides the exit: a signal is raised again, and a kept read fault is told once the
 * terminal is back.
 */
#include "view/view_main.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>

#include "settings/core_options.h"
#include "source/byte_source.h"
#include "view/session.h"
#include "view/terminal.h"
#include "view/terminal_type.h"

namespace dumpdiff {
namespace {

constexpr int kTrouble = 2;

void Say(const std::string& message) { std::cerr << "dumpdiff: " << message << "\n"; }

int UsageError(const std::string& message) {
  Say(message);
  std::cerr << "Try 'dumpdiff --help'.\n";
  return kTrouble;
}

}  // namespace

int RunView(const ViewRequest& request) {
  std::unique_ptr<ByteSource> sources[2];
  for (int s = 0; s < 2; ++s) {
    if (request.names[s] == "-") {
      return UsageError("--view needs files that it can read at any offset: standard input ('-') is a stream, "
                        "which cannot be scrolled back");
    }
    Outcome<std::unique_ptr<ByteSource>> opened = OpenPositionalSource(request.names[s]);
    if (!opened.ok()) {
      const Fault& fault = opened.fault();
      // A stream such as a pipe is a wrong use of --view and gets the help hint; other faults are
      // told as they are.
      if (fault.kind == FaultKind::not_positional) {
        return UsageError("--view needs files that it can read at any offset: '" + request.names[s] + "' is " +
                          fault.detail);
      }
      Say(DescribeFault(fault));
      return kTrouble;
    }
    sources[s] = std::move(opened.value());
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Say("--view needs a terminal: standard input and standard output must both be one");
    return kTrouble;
  }
  if (std::optional<std::string> problem = TerminalTypeProblem(STDOUT_FILENO)) {
    Say(*problem + "; set TERM to the terminal's own type (such as xterm-256color)");
    return kTrouble;
  }
  // Must come before nl_langinfo below, which would otherwise name the codeset of the "C" locale.
  std::setlocale(LC_ALL, "");

  // Holds bare pointers: `sources` owns the files and must outlive the session.
  ViewedFiles files;
  for (int s = 0; s < 2; ++s) {
    files.file[s] = sources[s].get();
    files.size[s] = *sources[s]->known_size();
  }
  SessionOptions options;
  options.names[0] = request.names[0];
  options.names[1] = request.names[1];
  options.aligned = request.shifts;
  options.merge_given = request.merge_given;
  options.merge_gap = request.merge_gap;
  options.charset = request.cp932 ? Charset::cp932 : Charset::ascii;
  options.codeset = nl_langinfo(CODESET);
  // As many threads as the listing takes, with its reads: the reads of all
  // of them together stay near 4 MiB whatever the count (DefaultReadSize).
  CompareSettings threads;
  threads.threads = request.threads;
  options.background.threads = ThreadsOf(threads);
  options.background.window = request.window;

  int ended_by = 0;
  std::optional<Fault> read_fault;
  try {
    Session session(files, options);
    ended_by = RunInTerminal(session);
    // Copied out here because the session ends with this block.
    read_fault = session.read_fault();
  } catch (const std::bad_alloc&) {
    Say("out of memory");
    return kTrouble;
  } catch (const std::system_error& error) {
    Say(error.what());
    return kTrouble;
  }
  // Below zero stands for a terminal that could not be used, apart from 0 for a plain quit and a
  // signal's number.
  if (ended_by < 0) {
    Say("cannot use this terminal (is TERM set?)");
    return kTrouble;
  }
  if (ended_by > 0) {
    // Ended by a signal: the terminal is given back; now end as it asked.
    signal(ended_by, SIG_DFL);
    raise(ended_by);
    // Reached only if the raised signal did not end the process; SIGTERM, 15, then gives 143.
    return 128 + ended_by;
  }
  if (read_fault) {
    Say(DescribeFault(*read_fault));
    return kTrouble;
  }
  return 0;
}

}  // namespace dumpdiff
