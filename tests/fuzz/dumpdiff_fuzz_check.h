// The check of dumpdiff's fuzz targets: where it fails, what, and a detail
// of the input's result, then an abort (libFuzzer keeps the input as a crash).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dumpdiff_fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s %s\n", file, line, what, detail.c_str());
  std::abort();
}

}  // namespace dumpdiff_fuzz

#define CHECK(condition, detail) \
  ((condition) ? (void)0 : dumpdiff_fuzz::Fail(__FILE__, __LINE__, #condition, detail))
