#!/usr/bin/env bash
# Installs what is missing, builds the 32-bit program and starts it under
# Wine (code page 932) on FILE, or on the sample file when none is named.
# The comparison prompt opens first: type the comparison file's path, for
# the sample "samples/sample-changed.bin" (the path is read in the folder
# the command was started from).
#
#   scripts/run-viewer.sh [FILE]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

bash "$repo/scripts/install-deps.sh"
cmake --preset win32 -S "$repo" >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target dumpview >/dev/null

file=${1:-$repo/samples/sample.bin}
if [ -z "${DISPLAY:-}" ]; then
  echo "run-viewer: no DISPLAY; the program runs on a virtual screen (Xvfb) that nobody sees." >&2
fi
# The viewer takes its path as typed, so hand it a path Wine understands.
winfile=$(WINEPREFIX="$repo/build/win32/wineprefix" winepath -w "$file" 2>/dev/null || echo "$file")
WINEPREFIX="$repo/build/win32/wineprefix" WINE_LOADER=wine VIEWER_KEEP_DISPLAY=1 \
  exec "$repo/tests/wine/wine-run.sh" "$repo/build/win32/dumpview.exe" "$winfile"
