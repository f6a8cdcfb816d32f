/*
 * Words a fault for the user: its kind picks a fixed reason, which the detail completes or
 * follows.
 */
#include "source/fault.h"

namespace dumpdiff {

std::string DescribeFault(const Fault& fault) {
  std::string reason;
  switch (fault.kind) {
    case FaultKind::missing: reason = "no such file"; break;
    case FaultKind::directory: reason = "is a directory"; break;
    case FaultKind::permission: reason = "permission denied"; break;
    case FaultKind::open_failed: reason = "cannot open"; break;
    case FaultKind::read_error: reason = "read error"; break;
    case FaultKind::changed_length: reason = "changed length during the comparison"; break;
    // The detail is the predicate itself: "a FIFO" gives "is a FIFO".
    case FaultKind::not_positional: reason = "is " + fault.detail; break;
  }
  // Leaves out not_positional, whose detail is in the reason already and would appear twice.
  if (!fault.detail.empty() && (fault.kind == FaultKind::open_failed || fault.kind == FaultKind::read_error)) {
    reason += ": " + fault.detail;
  }
  return fault.name + ": " + reason;
}

}  // namespace dumpdiff
