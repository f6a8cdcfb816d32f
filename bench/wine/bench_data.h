// The files that the benchmark reads, made in one directory when missing.
#pragma once

#include <stdint.h>

#include <string>

namespace bench {

// A Unix path (as a build tree passes it) turned into the Windows name of
// the same file on Wine's Z: drive; other paths are returned as they are.
std::string WindowsPath(const std::string& path);

// A file of `size` bytes whose bytes change from line to line.
std::string PatternFile(const std::string& dir, const char* name, uint32_t size);

// A sparse file of `size` bytes: all zeros, with nothing written.
std::string SparseFile(const std::string& dir, const char* name, uint32_t size);

// Reads the file once, so that the runs after it find it in the cache.
void WarmFile(const std::string& path);

}  // namespace bench
