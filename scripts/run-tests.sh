#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   - the engine's and dumpdiff's tests on the host, under AddressSanitizer
#     and UBSan, with dumpdiff's manual page and bash completion;
#   - dumpdiff's core tests under ThreadSanitizer;
#   - the real 32-bit and 64-bit programs under Wine (Xvfb, code page 932);
#   - the release archives and the Debian package: built twice, the same
#     bytes, unpacked and run; cmake --install into a prefix;
#   - each fuzz target for a bounded time.
# Works as root with no display. Exits non-zero when anything fails.
#
#   scripts/run-tests.sh
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
jobs=$(nproc)

bash scripts/install-deps.sh || exit 1

failed=()
passed=0
step() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); else failed+=("$name"); fi
}

step "host build" bash -c "cmake --preset host >/dev/null && cmake --build --preset host -j $jobs"
step "win32 build" bash -c "cmake --preset win32 >/dev/null && cmake --build --preset win32 -j $jobs"
step "win64 build" bash -c "cmake --preset win64 >/dev/null && cmake --build --preset win64 -j $jobs"
file build/win32/dumpview.exe build/win64/dumpview.exe

export VIEW_SCREENSHOT="$repo/build/host/view-screen.ansi"
step "host tests" ctest --preset host -j "$jobs"
unset VIEW_SCREENSHOT
# dumpdiff's core tests once more, under ThreadSanitizer (a build of their
# own: it does not mix with AddressSanitizer).
step "dumpdiff core under TSan" bash -c "cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUMPVIEW_SANITIZE=OFF -DDUMPVIEW_TSAN=ON >/dev/null &&
  cmake --build build/tsan -j $jobs --target dumpdiff_core_tests dumpdiff_scan_memory_tests &&
  TSAN_OPTIONS='halt_on_error=1 second_deadlock_stack=1' build/tsan/tests/dumpdiff/dumpdiff_core_tests &&
  TSAN_OPTIONS='halt_on_error=1 second_deadlock_stack=1' build/tsan/tests/dumpdiff/dumpdiff_scan_memory_tests"
export VIEWER_SCREENSHOT="$repo/build/win32/screenshot.bmp"
step "wine tests (32-bit)" ctest --preset win32
unset VIEWER_SCREENSHOT
step "wine tests (64-bit)" ctest --preset win64
step "release archives" env JOBS="$jobs" tests/release/release-test.sh
step "fuzzing" tests/fuzz/run-fuzzers.sh

# The README's screenshot, as the row tests captured it. Written without
# time stamps, so that an unchanged picture leaves the file unchanged.
if [ -f build/win32/screenshot.bmp ]; then
  convert build/win32/screenshot.bmp -strip -define png:exclude-chunks=date,time \
    docs/screenshot.png 2>/dev/null || true
fi

# The README's picture of dumpdiff --view, from the tmux test's capture.
if [ -f build/host/view-screen.ansi ]; then
  python3 scripts/ansi-to-png.py build/host/view-screen.ansi docs/view-screenshot.png || true
fi

[ ${#failed[@]} -eq 0 ] || echo "failed steps: ${failed[*]}"
echo "steps: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
