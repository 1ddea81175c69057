#!/usr/bin/env bash
# Calls the bash completion functions of kelvo, kelvo-view and kelvo-check for a table of command lines.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../editors/completion/kelvo.bash
source "$HERE/../../editors/completion/kelvo.bash"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" && touch report.txt records.txt letter.txt && mkdir out

failures=0
cases=0

# expect "WANTED" WORD...: completes the last word of the command line WORD...
# WANTED lists the choices offered, by their first word; an "@" in front asks
# that each of them carries its description.
expect() {
  local wanted=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local func
  case $1 in
    kelvo) func=_kelvo ;;
    kelvo-view) func=_kelvo_view ;;
    kelvo-check) func=_kelvo_check ;;
  esac
  COMPREPLY=()
  "$func" "$1" "$cur" "$prev"
  local got="" entry described=1
  for entry in "${COMPREPLY[@]}"; do
    got+="${got:+ }${entry%% *}"
    [[ $entry == *" ("*")" ]] || described=0
  done
  cases=$((cases + 1))
  local want=${wanted#@}
  if [[ $got != "$want" ]] || [[ $wanted == @* && $described == 0 ]]; then
    failures=$((failures + 1))
    printf 'FAIL: %s\n  wanted: %s\n  got:    %s\n' "$*" "$wanted" "$(printf '[%s] ' "${COMPREPLY[@]}")"
  fi
}

letters="-M -D -I -R -G -F -S -O -K"
# kelvo: option letters with their words, page ranges, marks, files.
expect "@$letters" kelvo -
expect "-M" kelvo -m
expect "@--charset= --encoding= --help --quiet --version" kelvo --
expect "--encoding=" kelvo --e
expect "utf-8" kelvo --encoding = u
expect "iso-8859-1 iso-8859-15" kelvo --charset = i
expect "cp437 cp850" kelvo --charset = c
expect "" kelvo --charset = 7
expect "-x" kelvo report.txt -x
expect "-O<page> -O<first>-<last> -O-<last> -O<first>-" kelvo -O
expect "-o5 -o5- -o5-<last>" kelvo -o5
expect "-O5- -O5-<last>" kelvo -O5-
expect "-O-9" kelvo -O-9
expect "-O5-9" kelvo -O5-9
expect "" kelvo -O5x
expect "records.txt report.txt" kelvo re
expect "out" kelvo o
expect "+&records.txt +&report.txt" kelvo report.txt '+&re'
expect "&out/" kelvo report.txt '&ou'
expect "@+ +) +&" kelvo report.txt '+'
expect "@) )+ )&" kelvo report.txt ')'
# kelvo-view: its long options and their values, then kelvo's arguments.
expect "--to" kelvo-view --t
expect "@--out --overprint" kelvo-view --o
expect "pdf png" kelvo-view --to p
# Every form of kelvo-view's own table (viewer/forms.cpp), in its order.
forms=$(sed -n 's/^ *{Form::[A-Za-z]*, "\([a-z]*\)".*/\1/p' "$HERE/../../viewer/forms.cpp")
expect "$(echo $forms)" kelvo-view --to ''
expect "--watch" kelvo-view --w
expect "pdf png" kelvo-view --to = p
expect "letter a4 legal auto" kelvo-view --paper ''
expect "8 13.6" kelvo-view --carriage ''
expect "7bit" kelvo-view --encoding 7
expect "windows-1252" kelvo-view --charset = w
expect "report.txt" kelvo-view --encoding utf-8 rep
expect "out" kelvo-view --to pdf --out o
expect "report.txt" kelvo-view --to pdf --out x.pdf rep
expect "-O<page> -O<first>-<last> -O-<last> -O<first>-" kelvo-view --dpi 300 report.txt -O
expect "@$letters" kelvo-view report.txt -
expect "" kelvo-view report.txt '+'
# kelvo-check: its options, the names of the checks, then kelvo's arguments.
expect "text json" kelvo-check --format ''
expect "cp437 cp850" kelvo-check --encoding c
expect "--format" kelvo-check --encoding utf-8 --f
expect "no-long-line no-long-word no-loose-line" kelvo-check -W no-l
expect "-O<page> -O<first>-<last> -O-<last> -O<first>-" kelvo-check -W no-long-line -O
expect "@--format -W --list-checks --encoding --charset --help --version -- $letters" kelvo-check -
expect "@$letters" kelvo-check --format json -- -
expect "report.txt" kelvo-check -- rep

echo "completion: $cases cases, $failures failed"
[[ $failures == 0 ]]
