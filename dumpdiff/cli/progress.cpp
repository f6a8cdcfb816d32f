/*
 * Formats a status line and rewrites it in place on the error channel. Update is cheap to call
 * often: it returns unless drawing is enabled and next_draw_ has passed, and only then builds the
 * text through ProgressText. shown_width_ links Update and Erase, telling each how many columns
 * the last drawing left to overwrite.
 */
#include "cli/progress.h"

#include <cstdio>

#include "cli/console.h"

namespace dumpdiff {
namespace {

// "860.0 MiB": one decimal in the largest unit that keeps the figure at 1
// or more.
std::string Amount(double bytes) {
  static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int unit = 0;
  // 1536 becomes 1.5 KiB; the index stops at the last unit, which then takes a larger figure.
  while (bytes >= 1024.0 && unit < 6) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
  }
  return text;
}

std::string Duration(double seconds) {
  // Rounds to the nearest second, so 3725.4 gives 1:02:05; a negative double must not reach the
  // unsigned conversion, which is undefined for it.
  const std::uint64_t whole = seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds + 0.5);
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60),
                  static_cast<unsigned long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                  static_cast<unsigned long long>(whole % 60));
  }
  return text;
}

}  // namespace

std::string ProgressText(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
  const double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string text;
  if (total && *total > 0) {
    // Multiplied as a double, so a large count cannot overflow, and truncated, so 99.9 shows as
    // 99.
    const std::uint64_t percent = done >= *total ? 100 : done * 100.0 / *total;
    text = std::to_string(percent) + "% " + Amount(static_cast<double>(done)) + " of " +
           Amount(static_cast<double>(*total));
  } else {
    text = Amount(static_cast<double>(done));
  }
  text += ", " + Amount(speed) + "/s";
  // done < *total keeps the unsigned subtraction from wrapping, and a speed above 0 keeps the
  // division finite.
  if (total && *total > 0 && speed > 0 && done < *total) {
    text += ", " + Duration(static_cast<double>(*total - done) / speed) + " left";
  }
  return text;
}

Progress::Progress(bool enabled, std::optional<std::uint64_t> total)
    : enabled_(enabled),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      next_draw_(start_ + std::chrono::milliseconds(500)) {}

void Progress::Update(std::uint64_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + std::chrono::milliseconds(200);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = "\rdumpdiff: " + ProgressText(done, total_, seconds);
  const std::size_t width = line.size() - 1;
  // The leading carriage return takes no column. After a 40-column line, one of 37 gets 3 blanks,
  // or the old tail would stay visible.
  if (width < shown_width_) line.append(shown_width_ - width, ' ');
  shown_width_ = width;
  WriteText(Channel::err, line);
}

void Progress::Erase() {
  if (shown_width_ == 0) return;
  std::string blank = "\r";
  blank.append(shown_width_, ' ');
  blank += '\r';
  WriteText(Channel::err, blank);
  // Makes a second Erase do nothing and lets the next Update draw without padding.
  shown_width_ = 0;
}

}  // namespace dumpdiff
