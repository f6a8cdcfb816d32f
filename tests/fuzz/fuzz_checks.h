// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input as a crash), and the handles that the
// engine only passes through.
#pragma once

#include <stdint.h>

#include "../../engine/platform.h"

// Prints where and what failed, then aborts.
[[noreturn]] void FailCheck(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : FailCheck(__FILE__, __LINE__, #condition))

// True when FUZZ_TRACE is set: the targets then print what each input did,
// to read a crash's input by.
bool Tracing();

// Never dereferenced.
inline HDC FuzzDC() { return reinterpret_cast<HDC>(uintptr_t{0xD0C}); }
inline HWND FuzzWindow() { return reinterpret_cast<HWND>(uintptr_t{0x3A1}); }

// The row-text call of row r among one DrawDump's 360 text calls: each row
// draws its address, 16 hex cells and then its character column.
enum { kCallsPerRow = 18, kCallsPerDraw = 20 * kCallsPerRow };
inline int AddressCall(int row) { return row * kCallsPerRow; }
inline int HexCall(int row, int cell) { return row * kCallsPerRow + 1 + cell; }
inline int RowTextCall(int row) { return row * kCallsPerRow + 17; }
