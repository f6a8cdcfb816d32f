#!/usr/bin/env bash
# Installs what is missing, builds the 32-bit program and starts it under
# Wine (code page 932) on FILE, or on the sample file when none is named.
# Works from any folder: FILE, and the comparison file's path typed at the
# prompt that opens first, are read relative to the folder the command was
# started from (for the sample, from the repository's folder, type
# "samples/sample-changed.bin").
#
#   scripts/run-viewer.sh [FILE]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

bash "$repo/scripts/install-deps.sh"
# The presets are read from the current folder, so build from the
# repository's; the program itself runs in the caller's.
(cd "$repo" && cmake --preset win32 >/dev/null &&
  cmake --build --preset win32 -j "$(nproc)" --target dumpview >/dev/null)

file=${1:-$repo/samples/sample.bin}
if [ -z "${DISPLAY:-}" ]; then
  echo "run-viewer: no DISPLAY; the program runs on a virtual screen (Xvfb) that nobody sees." >&2
fi
# The viewer takes its path as given, so hand it the Windows name of the
# file's full path: Wine's drive Z: is the root folder. (Done here rather
# than with winepath, which would start Wine outside the prefix's set-up.)
full=$(realpath -m -- "$file")
winfile="Z:${full//\//\\}"
WINEPREFIX="$repo/build/win32/wineprefix" WINE_LOADER=wine VIEWER_KEEP_DISPLAY=1 \
  exec "$repo/tests/wine/wine-run.sh" "$repo/build/win32/dumpview.exe" "$winfile"
