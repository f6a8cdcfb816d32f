#include <sched.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "source/processors.h"

namespace dumpdiff {

unsigned UsableProcessors() {
#ifdef __linux__
  // The mask may be larger than a cpu_set_t on a machine of many
  // processors: the set grows until the system takes it.
  for (int count = CPU_SETSIZE; count <= (1 << 20); count *= 2) {
    const std::size_t size = CPU_ALLOC_SIZE(count);
    std::vector<unsigned char> storage(size);
    cpu_set_t* set = reinterpret_cast<cpu_set_t*>(storage.data());
    if (sched_getaffinity(0, size, set) == 0) {
      const int usable = CPU_COUNT_S(size, set);
      if (usable > 0) return static_cast<unsigned>(usable);
      break;
    }
    if (errno != EINVAL) break;
  }
#endif
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace dumpdiff
