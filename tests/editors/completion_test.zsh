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
# message, in $log; its Tab runs the completion system and then writes a line
# "END" there, so the test knows the completion has ended before it types on
# (a completion with typed keys still waiting may be cut short). The markers
# are typed split in two ("RE""ADY") so that the echo of the typed line never
# matches: only the shell's answer does.
zpty z zsh -f -i
zpty -w z "PS1='> '; LISTMAX=10000; unsetopt beep; fpath=(${(q)here:h:h}/editors/completion \$fpath)"
zpty -w z "autoload -Uz compinit; compinit -u -d $work/zcompdump"
zpty -w z "compadd() { local -a __m; builtin compadd -O __m \"\$@\"; print -rl -- \$__m >> $log; builtin compadd \"\$@\"; }"
zpty -w z "_message() { print -r -- \"message: \${@[-1]}\" >> $log; }"
zpty -w z "_traced_complete() { _main_complete; local r=\$?; print -r -- END >> $log; return r; }"
zpty -w z "zle -C traced-complete expand-or-complete _traced_complete; bindkey '^I' traced-complete"
zpty -w z 'print "RE""ADY"' 
zpty -r -m z reply '*READY*' >/dev/null

failures=0
cases=0
marks=0

# complete LINE: types it with a Tab, waits until the completion has ended,
# clears the line, and sets $got to what was offered.
complete() {
  : > $log
  marks=$((marks + 1))
  zpty -w -n z "$1"$'\t'
  local tries=0
  until [[ -s $log && $(<$log) == *END ]] || (( ++tries > 400 )); do sleep 0.05; done
  zpty -w -n z $'\x15'
  zpty -w z "print \"DO\"\"NE$marks\""
  screen=
  zpty -r -m z screen "*DONE${marks}[^0-9]*" >/dev/null || true
  got=${(j: :)${(fou)"$(<$log)"}:#END}
}

# expect WANTED LINE: the matches offered for LINE (sorted, each once, one blank between
# them), or "message: ..." for a hint. A line is completed a second time when the first
# offers something else, and what the terminal showed is printed when both did.
expect() {
  local wanted=$1 line=$2 got
  cases=$((cases + 1))
  complete "$line"
  [[ $got == $wanted ]] || complete "$line"
  if [[ $got != $wanted ]]; then
    failures=$((failures + 1))
    print -r -- "FAIL: $line"$'\n'"  wanted: $wanted"$'\n'"  got:    $got"
    print -r -- "  the terminal showed: ${(q+)screen[-400,-1]}"
  fi
}

expect '-D -F -G -I -K -M -O -R -S' 'kelvo -'
expect 'message: page range: -O5 (page 5), -O5-9 (pages 5 to 9), -O-9 (pages 1 to 9), -O5- (page 5 to the end)' 'kelvo -O'
expect '--charset= --encoding= --help --quiet --version' 'kelvo --'
expect 'utf-8' 'kelvo --encoding=u'
expect 'cp437 cp850' 'kelvo --charset=c'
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
expect 'iso-8859-1 iso-8859-15' 'kelvo-view --charset i'
expect 'report.txt' 'kelvo-check --encoding=utf-8 rep'
expect 'report.txt' 'kelvo-view --to pdf --out x.pdf rep'
expect '-D -F -G -I -K -M -O -R -S' 'kelvo-view report.txt -'
expect '' "kelvo-view report.txt '+"
expect 'no-long-line no-long-word no-loose-line' 'kelvo-check -W no-l'
expect 'json text' 'kelvo-check --format '
expect 'report.txt' 'kelvo-check -- rep'

print "zsh completion: $cases cases, $failures failed"
(( failures == 0 ))
