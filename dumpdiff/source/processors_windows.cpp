/*
 * Counts usable processors by the set bits of the affinity mask.
 */
#include <windows.h>

#include <thread>

#include "source/processors.h"

namespace dumpdiff {

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned usable = 0;
    // Each round clears the lowest set bit, so mask 0b1011 counts 3.
    for (; process != 0; process &= process - 1) ++usable;
    return usable;
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace dumpdiff
