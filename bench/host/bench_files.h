// The files that the host benchmarks read: made once in a directory of
// their own, so that every run after the first finds them in the page
// cache.
#pragma once

#include <stddef.h>

#include <string>

namespace bench {

// A file of `size` bytes with a pattern that differs from line to line,
// made under the benchmark directory when it is missing or has another
// size. Returns its path.
std::string PatternFile(const std::string& name, size_t size);

// Reads the whole file once, so that it is in the page cache.
void WarmFile(const std::string& path);

}  // namespace bench
