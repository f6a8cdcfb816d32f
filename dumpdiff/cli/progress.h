// The progress line on standard error that both comparisons draw while they
// run (the same-offset scan and --shifts alike), and its text.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dumpdiff {

// "42% 860.0 MiB of 2.0 GiB, 1.2 GiB/s, 0:02 left"; without a total, only
// the bytes and the speed.
std::string ProgressText(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);

// The progress line on standard error, drawn in place a few times a second
// once the comparison has lasted half a second.
class Progress {
 public:
  Progress(bool enabled, std::optional<std::uint64_t> total);
  void Update(std::uint64_t done);
  // Clears the line, if it is shown; the next Update draws it again.
  void Erase();

 private:
  bool enabled_;
  std::optional<std::uint64_t> total_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point next_draw_;
  std::size_t shown_width_ = 0;
};

}  // namespace dumpdiff
