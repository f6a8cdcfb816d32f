// How many processors this process may run on: its affinity mask, as
// `nproc` counts it, rather than the machine's count. A program pinned to
// two cores, or in a container limited to them, runs two threads.
#pragma once

namespace dumpdiff {

// At least 1.
unsigned UsableProcessors();

}  // namespace dumpdiff
