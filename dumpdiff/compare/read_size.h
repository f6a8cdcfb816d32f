// How many bytes both comparisons ask of a source at a time, unless told:
// the same-offset scan's chunk and the aligner's read.
#pragma once

#include <cstddef>

namespace dumpdiff {

#ifdef _WIN32
// Each read costs more there (under Wine a few server round trips, for the
// read and its event): fewer, larger reads.
constexpr std::size_t kDefaultReadSize = 1024 * 1024;
#else
// Two chunks per thread stay in the processor's cache between the read and
// the comparison; larger ones were slower here.
constexpr std::size_t kDefaultReadSize = 64 * 1024;
#endif

// The read size for `threads` threads when none is asked for. On POSIX:
// all threads' buffers together about 4 MiB, as a power of two from 64 KiB
// to 1 MiB. Many threads share the memory's bandwidth and the last cache,
// and each one's buffers are best kept within its own cache; a few threads
// gain from fewer, larger reads. On Windows kDefaultReadSize, whatever the
// count.
std::size_t DefaultReadSize(unsigned threads);

}  // namespace dumpdiff
