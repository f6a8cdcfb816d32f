#!/usr/bin/env bash
# Makes the downloads:
#   dist/dumpview-VERSION-win32.zip, dist/dumpview-VERSION-win64.zip for
#   Windows users, dist/dumpdiff_VERSION_ARCH.deb (the Debian package of
#   dumpdiff for this machine's architecture, by scripts/release-deb.sh),
#   and dist/SHA256SUMS with the SHA-256 of the three.
# Each archive holds, in a folder dumpview-VERSION-FLAVOUR/, the stripped
# dumpview.exe (and dumpdiff.exe when the build has that program), a
# README.txt for Windows users in Japanese and English, and LICENSE.txt.
# VERSION is the version of project() in CMakeLists.txt.
#
# The archives depend only on the commit: the programs are linked without a
# time stamp, every entry has the commit's time (or SOURCE_DATE_EPOCH), a
# fixed order and fixed permissions. The programs are built in folders of
# their own (build/release-win32, build/release-win64), apart from the test
# builds; the package's program in build/release-linux. Works from any
# folder.
#
#   scripts/release.sh [--clean] [--build-root DIR] [--dist DIR]
#     --clean           remove the release build folders first
#     --build-root DIR  make the build folders in DIR instead of build/
#     --dist DIR        write the archives into DIR instead of dist/
# Environment: JOBS (parallel build jobs, default: the number of cores).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }

clean=
build_root=$repo/build
dist=$repo/dist
while [ $# -gt 0 ]; do
  case $1 in
    --clean) clean=1 ;;
    --build-root) build_root=$(absolute "${2:?--build-root needs a folder}"); shift ;;
    --dist) dist=$(absolute "${2:?--dist needs a folder}"); shift ;;
    *) echo "usage: scripts/release.sh [--clean] [--build-root DIR] [--dist DIR]" >&2; exit 2 ;;
  esac
  shift
done
jobs=${JOBS:-$(nproc)}

fail() { echo "release: $*" >&2; exit 1; }
for tool in cmake jq python3 sha256sum git; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# The one place that names the version: project(dumpview VERSION x.y.z ...).
version=$(python3 - "$repo/CMakeLists.txt" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
match = re.search(r"project\s*\(\s*dumpview\b[^)]*?\bVERSION\s+([0-9][0-9.]*)", text)
print(match.group(1) if match else "")
EOF
)
[ -n "$version" ] || fail "no VERSION in project() of CMakeLists.txt"

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
else
  epoch=$(git -C "$repo" log -1 --format=%ct 2>/dev/null) ||
    fail "not a git clone: set SOURCE_DATE_EPOCH to the time the archives' entries should carry"
fi
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: note: the working tree differs from the commit; the archives hold the tree as it is" >&2
fi

# Builds one flavour and prints "NAME PATH" for each program of it that
# goes into the archive. The targets are those that CMake's file API lists
# for the build, so a program joins the archive as soon as the build has it.
build_flavour() {
  local flavour=$1 triple=$2
  local dir=$build_root/release-$flavour
  [ -z "$clean" ] || rm -rf "$dir"
  local query=$dir/.cmake/api/v1/query/client-dumpview-release
  mkdir -p "$query"
  : >"$query/codemodel-v2"
  # Stripped at the link; the source folder's path is kept out of the
  # objects. Only the programs of the archive are built.
  cmake -S "$repo" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS=-s \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$repo/=" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$repo/=" >/dev/null ||
    fail "$flavour: cmake could not configure $dir"

  local reply=$dir/.cmake/api/v1/reply index
  index=$(ls -t "$reply"/index-*.json | head -n 1)
  local codemodel
  codemodel=$(jq -r '.reply["client-dumpview-release"]["codemodel-v2"].jsonFile' "$index")
  local programs=() paths=() name target
  for name in dumpview dumpdiff; do
    target=$(jq -r --arg n "$name" '.configurations[0].targets[] | select(.name == $n) | .jsonFile' \
      "$reply/$codemodel")
    [ -n "$target" ] || continue
    [ "$(jq -r .type "$reply/$target")" = EXECUTABLE ] || fail "$flavour: $name is not a program"
    programs+=("$name")
    paths+=("$dir/$(jq -r '.artifacts[0].path' "$reply/$target")")
  done
  [ "${programs[0]:-}" = dumpview ] || fail "$flavour: the build has no target dumpview"

  cmake --build "$dir" -j "$jobs" --target "${programs[@]}" >&2 || fail "$flavour: the build failed"
  local i
  for i in "${!programs[@]}"; do echo "${programs[$i]} ${paths[$i]}"; done
}

mkdir -p "$dist"
archives=()
for target in win32:i686-w64-mingw32 win64:x86_64-w64-mingw32; do
  flavour=${target%%:*}
  triple=${target#*:}
  echo "release: building the $flavour programs" >&2
  built=$(build_flavour "$flavour" "$triple")
  dir=$build_root/release-$flavour

  exes=()
  has_dumpdiff=
  while read -r name path; do
    exes+=("$name.exe=$path")
    [ "$name" != dumpdiff ] || has_dumpdiff=1
  done <<<"$built"

  # The README: the dumpdiff part only when the archive holds dumpdiff.exe.
  readme=$dir/README.txt
  if [ -n "$has_dumpdiff" ]; then keep='/^@dumpdiff@$/d; /^@end@$/d'
  else keep='/^@dumpdiff@$/,/^@end@$/d'; fi
  sed -e "$keep" -e "s/@VERSION@/$version/g" -e "s/@FLAVOUR@/$flavour/g" \
    "$repo/packaging/README-windows.txt" >"$readme"

  archive=dumpview-$version-$flavour.zip
  python3 "$repo/scripts/release-zip.py" "$dist/$archive.tmp" "$epoch" "dumpview-$version-$flavour" \
    --exe "${exes[@]}" --text "README.txt=$readme" "LICENSE.txt=$repo/LICENSE"
  mv -f "$dist/$archive.tmp" "$dist/$archive"
  archives+=("$archive")
done

echo "release: building the Debian package of dumpdiff" >&2
[ -z "$clean" ] || rm -rf "$build_root/release-linux"
package=$(JOBS=$jobs "$repo/scripts/release-deb.sh" "$build_root/release-linux" "$dist" "$version" "$epoch") ||
  fail "the Debian package could not be made"
archives+=("$package")

(cd "$dist" && sha256sum "${archives[@]}" >SHA256SUMS.tmp && mv -f SHA256SUMS.tmp SHA256SUMS)
echo "release: version $version, entries dated $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') UTC" >&2
(cd "$dist" && for a in "${archives[@]}" SHA256SUMS; do echo "$dist/$a"; done)
