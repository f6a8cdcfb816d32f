# The Debian package of dumpdiff and `cmake --install`, as a Linux user gets
# them. Sourced by release-test.sh after its two release builds, whose
# variables and fail/pass it uses: repo, work, dist, package, version, epoch.
# shellcheck disable=SC2154  # set by release-test.sh

deb=$dist/$package
linux_build=$work/first/release-linux

# Two files of 64 bytes that differ in bytes 16 to 19, and the line that
# says so.
pair=$work/pair
mkdir -p "$pair"
head -c 64 /dev/zero >"$pair/a.bin"
{ head -c 16 /dev/zero; printf 'abcd'; head -c 44 /dev/zero; } >"$pair/b.bin"
pair_line="00000010-00000013 4"
[ "$(cmp -l "$pair/a.bin" "$pair/b.bin" | awk '{ print $1 }' | tr '\n' ' ')" = "17 18 19 20 " ] ||
  fail "the test pair is not what cmp says"

# Runs an installed dumpdiff: its version, and the pair, exit 1 and the line.
check_runs() {
  local program=$1 what=$2 out rc
  out=$("$program" --version 2>&1)
  [ "$out" = "dumpdiff $version" ] || fail "$what --version says '$out'"
  out=$("$program" "$pair/a.bin" "$pair/b.bin" 2>/dev/null)
  rc=$?
  if [ "$rc" -eq 1 ] && [ "$out" = "$pair_line" ]; then pass "$what: --version, and the pair: exit 1, '$out'"
  else fail "$what on the pair: exit $rc, '$out', expected exit 1 and '$pair_line'"; fi
  if readelf -d "$program" | grep -qE 'NEEDED.*lib(a|ub|t)san'; then fail "$what is a sanitized build"; fi
}

if [ -f "$deb" ]; then
  # lintian: no error and no warning (its notes are printed, they pass).
  if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then lint=pass
  else lint=fail; fi
  tags=$(grep -v 'running with root privileges' "$work/lintian.log" | tr '\n' ' ')
  if [ "$lint" = pass ]; then pass "lintian: no error, no warning${tags:+ (notes: $tags)}"
  else fail "lintian: $tags"; fi

  # Exactly the package's files, root's, with fixed modes, dated by the commit.
  contents=$(TZ=UTC dpkg-deb --contents "$deb") || fail "dpkg-deb cannot list $package"
  files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents")
  expected="./usr/bin/dumpdiff
./usr/share/bash-completion/completions/dumpdiff
./usr/share/doc/dumpdiff/changelog.gz
./usr/share/doc/dumpdiff/copyright
./usr/share/doc/dumpdiff/dumpdiff.md.gz
./usr/share/man/man1/dumpdiff.1.gz"
  if [ "$files" = "$expected" ]; then pass "$package holds exactly $(echo $expected)"
  else fail "$package holds $(echo $files), expected $(echo $expected)"; fi
  stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
  odd=$(awk -v stamp="$stamp" '{
      want = ($1 ~ /^d/ || $6 == "./usr/bin/dumpdiff") ? "rwxr-xr-x" : "rw-r--r--"
      if (substr($1, 2) != want || $2 != "root/root" || $4 " " $5 != stamp) print $6 " " $1 " " $2 " " $4 " " $5
    }' <<<"$contents")
  if [ -z "$odd" ]; then pass "$package: every entry root's, 0755 or 0644, dated $stamp"
  else fail "$package: entries with another owner, mode or time: $odd"; fi

  control=$(dpkg-deb --field "$deb")
  depends=$(sed -n 's/^Depends: //p' <<<"$control")
  grep -qx "Version: $version" <<<"$control" || fail "$package: not version $version"
  [[ $depends == *"libc6 (>= "* ]] || fail "$package: Depends '$depends' lacks libc6 with its version"
  # A simulation: nothing installed, and no lock taken (another apt may run).
  if apt-get install -s -o Debug::NoLocking=1 "$deb" 2>&1 | grep -q "^Inst dumpdiff ($version "; then
    pass "apt-get install -s accepts $package (Depends: $depends)"
  else fail "apt-get install -s does not accept $package"; fi

  unpacked=$work/unpacked-deb
  rm -rf "$unpacked"
  mkdir "$unpacked"
  if dpkg-deb -x "$deb" "$unpacked"; then
    check_runs "$unpacked/usr/bin/dumpdiff" "the unpacked package's dumpdiff"
    doc=$unpacked/usr/share/doc/dumpdiff
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-unstable}")
    entry=$(zcat "$doc/changelog.gz" | head -n 1)
    [ "$entry" = "dumpdiff ($version) $codename; urgency=medium" ] ||
      fail "the package's changelog begins '$entry', not with $version for $codename"
    licence=$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//')
    if [ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE")" ] &&
       grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$repo/LICENSE")" "$doc/copyright"; then
      pass "the package's copyright holds LICENSE; its changelog is for $version on $codename"
    else fail "the package's copyright file does not hold LICENSE's text"; fi
    zcat "$unpacked/usr/share/man/man1/dumpdiff.1.gz" >"$work/dumpdiff.1" ||
      fail "the package's manual page is not gzip"
    if bash "$repo/tests/dumpdiff/manual_page_test.sh" "$unpacked/usr/bin/dumpdiff" "$work/dumpdiff.1"; then
      pass "the package's manual page"
    else fail "the package's manual page (above)"; fi
    if bash "$repo/tests/dumpdiff/completion_test.sh" "$unpacked/usr/bin/dumpdiff" \
         "$unpacked/usr/share/bash-completion/completions/dumpdiff" >"$work/completion.log"; then
      pass "the package's bash completion"
    else fail "the package's bash completion: $(grep FAIL "$work/completion.log")"; fi
  else fail "dpkg-deb -x cannot unpack $package"; fi
fi

# cmake --install of the package's build, into a prefix of its own.
prefix="$work/prefix with blank"
if cmake --install "$linux_build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  installed=$(cd "$prefix" && find . ! -type d | LC_ALL=C sort)
  expected="./bin/dumpdiff
./share/bash-completion/completions/dumpdiff
./share/doc/dumpdiff/LICENSE
./share/doc/dumpdiff/dumpdiff.md
./share/man/man1/dumpdiff.1"
  if [ "$installed" = "$expected" ]; then pass "cmake --install --prefix: exactly $(echo $expected)"
  else fail "cmake --install --prefix installed $(echo $installed), expected $(echo $expected)"; fi
  check_runs "$prefix/bin/dumpdiff" "the installed dumpdiff"
  found=$(MANPATH=$prefix/share/man man -w dumpdiff 2>&1)
  if [ "$found" = "$prefix/share/man/man1/dumpdiff.1" ]; then pass "man -w dumpdiff finds $found"
  else fail "man -w dumpdiff with the prefix's MANPATH finds '$found'"; fi
  loaded=$(XDG_DATA_DIRS=$prefix/share bash -c \
    'source /usr/share/bash-completion/bash_completion && __load_completion dumpdiff && complete -p dumpdiff' 2>&1)
  if [[ $loaded == *"-F _comp_dumpdiff dumpdiff"* ]]; then pass "bash-completion loads the installed completion"
  else fail "bash-completion does not load the installed completion: $loaded"; fi
else
  cat "$work/install.log"
  fail "cmake --install $linux_build --prefix $prefix"
fi
