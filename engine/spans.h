// Reading the main file and the comparison file into their span buffers.
#pragma once

#include <stdint.h>

#include "platform.h"
#include "viewer_state.h"

// Offsets are 32-bit signed throughout, so only a file's first 2 GiB can be
// shown; a load never reads at or past this offset.
#define kMaxFileOffset INT64_C(2147483648)

// The name that a path field opens: a path whose first byte is a double
// quote names the file without its first and its last byte. `name` gets at
// most kTextBytes - 1 bytes and a NUL; the path itself is never changed.
void FileNameFromPath(const char* path, char name[kTextBytes]);

// Reads one file from `line` into `buffer`, in passes of one line, up to
// kSpanMaxBytes, and counts the bytes read into `*counter`. Returns 0 when
// the file could be opened (however much was read), -1 when it could not;
// then the buffer and the counter are left as they were. Shows nothing.
int LoadSpan(const char* path, int32_t line, BYTE* buffer, int32_t* counter);

// Queries the main file's size into fileSize, by the name that its loads
// open. A size of 2 GiB or more is held as the largest 32-bit size, so
// that the file's first 2 GiB can be shown. A failed query leaves
// fileSize as it was.
void QueryMainFileSize(void);

// Loads both files from `line`, the main file first, and tells the user
// about each file that cannot be opened. Callers store `line` in spanStart
// first and redraw afterwards.
void ReloadSpans(int32_t line);
