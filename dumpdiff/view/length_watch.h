// A file that changes length while it is viewed. The view goes on showing
// the length it opened; the status line says what became of the file.
#pragma once

#include <optional>
#include <string>

#include "view/grid.h"

namespace dumpdiff {

// "NAME: grew to N bytes since it was opened; ..." or "NAME: shrank to N
// bytes ...", for the first of the two files whose length is no longer the
// one it had; none while both keep theirs.
std::optional<std::string> LengthChange(const ViewedFiles& files, const std::string names[2]);

}  // namespace dumpdiff
