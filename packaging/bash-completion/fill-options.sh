#!/usr/bin/env bash
# Writes the bash completion of dumpdiff from its template, with the options
# that the program's --help lists:
#   fill-options.sh PROGRAM TEMPLATE OUTPUT
# An option line of the help starts with blanks and a dash, and names its
# options before the first two blanks in a row: "-s, --quiet", "--max N"
# (followed by a value: the completion offers nothing after it),
# "--color[=WHEN]" (an optional value after '=', given by the template).
set -euo pipefail
program=$1 template=$2 output=$3

help=$("$program" --help)
options=() value_options=()
while IFS= read -r line; do
  [[ $line =~ ^\ +(-[^\ ].*)$ ]] || continue
  names=${BASH_REMATCH[1]%%  *}
  IFS=, read -ra items <<<"$names"
  for item in "${items[@]}"; do
    item=${item# }
    name=${item%%[ []*}
    options+=("$name")
    [[ $item != *' '* ]] || value_options+=("$name")
  done
done <<<"$help"
[ ${#options[@]} -gt 0 ] || { echo "fill-options: no options in $program --help" >&2; exit 1; }
# A case pattern that matches nothing when no option takes a value.
value_pattern=$(IFS="|"; echo "${value_options[*]:-__no_value_options__}")

sed -e "s/@OPTIONS@/${options[*]}/" -e "s/@VALUE_OPTIONS@/$value_pattern/" "$template" >"$output.tmp"
mv -f "$output.tmp" "$output"
