// Where the program under test lives and where the driver writes its own
// files. The driver's main() fills these in from its command line.
#pragma once

#include <string>

namespace driver {

// The program under test, as a Windows path ("Z:\\...\\dumpview.exe").
// Set by --viewer=PATH, where PATH may be a Unix path or a Windows path.
const std::string& ViewerPath();
void SetViewerPath(const std::string& path);

// A Unix path ("/a/b") as the Windows path that Wine maps it to
// ("Z:\\a\\b"); a path that is already a Windows path comes back as it is.
std::string WindowsPathOf(const std::string& path);

// The folder of the driver's own executable, with a trailing backslash:
// failure images are written here.
std::string DriverDirectory();

// The name of the running GoogleTest test as "Suite.Name", with characters
// that cannot stand in a file name replaced; "outside-test" outside one.
std::string CurrentTestFileStem();

}  // namespace driver
