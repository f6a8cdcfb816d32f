#!/usr/bin/env bash
# The bash completion of dumpdiff, loaded as bash-completion loads it and
# driven as bash drives it: COMP_WORDS split at blanks and at '=' (one of
# COMP_WORDBREAKS), COMP_CWORD the last word, then the function that
# `complete -p dumpdiff` names.
#   completion_test.sh DUMPDIFF COMPLETION
set -uo pipefail
program=$1 script=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -s "$script" ] || { echo "FAIL: no completion script $script"; exit 1; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "FAIL: no bash-completion"; exit 1; }
# shellcheck disable=SC1090
source "$script"

function=$(complete -p dumpdiff 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "FAIL: the script registers no completion function for dumpdiff"; exit 1; }

# The words that completing at the end of LINE offers, sorted, one a line.
complete_line() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line != *' ' ]] || COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" dumpdiff "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# The options of --help, as the manual page test takes them.
help_options=$("$program" --help | grep -E '^ +-' | sed -e 's/^ *//' -e 's/  .*//' |
  grep -oE '(^|[ ,])--?[A-Za-z][-A-Za-z]*' | tr -d ' ,' | sort -u)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch a.bin b.bin ./--cfile

# line | the words offered (blank-separated, sorted)
cases=(
  "dumpdiff --co|--color"
  "dumpdiff --color=|always auto never"
  "dumpdiff --color=al|always"
  "dumpdiff --c|--charset --chunk-size --color"
  "dumpdiff --view --charset |ascii cp932"
  "dumpdiff --view --charset=c|cp932"
  "dumpdiff --max |"
  "dumpdiff --threads=|"
  "dumpdiff --rows |--cfile a.bin b.bin"
  "dumpdiff a.bin |--cfile a.bin b.bin"
  "dumpdiff -- --c|--cfile"
  "dumpdiff -|$(echo $help_options)"
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  want=${case#*|}
  got=$(complete_line "$line" | tr '\n' ' ')
  got=${got% }
  if [ "$got" = "$want" ]; then echo "ok: '$line' offers '$got'"
  else fail "'$line' offers '$got', expected '$want'"; fi
done

[ "$failures" -eq 0 ]
