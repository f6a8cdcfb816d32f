#!/usr/bin/env bash
# The release archives and the Debian package, as a user gets them:
#   - two clean builds by scripts/release.sh, in different build folders and
#     started from different folders, give archives and packages with the
#     same bytes;
#   - SHA256SUMS holds the right sums of exactly the two archives and the
#     package;
#   - each archive unpacks into a fresh folder with its entries in the fixed
#     order, with the commit's time, fixed modes and no extra fields;
#   - each program is a stripped GUI (dumpview) or console (dumpdiff, when
#     the build has it) program of the archive's machine, without a link
#     time, that imports only DLLs of Windows itself;
#   - README.txt and LICENSE.txt are texts that Notepad shows as meant;
#   - the unpacked 32-bit dumpview.exe opens the sample under Wine when the
#     sample lies in a folder whose name holds a blank, started from a
#     command prompt and as it is when the file is dropped onto it;
#   - the Debian package of dumpdiff (tests/release/linux-checks.sh):
#     lintian finds no error nor warning in it; it holds exactly its six
#     files, owned by root, with fixed modes and the commit's time; apt
#     accepts it; unpacked into a fresh folder, its program runs, its manual
#     page renders and lists every option, its completion works;
#   - `cmake --install` of the package's build into another prefix installs
#     exactly its five files, where man and bash-completion find them, and
#     the installed program runs.
# Exits non-zero when any check fails.
#
#   tests/release/release-test.sh
# Environment: JOBS (parallel build jobs).
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$repo/build/release-test
export JOBS=${JOBS:-$(nproc)}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

version=$(sed -n 's/^project(dumpview VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL: no project version in CMakeLists.txt"; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}
flavours=(win32 win64)
archives=("dumpview-$version-win32.zip" "dumpview-$version-win64.zip")
package=dumpdiff_${version}_$(dpkg --print-architecture).deb

rm -rf "$work"
mkdir -p "$work"

# Two clean builds: the first from the repository's folder, the second from
# another folder with paths relative to it.
(cd "$repo" && scripts/release.sh --clean --build-root "$work/first" --dist "$work/dist-first") \
  >"$work/first.log" 2>&1 || { cat "$work/first.log"; echo "FAIL: the first release build"; exit 1; }
(cd "$work" && "$repo/scripts/release.sh" --clean --build-root second --dist dist-second) \
  >"$work/second.log" 2>&1 || { cat "$work/second.log"; echo "FAIL: the second release build"; exit 1; }
dist=$work/dist-first

for a in "${archives[@]}" "$package" SHA256SUMS; do
  if [ ! -f "$dist/$a" ]; then fail "$a was not made"
  elif cmp -s "$dist/$a" "$work/dist-second/$a"; then pass "$a: the same bytes from both builds"
  else fail "$a differs between two builds of the same tree"; fi
done

listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | tr '\n' ' ')
[ "$listed" = "${archives[*]} $package " ] ||
  fail "SHA256SUMS lists '$listed', not the two archives and the package"
if (cd "$dist" && sha256sum --quiet -c SHA256SUMS); then pass "sha256sum -c SHA256SUMS"
else fail "SHA256SUMS does not match the archives"; fi

# Whether the build has dumpdiff, as CMake's own list of targets says.
has_target() {
  local targets
  targets=$(cmake --build "$work/first/release-$1" --target help 2>/dev/null)
  grep -qx "\.\.\. $2" <<<"$targets"
}
has_target win32 dumpview || fail "cannot list the build's targets (cmake --build ... --target help)"

# Unpacks an archive into a fresh folder and checks its entries.
unpack() {
  python3 - "$@" <<'EOF'
import sys, time, zipfile
archive, folder, epoch, names = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
with zipfile.ZipFile(archive) as z:
    entries = z.infolist()
    got = [e.filename for e in entries]
    problems = []
    if got != names:
        problems.append("entries %s, expected %s" % (got, names))
    stamp = time.gmtime(epoch)[:5]
    for e in entries:
        mode = (e.external_attr >> 16) & 0o777
        want = 0o755 if e.filename.endswith(".exe") else 0o644
        if e.date_time[:5] != stamp:
            problems.append("%s: time %s, not the commit's %s" % (e.filename, e.date_time, stamp))
        if e.extra or e.comment:
            problems.append("%s: has extra fields or a comment" % e.filename)
        if mode != want or e.create_system != 3:
            problems.append("%s: mode %o (system %d)" % (e.filename, mode, e.create_system))
    if z.comment:
        problems.append("the archive has a comment")
    z.extractall(folder)
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
EOF
}

# Checks a program: machine, subsystem, no link time, stripped, and only
# Windows' own DLLs.
check_program() {
  local exe=$1 objdump=$2 format=$3 subsystem=$4 what
  what="${exe#"$work"/}"
  local headers
  headers=$("$objdump" -p "$exe" 2>&1) || { fail "$what: objdump cannot read it"; return; }
  grep -q "file format $format\$" <<<"$headers" || fail "$what: not $format"
  grep -q "^Subsystem.*($subsystem)" <<<"$headers" || fail "$what: not a $subsystem program"
  grep -q "^Time/Date.*1970\$" <<<"$headers" || fail "$what: a link time is in the header"
  grep -q "symbols stripped" <<<"$headers" || fail "$what: not stripped"
  if "$objdump" -h "$exe" | grep -q '\.debug'; then fail "$what: has debugging sections"; fi
  local dll bad=()
  while read -r dll; do
    case ${dll,,} in
      kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | advapi32.dll | shell32.dll | \
      comdlg32.dll | comctl32.dll | ole32.dll | oleaut32.dll | shlwapi.dll | ws2_32.dll | \
      bcrypt.dll | ntdll.dll) ;;
      *) bad+=("$dll") ;;
    esac
  done < <(sed -n 's/^\tDLL Name: //p' <<<"$headers")
  [ ${#bad[@]} -eq 0 ] || fail "$what: imports ${bad[*]}, not a DLL of Windows"
  [ -n "$(sed -n 's/^\tDLL Name: //p' <<<"$headers")" ] || fail "$what: no imports found"
  pass "$what: $format, $subsystem, imports $(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr '\n' ' ')"
}

# Checks that a text reads in Notepad: UTF-8 (with a byte order mark when
# it is not ASCII), CRLF line ends only.
check_text() {
  python3 - "$@" <<'EOF'
import sys
path, bom, needles = sys.argv[1], sys.argv[2] == "bom", sys.argv[3:]
data = open(path, "rb").read()
problems = []
if data.startswith(b"\xef\xbb\xbf") != bom:
    problems.append("byte order mark %s" % ("missing" if bom else "where the text is ASCII"))
try:
    text = data.decode("utf-8-sig")
except UnicodeDecodeError as error:
    problems.append("not UTF-8: %s" % error)
    text = ""
if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
    problems.append("line ends other than CRLF")
if not data.endswith(b"\r\n"):
    problems.append("no line end at the end")
for needle in needles:
    absent = needle.startswith("!")
    if (needle[1:] in text) if absent else (needle not in text):
        problems.append(("holds %r" if absent else "lacks %r") % needle.lstrip("!"))
for p in problems:
    print(path, p)
sys.exit(1 if problems else 0)
EOF
}

for i in 0 1; do
  flavour=${flavours[$i]}
  archive=${archives[$i]}
  top=dumpview-$version-$flavour
  if [ "$flavour" = win32 ]; then objdump=i686-w64-mingw32-objdump format=pei-i386
  else objdump=x86_64-w64-mingw32-objdump format=pei-x86-64; fi
  programs=(dumpview)
  has_target "$flavour" dumpdiff && programs+=(dumpdiff)

  names=()
  for p in "${programs[@]}"; do names+=("$top/$p.exe"); done
  names+=("$top/README.txt" "$top/LICENSE.txt")
  unpacked=$work/unpacked-$flavour
  mkdir "$unpacked"
  if unpack "$dist/$archive" "$unpacked" "$epoch" "${names[@]}"; then
    pass "$archive: entries ${names[*]#"$top"/}, in order, dated by the commit"
  else fail "$archive: its entries (above)"; fi

  check_program "$unpacked/$top/dumpview.exe" "$objdump" "$format" "Windows GUI"
  if [[ " ${programs[*]} " == *" dumpdiff "* ]]; then
    check_program "$unpacked/$top/dumpdiff.exe" "$objdump" "$format" "Windows CUI"
    dumpdiff_text=dumpdiff.exe
  else
    dumpdiff_text='!dumpdiff'
  fi
  if check_text "$unpacked/$top/README.txt" bom "dumpview $version ($flavour)" "[日本語]" \
       "[English]" "比較対象ファイル" "Page Up" "表示(V)" "$dumpdiff_text" '!@'; then
    pass "$top/README.txt: UTF-8 with a byte order mark, CRLF, both languages"
  else fail "$top/README.txt (above)"; fi
  if check_text "$unpacked/$top/LICENSE.txt" ascii "MIT License" \
       "Copyright (c) 2026 the dumpview authors"; then
    pass "$top/LICENSE.txt: the MIT licence, CRLF"
  else fail "$top/LICENSE.txt (above)"; fi
done

source "$repo/tests/release/linux-checks.sh"

# The unpacked 32-bit program under Wine, driven by the release check.
(cd "$repo" && cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$JOBS" \
  --target release_check >"$work/check-build.log" 2>&1) ||
  { cat "$work/check-build.log"; fail "the release check program does not build"; }
check=$repo/build/win32/tests/release/release_check.exe
if [ ! -f "$check" ]; then fail "no $check"
else
  if WINEPREFIX=$work/wineprefix WINE_LOADER=wine "$repo/tests/wine/wine-run.sh" \
       "$check" \
       "--viewer=$work/unpacked-win32/dumpview-$version-win32/dumpview.exe" \
       "--samples=$repo/samples"; then
    pass "the unpacked 32-bit dumpview.exe opens the sample under Wine"
  else fail "the unpacked 32-bit dumpview.exe under Wine (above)"; fi
fi

if [ "$failures" -eq 0 ]; then echo "release test: all checks passed"
else echo "release test: $failures checks failed"; fi
[ "$failures" -eq 0 ]
