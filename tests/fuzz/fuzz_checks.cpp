/*
 * Aborts the process on a failed check and caches the tracing switch.
 */
#include "fuzz_checks.h"

#include <stdio.h>
#include <stdlib.h>

void FailCheck(const char* file, int line, const char* what) {
  fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  fflush(stderr);
  abort();
}

bool Tracing() {
  // Read once, on the first call; even FUZZ_TRACE=0 turns tracing on.
  static const bool on = getenv("FUZZ_TRACE") != nullptr;
  return on;
}
