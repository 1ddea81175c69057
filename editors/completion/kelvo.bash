# Bash completion for kelvo, kelvo-view and kelvo-check: options, page ranges, destination marks, files.
#
# Where more than one choice is left, each is listed with a word on what it
# does; the word is never inserted, since the choices differ before it.

_kelvo_letters=(
  "-M:list the macros" "-D:list the diversions" "-I:list the strings"
  "-R:list the number registers" "-G:print the glossary of translations"
  "-F:send a form feed" "-S:pause at each new page" "-O:print only a range of pages"
  "-K:read lines typed at the keyboard, as any other letter does"
)
_kelvo_view_options=(
  "--to:the form of the preview" "--out:the file to write" "--dpi:resolution of PNG pictures"
  "--printer:the printer model" "--overprint:draw overstrikes as printed" "--paper:the paper size"
  "--carriage:carriage width, 8 or 13.6 inches" "--watch:preview again when a file it read changes"
  "--quiet:no sign-on, progress lines or page count"
  "--encoding:how the sources are read" "--charset:how characters beyond ASCII are sent"
  "--help:show the usage" "--version:show the version"
  "--:the formatter's arguments follow"
)
_kelvo_check_options=(
  "--format:text or json" "-W:turn a check off (no-NAME)" "--list-checks:list the checks"
  "--encoding:how the sources are read" "--charset:the character set to check against"
  "--help:show the usage" "--version:show the version" "--:the formatter's arguments follow"
)
# The encodings that kelvo's messages name, the table of text/codeset.cpp (a
# unit test holds this list to it); iconv knows many more code pages.
# A charset is any of them but 7bit.
_kelvo_encodings="7bit utf-8 cp437 cp850 iso-8859-1 iso-8859-15 windows-1252"
_kelvo_charsets=${_kelvo_encodings#7bit }

# The names of kelvo-check's checks, as `kelvo-check --list-checks` prints them
# (a test holds them to it).
_kelvo_checks=(undefined-string reference-name unclosed mistyped-macro ignored-argument long-line long-word past-margin wide-translation loose-line open-mode code-left-on unknown-pair ill-formed-word undefined-translation missing-file high-byte zero-byte malformed charset char-width char-limit coding near-limit pool-full nested-definition code-too-long bad-code include-depth paper-position)

# _kelvo_offer CUR CHOICE:WORD...: the choices that begin with CUR (an option
# letter typed in lower case finds its capital), bare when one is left, each
# with its word when there are more.
_kelvo_offer() {
  local cur=$1 entry key
  shift
  local -a hits=()
  for entry; do
    key=${entry%%:*}
    if [[ $key == "$cur"* || $cur == -[a-z] && $key == "${cur^^}" ]]; then
      hits+=("$entry")
    fi
  done
  if ((${#hits[@]} == 1)); then
    COMPREPLY+=("${hits[0]%%:*}")
  else
    for entry in "${hits[@]}"; do
      COMPREPLY+=("$(printf '%-12s (%s)' "${entry%%:*}" "${entry#*:}")")
    done
  fi
}

# A page range after -O: the forms are shown as a hint, nothing is inserted
# until the range is whole.
_kelvo_range() {
  local cur=$1
  case ${cur:2} in
    '') COMPREPLY=("$cur<page>" "$cur<first>-<last>" "$cur-<last>" "$cur<first>-") ;;
    *[!0-9-]* | *-*-*) ;;
    *-) COMPREPLY=("$cur" "$cur<last>") ;;
    *-*) COMPREPLY=("$cur") ;;
    *) COMPREPLY=("$cur" "$cur-" "$cur-<last>") ;;
  esac
}

# The destination marks, all in one argument: + the console, ) the printer,
# &name a file.  The file name after & is completed.
_kelvo_marks() {
  local cur=$1 name
  if [[ $cur == *'&'* ]]; then
    local head=${cur%&*}'&'
    while IFS= read -r name; do
      [[ -d $name ]] && name+=/
      COMPREPLY+=("$head$name")
    done < <(compgen -f -- "${cur##*&}")
    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
    return
  fi
  local -a marks=("$cur:these destinations")
  [[ $cur == *+* ]] || marks+=("$cur+:and the console")
  [[ $cur == *')'* ]] || marks+=("$cur):and the printer")
  marks+=("$cur&:and a file")
  _kelvo_offer "$cur" "${marks[@]}"
}

_kelvo_files() {
  compopt -o filenames 2>/dev/null
  local name
  while IFS= read -r name; do COMPREPLY+=("$name"); done < <(compgen -f -- "$1")
}

# The arguments that kelvo itself takes; MARKS is 1 where destination marks belong.
_kelvo_formatter_args() {
  local cur=$1 marks=$2
  case $cur in
    -[Oo]*) _kelvo_range "$cur" ;;
    -*)
      _kelvo_offer "$cur" "${_kelvo_letters[@]}"
      # Any other letter reads the keyboard.
      [[ ${#COMPREPLY[@]} == 0 && $cur == -[A-Za-z] ]] && COMPREPLY=("$cur") ;;
    [+\)\&]*) ((marks)) && _kelvo_marks "$cur" ;;
    *) _kelvo_files "$cur" ;;
  esac
}

# kelvo takes the value of --encoding and --charset in the same word, after "=".
_kelvo() {
  COMPREPLY=()
  local prev=${COMP_WORDS[COMP_CWORD - 1]} cur=$2
  [[ $cur == = ]] && { prev==; cur=; }
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --encoding ]]; then
    COMPREPLY=($(compgen -W "$_kelvo_encodings" -- "$cur"))
  elif [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --charset ]]; then
    COMPREPLY=($(compgen -W "$_kelvo_charsets" -- "$cur"))
  elif [[ $cur == --* ]]; then
    _kelvo_offer "$cur" "--charset=:how characters beyond ASCII are sent" \
      "--encoding=:how the sources are read" "--help:show the usage" \
      "--quiet:no sign-on or progress lines" "--version:show the version"
    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
  else
    _kelvo_formatter_args "$2" 1
  fi
}

# _kelvo_program_args OWN VALUE-OPTIONS...: sets kelvo_args when the word
# being completed lies among the formatter's arguments: after "--", or after
# the first word that is neither an option of the program (matching the
# pattern OWN) nor the value of one.
_kelvo_program_args() {
  local own=$1 i=1 word
  shift
  kelvo_args=0
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -- || ! $word =~ $own ]]; then
      kelvo_args=1
      return
    fi
    if [[ " $* " == *" $word "* ]]; then
      [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
      ((i++))
    fi
    ((i++))
  done
}

# The option whose value is being completed ("--to pdf", "--to=pdf"), or nothing.
_kelvo_value_of() {
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ ${COMP_WORDS[COMP_CWORD]} == = ]]; then
    echo "$prev"
  elif [[ $prev == = ]]; then
    echo "${COMP_WORDS[COMP_CWORD - 2]}"
  elif [[ " $* " == *" $prev "* ]]; then
    echo "$prev"
  fi
}

_kelvo_view() {
  COMPREPLY=()
  local cur=$2 kelvo_args option
  [[ $cur == = ]] && cur=
  local values="--to --out --dpi --printer --paper --carriage --encoding --charset"
  # shellcheck disable=SC2086
  _kelvo_program_args "^--" $values
  if ((kelvo_args)); then
    _kelvo_formatter_args "$cur" 0
    return
  fi
  # shellcheck disable=SC2086
  option=$(_kelvo_value_of $values)
  case $option in
    --to) COMPREPLY=($(compgen -W "terminal html pdf png text" -- "$cur")) ;;
    --out) _kelvo_files "$cur" ;;
    --dpi) COMPREPLY=($(compgen -W "72 100 150 200 300 600" -- "$cur")) ;;
    --printer) COMPREPLY=($(compgen -W "generic escp" -- "$cur")) ;;
    --paper) COMPREPLY=($(compgen -W "letter a4 legal auto" -- "$cur")) ;;
    --carriage) COMPREPLY=($(compgen -W "8 13.6" -- "$cur")) ;;
    --encoding) COMPREPLY=($(compgen -W "$_kelvo_encodings" -- "$cur")) ;;
    --charset) COMPREPLY=($(compgen -W "$_kelvo_charsets" -- "$cur")) ;;
    *)
      case $cur in
        --*) _kelvo_offer "$cur" "${_kelvo_view_options[@]}" ;;
        -) _kelvo_offer "$cur" "${_kelvo_view_options[@]}" "${_kelvo_letters[@]}" ;;
        *) _kelvo_formatter_args "$cur" 0 ;;
      esac ;;
  esac
}

_kelvo_check() {
  COMPREPLY=()
  local cur=$2 kelvo_args option
  [[ $cur == = ]] && cur=
  _kelvo_program_args "^(--|-W)" --format -W --encoding --charset
  if ((kelvo_args)); then
    _kelvo_formatter_args "$cur" 1
    return
  fi
  option=$(_kelvo_value_of --format -W --encoding --charset)
  case $option in
    --format) COMPREPLY=($(compgen -W "text json" -- "$cur")) ;;
    --encoding) COMPREPLY=($(compgen -W "$_kelvo_encodings" -- "$cur")) ;;
    --charset) COMPREPLY=($(compgen -W "$_kelvo_charsets" -- "$cur")) ;;
    -W) COMPREPLY=($(compgen -W "${_kelvo_checks[*]/#/no-}" -- "$cur")) ;;
    *)
      case $cur in
        --* | -W*) _kelvo_offer "$cur" "${_kelvo_check_options[@]}" ;;
        -) _kelvo_offer "$cur" "${_kelvo_check_options[@]}" "${_kelvo_letters[@]}" ;;
        *) _kelvo_formatter_args "$cur" 1 ;;
      esac ;;
  esac
}

complete -F _kelvo kelvo
complete -F _kelvo_view kelvo-view
complete -F _kelvo_check kelvo-check
