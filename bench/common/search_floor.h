// The floor of the difference search: both files read from the start with
// fread, a block of each in turn, in the search's block size, into two
// static buffers of this process, without comparing anything. The host and
// the Wine benchmarks time it beside the search in the same process.
#pragma once

#include <stdio.h>

#include "engine/difference_search.h"

namespace bench {

// Returns the bytes read from both files together.
inline long long ReadPairInBlocks(const char* mainName, const char* compareName) {
  static unsigned char blocks[2][kSearchBlockBytes];
  FILE* files[2] = {fopen(mainName, "rb"), fopen(compareName, "rb")};
  long long total = 0;
  bool more = files[0] != NULL && files[1] != NULL;
  while (more) {
    more = false;
    for (int k = 0; k < 2; ++k) {
      const size_t got = fread(blocks[k], 1, sizeof blocks[k], files[k]);
      total += (long long)got;
      if (got == sizeof blocks[k]) more = true;
    }
  }
  for (FILE* file : files) {
    if (file != NULL) fclose(file);
  }
  return total;
}

}  // namespace bench
