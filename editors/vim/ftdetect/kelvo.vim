" Recognises KELVO documents: *.kelvo, and text files whose first lines hold its dot commands.
"
" A file named *.txt, or one that no other rule has recognised, is taken for
" KELVO when its first non-blank line begins with a period and one of its first
" 20 lines is a command of the language (a period, the two letters and a blank
" or the end of the line).  Files with the comment marks of other dot-command
" languages are left alone.  A modeline ("vim: ft=kelvo") settles any case.

function! s:LooksLikeKelvo() abort
  let lines = filter(getline(1, 40), 'v:val !~ "^\\s*$"')[:19]
  if empty(lines) || lines[0] !~ '^\.'
    return 0
  endif
  if !empty(filter(copy(lines), 'v:val =~ "^[.'']\\\\[\"#]"'))
    return 0
  endif
  let command = '^\.\c\%(FI\|NF\|JU\|NJ\|BR\|BJ\|CE\|TI\|IN\|RM\|LS\|TS\|PL\|M[1-4]\|SP\|BP\|NE\|FF\|ST'
        \ . '\|OW\|HE\|FO\|EH\|OH\|EF\|OF\|SC\|TC\|CF\|IC\|TR\|PC\|OU\|FR\|WH\|DM\|EM\|DS\|RG\|DI\|ED'
        \ . '\|SO\|IG\|SA\|AB\)\%(\s\|$\)'
  return !empty(filter(lines, 'v:val =~ command'))
endfunction

au BufNewFile,BufRead *.kelvo setfiletype kelvo
au BufNewFile,BufRead *.txt,*.TXT if s:LooksLikeKelvo() | set filetype=kelvo | endif
" A file without an extension whose first line is a comment ("..") may have
" been taken for reStructuredText already; the commands decide.
au BufNewFile,BufRead *
      \ if (&filetype ==# '' || &filetype ==# 'rst' && expand('<afile>:e') ==# '') && s:LooksLikeKelvo()
      \|   set filetype=kelvo
      \| endif
