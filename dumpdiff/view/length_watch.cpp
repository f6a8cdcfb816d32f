#include "view/length_watch.h"

namespace dumpdiff {

std::optional<std::string> LengthChange(const ViewedFiles& files, const std::string names[2]) {
  for (int s = 0; s < 2; ++s) {
    if (files.file[s] == nullptr) continue;
    Outcome<std::optional<std::uint64_t>> now = files.file[s]->current_size();
    // A file that cannot say its length now says so when it is next read.
    if (!now.ok() || !now.value()) continue;
    const std::uint64_t was = files.size[s];
    const std::uint64_t is = *now.value();
    if (is > was) {
      return names[s] + ": grew to " + std::to_string(is) + " bytes since it was opened; the view shows its first " +
             std::to_string(was);
    }
    if (is < was) {
      return names[s] + ": shrank to " + std::to_string(is) + " bytes since it was opened, from " +
             std::to_string(was);
    }
  }
  return std::nullopt;
}

}  // namespace dumpdiff
