#!/usr/bin/env zsh
# Completes a table of command lines for kelvo, kelvo-view and kelvo-check in an interactive zsh on a pseudo-terminal.
emulate -L zsh
setopt err_return no_unset
zmodload zsh/zpty

here=${0:A:h}
work=$(mktemp -d)
trap 'zpty -d z 2>/dev/null; rm -rf $work' EXIT
cd $work && touch report.txt records.txt && mkdir out
log=$work/offered

# The shell under test records every match that would be offered, and every
# message, in $log; a line "DONE" after each completion says it has ended.
# The markers are typed split in two ("RE""ADY") so that the echo of the
# typed line never matches: only the shell's answer does.
zpty z zsh -f -i
zpty -w z "PS1='> '; LISTMAX=10000; unsetopt beep; fpath=(${(q)here:h:h}/editors/completion \$fpath)"
zpty -w z "autoload -Uz compinit; compinit -u -d $work/zcompdump"
zpty -w z "compadd() { local -a __m; builtin compadd -O __m \"\$@\"; print -rl -- \$__m >> $log; builtin compadd \"\$@\"; }"
zpty -w z "_message() { print -r -- \"message: \${@[-1]}\" >> $log; }"
zpty -w z 'print "RE""ADY"' 
zpty -r -m z reply '*READY*' >/dev/null

failures=0
cases=0
marks=0

# complete LINE: types it with a Tab, clears the line, and sets $got to what
# was offered.
complete() {
  : > $log
  marks=$((marks + 1))
  zpty -w -n z "$1"$'\t'$'\x15'
  zpty -w z "print \"DO\"\"NE$marks\""
  zpty -r -m z reply "*DONE${marks}[^0-9]*" >/dev/null || true
  got=${(j: :)${(fou)"$(<$log)"}}
}

# expect WANTED LINE: the matches offered for LINE (sorted, each once, one blank between
# them), or "message: ..." for a hint. A line is completed a second time when the first
# offers something else: on a loaded machine the shell can skip a completion while the
# next typed line is already waiting, and the second try then shows what it offers.
expect() {
  local wanted=$1 line=$2 got
  cases=$((cases + 1))
  complete "$line"
  [[ $got == $wanted ]] || complete "$line"
  if [[ $got != $wanted ]]; then
    failures=$((failures + 1))
    print -r -- "FAIL: $line"$'\n'"  wanted: $wanted"$'\n'"  got:    $got"
  fi
}

expect '-D -F -G -I -K -M -O -R -S' 'kelvo -'
expect 'message: page range: -O5 (page 5), -O5-9 (pages 5 to 9), -O-9 (pages 1 to 9), -O5- (page 5 to the end)' 'kelvo -O'
expect '--help --version' 'kelvo --'
expect 'records.txt report.txt' 'kelvo re'
expect 'records.txt report.txt' "kelvo report.txt '+&re"
expect '+ +& +)' "kelvo report.txt '+"
expect '--to' 'kelvo-view --t'
expect 'pdf png' 'kelvo-view --to p'
# Every form of kelvo-view's own table (viewer/forms.cpp).
forms=(${(f)"$(sed -n 's/^ *{Form::[A-Za-z]*, "\([a-z]*\)".*/\1/p' $here/../../viewer/forms.cpp)"})
forms=(${(o)forms})
expect "${(j: :)forms}" 'kelvo-view --to '
expect 'pdf png' 'kelvo-view --to=p'
expect 'report.txt' 'kelvo-view --to pdf --out x.pdf rep'
expect '-D -F -G -I -K -M -O -R -S' 'kelvo-view report.txt -'
expect '' "kelvo-view report.txt '+"
expect 'no-long-line no-long-word' 'kelvo-check -W no-l'
expect 'json text' 'kelvo-check --format '
expect 'report.txt' 'kelvo-check -- rep'

print "zsh completion: $cases cases, $failures failed"
(( failures == 0 ))
