" Settings for KELVO documents: comment marks, matching pairs, and :make through kelvo-check.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" Text is not wrapped as it is typed: a wrapped line that began with a period
" would be read as a command.  Comment lines continue with "..".
setlocal comments=:.. commentstring=..\ %s
setlocal formatoptions-=t formatoptions+=croql

" :make checks the file with kelvo-check; arguments of :make (such as
" -W no-long-line) go to kelvo-check before the file name.  Its diagnostics
" fill the quickfix list: errors, warnings, and the notes that point to the
" definition of the macro in which a diagnostic arose.
setlocal makeprg=kelvo-check\ $*\ --\ %:S
setlocal errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:\ %tote:\ %m,%-G%.%#

" % jumps between .DM and .EM, and between .DI and .ED (with matchit).
let b:match_ignorecase = 1
let b:match_words = '^\.DM\>:^\.EM\>,^\.DI\>:^\.ED\>'

let b:undo_ftplugin = 'setlocal comments< commentstring< formatoptions< makeprg< errorformat<'
      \ . ' | unlet! b:match_ignorecase b:match_words'
