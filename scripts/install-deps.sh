#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build and the tests need:
# the host toolchain and test libraries, mingw-w64 for the real .exe, Wine
# (64-bit and 32-bit) with its fonts (Marlett draws the caption buttons),
# Xvfb, the Japanese locale and a Japanese font; pandoc and Debian's
# packaging tools for dumpdiff's manual page and package.
# Safe to run again: it does nothing when all is there.
#   install-deps.sh [--bench]   --bench: also the benchmarks' tools (hyperfine,
#                               GNU time, strace, perf, xdelta3, zstd, bsdiff,
#                               sqlite3, e2fsprogs, npm), which the tests do
#                               not need
set -euo pipefail

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then exec sudo -E bash "$0" "$@"; fi
    echo "install-deps: must run as root (or with sudo)" >&2; exit 1
  fi
}

packages=(
  cmake make g++ ninja-build clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 fonts-wine
  xvfb xauth x11-utils imagemagick
  locales fonts-ipafont-gothic
  file jq git
  python3 util-linux
  # dumpdiff's manual page, bash completion and Debian package, and their tests
  pandoc groff man-db bash-completion dpkg-dev lintian
  # the exact edit distance that dumpdiff --shifts is measured against
  libedlib-dev
  # X's keyboard focus, which the Wine driver logs when a wait runs out
  xdotool
)
if [ "${1:-}" = "--bench" ]; then packages+=(hyperfine time); fi
# dumpdiff's benchmark: its system calls and where its time goes.
if [ "${1:-}" = "--bench" ]; then packages+=(strace linux-perf); fi
# dumpdiff --shifts beside the tools that follow inserted and deleted bytes,
# and the real pairs it is measured on: npm fetches two releases of a
# program, sqlite3 makes a database, e2fsprogs an ext4 image (taskset is in
# util-linux above). A Node.js that comes with its own npm keeps it.
if [ "${1:-}" = "--bench" ]; then packages+=(xdelta3 zstd bsdiff sqlite3 e2fsprogs); fi
if [ "${1:-}" = "--bench" ] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

have_locale() { locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; }

if [ ${#missing[@]} -eq 0 ] && have_locale; then exit 0; fi
need_root "$@"

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi

if ! have_locale; then
  sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
