// A fresh folder per test, in which the test writes the files that the
// program opens, and which is the program's working directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

// Creates an empty folder of its own under the Windows temp folder and
// returns its path without a trailing backslash; empty on failure. The
// name is short, so that long relative file names still fit in a path.
std::string MakeWorkFolder();

// Deletes the folder with everything inside it (one level of files and
// folders below it, recursively).
void RemoveWorkFolder(const std::string& folder);

// folder + "\\" + name.
std::string PathIn(const std::string& folder, const std::string& name);

// Writes exactly `bytes` (any values, NULs included) as the file `name`.
bool WriteFileBytes(const std::string& folder, const std::string& name, const std::string& bytes);

// A file of `size` bytes, all zero except `bytes` written at `offset`,
// made by extending the file, so that nothing is written for the zeros.
bool WriteSparseFile(const std::string& folder, const std::string& name, int64_t size,
                     int64_t offset = 0, const std::string& bytes = std::string());

bool DeleteFileIn(const std::string& folder, const std::string& name);

// `count` bytes of `pattern` repeated: for long names and long texts.
std::string Repeated(const std::string& pattern, size_t count);

}  // namespace driver
