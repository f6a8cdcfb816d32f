#!/usr/bin/env bash
# The manual page as man shows it:
#   - groff and man render it without a warning;
#   - it has the usual sections, in the usual order;
#   - every option that the program's --help lists is the tag of a
#     paragraph in OPTIONS, so an option added to the program and not to
#     docs/dumpdiff.md fails here;
#   - the figures it gives for the window and the numbers' ranges are the
#     program's own: the default that --help shows, the ranges that a
#     wrong value is told.
#   manual_page_test.sh DUMPDIFF PAGE
set -uo pipefail
program=$1 page=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -s "$page" ] || { echo "FAIL: no manual page $page (is pandoc installed?)"; exit 1; }

warnings=$(groff -man -t -Tutf8 -ww -z "$page" 2>&1) || fail "groff cannot render it"
[ -z "$warnings" ] || fail "groff -ww warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
  fail "man cannot render it"
[ -z "$warnings" ] || fail "man --warnings warns: $warnings"

sections=$(sed -n 's/^\.SH "*\([^"]*\)"*$/\1/p' "$page")
expected='NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT EXIT STATUS EXAMPLES SEE ALSO'
# Other sections (PROGRESS) may come between OUTPUT and EXIT STATUS.
order=$(grep -xE 'NAME|SYNOPSIS|DESCRIPTION|OPTIONS|OUTPUT|EXIT STATUS|EXAMPLES|SEE ALSO' <<<"$sections" | tr '\n' ' ')
[ "$order" = "$expected " ] || fail "sections '$(tr '\n' ',' <<<"$sections")', expected $expected in this order"

# The tags of OPTIONS: the line after each .TP, without fonts and escapes.
tags=$(sed -n '/^\.SH "*OPTIONS"*$/,/^\.SH /{/^\.TP/{n;p}}' "$page" |
  sed -e 's/\\f\[[A-Z]*\]//g' -e 's/\\f[A-Z]//g' -e 's/\\-/-/g')
tag_options=$(grep -oE '(^|[ ,])--?[A-Za-z][-A-Za-z]*' <<<"$tags" | tr -d ' ,' | sort -u)

# The options of --help: the names before the first two blanks of each
# line that starts with blanks and a dash.
help=$("$program" --help) || fail "$program --help failed"
help_options=$(grep -E '^ +-' <<<"$help" | sed -e 's/^ *//' -e 's/  .*//' |
  grep -oE '(^|[ ,])--?[A-Za-z][-A-Za-z]*' | tr -d ' ,' | sort -u)
[ "$(wc -l <<<"$help_options")" -ge 5 ] || fail "only '$help_options' found in --help"

missing=$(comm -23 <(echo "$help_options") <(echo "$tag_options"))
[ -z "$missing" ] || fail "options of --help that OPTIONS does not list: $(echo $missing)"

# The page's text, a paragraph a line: each request (.TP, .PP, ...) ends
# one; fonts and escapes go.
paragraphs=$(sed -e 's/\\f\[[A-Z]*\]//g' -e 's/\\f[A-Z]//g' -e 's/\\-/-/g' "$page" |
  awk '/^\./ { if (text != "") print text; text = ""; next }
       { text = text (text == "" ? "" : " ") $0 }
       END { if (text != "") print text }')
# range OPTION VALUE: "from X to Y" of the message that a wrong value gets.
range() { "$program" "$1" "$2" 2>&1 | grep -oE 'from [0-9]+[KMG]? to [0-9]+[KMG]?'; }
window_default=$(grep -A1 -e '--window' <<<"$help" | grep -oE 'default [0-9]+[KMG]')
window_range=$(range --window 1)
[ -n "$window_default" ] && [ -n "$window_range" ] ||
  fail "no default in --help or no range in the message for --window ('$window_default', '$window_range')"
window_tag=$(grep -e '^--window SIZE ' <<<"$paragraphs")
grep -qF "($window_default)" <<<"$window_tag" || fail "OPTIONS' --window does not say ($window_default): $window_tag"
grep -qF "$window_range" <<<"$window_tag" || fail "OPTIONS' --window does not say $window_range: $window_tag"
# Elsewhere the default is written in MiB.
mib=$(sed -E 's/default ([0-9]+)M/default \1 MiB/' <<<"$window_default")
others=$(grep -oE -e '--window SIZE \(default [^)]*\)' <<<"$paragraphs" | sort -u)
[ "$others" = "--window SIZE ($mib)" ] || fail "the page's '--window SIZE (default ...)': '$others', not ($mib)"
for option in --threads --chunk-size; do
  want=$(range "$option" 0)
  [ -n "$want" ] || fail "no range in the message for $option 0"
  grep -qF -e "$option $want" <<<"$paragraphs" || fail "the page does not say '$option $want'"
done

if [ "$failures" -eq 0 ]; then
  echo "ok: renders without warnings; sections in order; OPTIONS lists all of $(echo $help_options);" \
    "--window $window_default, $window_range; the ranges of --threads and --chunk-size"
fi
[ "$failures" -eq 0 ]
