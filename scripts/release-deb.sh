#!/usr/bin/env bash
# Makes the Debian package of dumpdiff for the machine's architecture:
#   DIST/dumpdiff_VERSION_ARCH.deb
# and prints its file name. Called by scripts/release.sh, which gives the
# version and the time of the commit.
#
# The program is built in Release (no sanitizers) with Debian's hardening
# flags, installed with `cmake --install` into the package's tree,
# and laid out as Debian wants it: the manual page, the changelog and the
# format page compressed with gzip -9n, the licence as a machine-readable
# copyright file. dpkg-shlibdeps computes the dependencies and
# dpkg-gencontrol writes the control file; dpkg-deb builds the package
# with root as the owner of every entry, fixed modes and the commit's time,
# so that two builds of one commit give the same bytes.
#
#   scripts/release-deb.sh BUILD_DIR DIST VERSION EPOCH
# Environment: JOBS (parallel build jobs, default: the number of cores).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 4 ] || { echo "usage: scripts/release-deb.sh BUILD_DIR DIST VERSION EPOCH" >&2; exit 2; }
build=$1 dist=$2 version=$3 epoch=$4
jobs=${JOBS:-$(nproc)}
export SOURCE_DATE_EPOCH=$epoch LC_ALL=C.UTF-8 TZ=UTC
fail() { echo "release-deb: $*" >&2; exit 1; }
for tool in strip md5sum dpkg-buildflags dpkg-shlibdeps dpkg-gencontrol dpkg-deb pandoc gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# Debian's flags, with the repository's path mapped away (dpkg-buildflags
# maps the folder it runs in) and without -g: nothing of the build's
# folders reaches the program.
flags() {
  (cd "$repo" && DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g \
    DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get "$1")
}
cmake -S "$repo" -B "$build" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null || fail "cmake could not configure $build"
cmake --build "$build" -j "$jobs" --target dumpdiff dumpdiff_manual_page dumpdiff_completion >&2 ||
  fail "the build failed"

# The tree of the package, in the layout that dpkg-shlibdeps and
# dpkg-gencontrol look for: debian/control and debian/dumpdiff/.
work=$build/deb
root=$work/debian/dumpdiff
rm -rf "$work"
mkdir -p "$work/debian"
DESTDIR=$root cmake --install "$build" >/dev/null || fail "cmake --install failed"
# Stripped as dh_strip strips a program.
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/dumpdiff"
doc=$root/usr/share/doc/dumpdiff
[ -x "$root/usr/bin/dumpdiff" ] && [ -f "$root/usr/share/man/man1/dumpdiff.1" ] ||
  fail "cmake --install did not install the program and its manual page"

# The licence, in Debian's machine-readable form: LICENSE's copyright line
# and its text, indented, blank lines written " .".
rm -f "$doc/LICENSE"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: dumpview"
  echo
  echo "Files: *"
  sed -n 's/^Copyright (c) /Copyright: /p' "$repo/LICENSE"
  echo "License: Expat"
  sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE" | sed -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"
grep -q '^Copyright: ' "$doc/copyright" || fail "no copyright line in LICENSE"

# One changelog entry for the version, dated by the commit, for the Debian
# release that builds it (its libraries are those the package depends on).
# The package is native (no Debian revision), so its changelog is
# changelog.gz.
maintainer=$(sed -n 's/^Maintainer: //p' "$repo/packaging/debian/control")
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-unstable}")
release=$(. /etc/os-release && echo "${PRETTY_NAME:-Debian}")
cat >"$work/debian/changelog" <<EOF
dumpdiff ($version) $codename; urgency=medium

  * dumpdiff $version, built for $release.

 -- $maintainer  $(date -R -d "@$epoch")
EOF
cp "$repo/packaging/debian/control" "$work/debian/control"

gzip -9n "$root/usr/share/man/man1/dumpdiff.1" "$doc/dumpdiff.md"
gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/dumpdiff"
mkdir -m 0755 "$root/DEBIAN"

(cd "$work" && dpkg-shlibdeps -Tdebian/substvars debian/dumpdiff/usr/bin/dumpdiff) ||
  fail "dpkg-shlibdeps failed"
(cd "$work" && dpkg-gencontrol -pdumpdiff -Tdebian/substvars -Pdebian/dumpdiff -fdebian/files) ||
  fail "dpkg-gencontrol failed"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch -h -d "@$epoch" {} +

arch=$(dpkg --print-architecture)
deb=dumpdiff_${version}_$arch.deb
mkdir -p "$dist"
# One compression thread: xz's output then does not depend on the cores.
dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" "$dist/$deb.tmp" >/dev/null ||
  fail "dpkg-deb failed"
mv -f "$dist/$deb.tmp" "$dist/$deb"
echo "$deb"
