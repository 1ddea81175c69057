" Vim syntax file for KELVO source documents (dot commands, references, control pairs).
"
" The special characters of the language can be changed by commands: the
" reference character by .IC, the translation character by .TC, the control
" character by .CF and the space character by .SC.  This highlighting follows
" their defaults (backslash, tilde, caret and blank); a document that changes
" them is highlighted as if it had not.

if exists('b:current_syntax')
  finish
endif
let s:keepcpo = &cpo
set cpo&vim

syn case match

" In-line sequences, valid on every line that is not a comment.
syn match kelvoControlUnknown /\^./
syn match kelvoControl /\^[hH+\-UuXxBbDd()[\]{}]/
syn match kelvoTranslation /\~./
syn match kelvoReference /\\[^\\]\+\%(\\\|$\)/
syn match kelvoPageRef /\\#\%(\\\|$\)/
syn match kelvoLiteralRef /\\\\/
syn match kelvoLineJoin /\\$/
syn cluster kelvoInline contains=kelvoControlUnknown,kelvoControl,kelvoTranslation,kelvoReference,kelvoPageRef,kelvoLiteralRef,kelvoLineJoin

" A line that begins with a period and a name that is no command calls a macro.
syn match kelvoMacroCall /^\.[^[:space:]~^.][^[:space:]~^]*/
syn match kelvoError /^\.\%(\s\|$\)\@=/

" Commands without an argument.
syn match kelvoCommand /^\.\c\%(FI\|NF\|JU\|NJ\|BR\|BJ\|EM\|ED\|AB\|DM\|DI\)\S*/

" Commands with a number: a sign, another sign, digits.
syn match kelvoCommand /^\.\c\%(CE\|TI\|IN\|RM\|LS\|TS\|PL\|M[1-4]\|SP\|BP\|NE\|FF\|ST\|OW\)\S*/ nextgroup=kelvoSign,kelvoNumber skipwhite
syn match kelvoSign /[+-]/ contained nextgroup=kelvoSign,kelvoNumber skipwhite
syn match kelvoNumber /\d\+/ contained

" Commands with a character: only its first character counts.
syn match kelvoCommand /^\.\c\%(SC\|TC\|CF\|IC\)\S*/ nextgroup=kelvoCharArg skipwhite
syn match kelvoCharArg /\S/ contained nextgroup=kelvoCharRest
syn match kelvoCharRest /\S\+/ contained

" .RG name value, and .RG # value for the next page number.
syn match kelvoCommand /^\.\cRG\S*/ nextgroup=kelvoRegisterName,kelvoRegisterPage skipwhite
syn match kelvoRegisterName /\S\+/ contained nextgroup=kelvoSign,kelvoNumber skipwhite
syn match kelvoRegisterPage /#\%(\s\|$\)\@=/ contained nextgroup=kelvoSign,kelvoNumber skipwhite

syn match kelvoCommand /^\.\cSO\S*/ nextgroup=kelvoFileName skipwhite
syn match kelvoFileName /\S\+/ contained
syn match kelvoCommand /^\.\cSA\S*/ nextgroup=kelvoMessage
syn match kelvoMessage /.*/ contained contains=@kelvoInline

" Titles and .DS: the first character behind the command word delimits the
" parts.  Each part is found by looking back to the command word, so that the
" delimiter can be any character.
let s:other = '\%(\%(\1\)\@!.\)'
function! s:Delimited(commands, parts, extra)
  let seen = '^\.\c\%(' . a:commands . '\)\S*\s\+\(\S\)'
  exe 'syn match kelvoCommand /^\.\c\%(' . a:commands . '\)\S*/ nextgroup=kelvoDelimited'
  exe 'syn match kelvoDelimiter /\%(^\.\c\%(' . a:commands . '\)\S*\s\+\)\@300<=\S/ contained'
  for group in a:parts
    exe 'syn match ' . group . ' /\%(' . seen . '\)\@300<=' . s:other . '\+/ contained contains=' . a:extra . '@kelvoInline'
    exe 'syn match kelvoDelimiter /\%(' . seen . s:other . '*\)\@300<=\1/ contained'
    let seen .= s:other . '*\1'
  endfor
  exe 'syn match kelvoIgnored /\%(' . seen . '\)\@300<=.\+/ contained'
endfunction
syn match kelvoTitlePage /#/ contained
call s:Delimited('HE\|FO\|EH\|OH\|EF\|OF', ['kelvoTitleLeft', 'kelvoTitleCentre', 'kelvoTitleRight'], 'kelvoTitlePage,')
call s:Delimited('DS', ['kelvoStringName', 'kelvoStringText'], '')
delfunction s:Delimited
syn match kelvoDelimited /.*/ contained contains=kelvoDelimiter,kelvoTitleLeft,kelvoTitleCentre,kelvoTitleRight,kelvoStringName,kelvoStringText,kelvoIgnored

" Printer codes: .TR and .PC char base codes ., .FR steps base codes .,
" .OU and .WH base codes .  A sequence ends at a word that begins with a
" period, and goes on over the next line while that line starts with a code.
syn match kelvoCodeBad /\%(^\|\s\)\zs\S\+/ contained
syn match kelvoCode /\%(^\|\s\)\zs[0-9A-Za-z]\+\%(\s\|$\)\@=/ contained
syn match kelvoContinue /\%(^\|\s\)\zs;/ contained nextgroup=kelvoCodeComment
syn match kelvoCodeComment /.*/ contained
syn match kelvoCodeRest /.*/ contained
let s:base_after = {
      \ 'TR\|PC': '\S*\s\+\S\+\s\+',
      \ 'FR': '\S*\s\+\S\+\s\+',
      \ 'OU\|WH': '\S*\s\+'}
for [s:cmds, s:gap] in items(s:base_after)
  exe 'syn match kelvoBadBase /\%(^\.\c\%(' . s:cmds . '\)' . s:gap . '\)\@300<=[^BbOoQqDdHh[:space:]]\S*/ contained'
  exe 'syn match kelvoBase /\%(^\.\c\%(' . s:cmds . '\)' . s:gap . '\)\@300<=[BbOoQqDdHh]\S*/ contained'
endfor
unlet s:cmds s:gap s:base_after
syn match kelvoCodeChar /\%(^\.\c\%(TR\|PC\)\S*\s\+\)\@300<=\S/ contained nextgroup=kelvoCharRest
syn match kelvoCodeSign /\%(^\.\cFR\S*\s\+\)\@300<=[+-]/ contained
syn match kelvoCodeSteps /\%(^\.\cFR\S*\s\+[+-]\=\)\@300<=\d\+/ contained
" Without a valid base word on the command line nothing more is read.
syn match kelvoCommand /^\.\c\%(TR\|PC\|OU\|FR\|WH\)\S*/ nextgroup=kelvoCodeArgs
syn match kelvoCodeArgs /.*/ contained contains=kelvoBadBase,kelvoBase,kelvoCodeChar,kelvoCodeSign,kelvoCodeSteps
" The character word of .TR and .PC may itself be a period.
let s:code_starts = [
      \ ['^\.\c\%(TR\|PC\)\S*\ze\s\+\S\+\s\+[BbOoQqDdHh]', '\%(^\.\c\%(TR\|PC\)\S*\s\+\)\@300<!'],
      \ ['^\.\cFR\S*\ze\s\+\S\+\s\+[BbOoQqDdHh]', ''],
      \ ['^\.\c\%(OU\|WH\)\S*\ze\s\+[BbOoQqDdHh]', '']]
for [s:start, s:guard] in s:code_starts
  exe 'syn region kelvoCodeSeq matchgroup=kelvoCommand start=/' . s:start . '/'
        \ . ' matchgroup=kelvoCodeEnd end=/\%(^\|\s\)\zs' . s:guard . '\.\S*/'
        \ . ' end=/$\ze\n\%(\s*\%($\|;\|\.\|[0-9A-Za-z]\+\%(\s\|$\)\)\)\@!/'
        \ . ' keepend nextgroup=kelvoCodeRest'
        \ . ' contains=kelvoCodeBad,kelvoCode,kelvoContinue,kelvoBase,kelvoBadBase,kelvoCodeChar,kelvoCodeSign,kelvoCodeSteps'
endfor
unlet s:start s:guard s:code_starts

" Comments: a line that begins with two periods, and .IG.
syn match kelvoComment /^\.\..*$/
syn match kelvoComment /^\.\cIG\S*.*$/

syn cluster kelvoLine contains=@kelvoInline,kelvoMacroCall,kelvoError,kelvoCommand,kelvoCodeSeq,kelvoComment

" Macro bodies up to .EM, with the argument markers $0 to $9, and
" diversions up to .ED.
syn match kelvoArgMarker /\$\d/ contained
syn match kelvoMacroName /\%(^\.\cDM\S*\s\+\)\@300<=[^[:space:]~^]\+/ contained
syn match kelvoDiversionName /\%(^\.\cDI\S*\s\+\)\@300<=\S\+/ contained
syn region kelvoDiversionBody matchgroup=kelvoCommand start=/^\.\cDI\S*/ end=/^\.\cED\S*/ keepend
      \ contains=kelvoDiversionName,@kelvoLine
syn region kelvoMacroBody matchgroup=kelvoCommand start=/^\.\cDM\S*/ end=/^\.\cEM\S*/ keepend
      \ contains=kelvoMacroName,kelvoArgMarker,kelvoDiversionBody,@kelvoLine
syn region kelvoDiversionBody matchgroup=kelvoCommand start=/^\.\cDI\S*/ end=/^\.\cED\S*/ keepend
      \ contained contains=kelvoDiversionName,kelvoArgMarker,@kelvoLine

" Macro bodies and diversions can be long; documents are parsed from the
" start, which takes a fraction of a second even for long ones.
syn sync fromstart

hi def link kelvoComment        Comment
hi def link kelvoIgnored        Comment
hi def link kelvoCommand        Statement
hi def link kelvoMacroCall      Function
hi def link kelvoMacroName      Function
hi def link kelvoNumber         Number
hi def link kelvoSign           Operator
hi def link kelvoCharArg        Character
hi def link kelvoDelimiter      Delimiter
hi def link kelvoTitleLeft      String
hi def link kelvoTitleCentre    String
hi def link kelvoTitleRight     String
hi def link kelvoTitlePage      Special
hi def link kelvoRegisterPage   Special
hi def link kelvoStringName     Identifier
hi def link kelvoStringText     String
hi def link kelvoRegisterName   Identifier
hi def link kelvoDiversionName  Identifier
hi def link kelvoFileName       String
hi def link kelvoMessage        String
hi def link kelvoReference      PreProc
hi def link kelvoPageRef        Special
hi def link kelvoLiteralRef     SpecialChar
hi def link kelvoLineJoin       SpecialChar
hi def link kelvoControl        SpecialChar
hi def link kelvoControlUnknown WarningMsg
hi def link kelvoTranslation    SpecialChar
hi def link kelvoArgMarker      Identifier
hi def link kelvoBase           Type
hi def link kelvoCode           Number
hi def link kelvoCodeBad        Error
hi def link kelvoCodeEnd        Delimiter
hi def link kelvoCodeComment    Comment
hi def link kelvoCodeRest       Comment
hi def link kelvoCharRest       Comment
hi def link kelvoCodeChar       Character
hi def link kelvoCodeSign       Operator
hi def link kelvoCodeSteps      Number
hi def link kelvoBadBase        Error
hi def link kelvoContinue       Delimiter
hi def link kelvoError          Error

let b:current_syntax = 'kelvo'
let &cpo = s:keepcpo
unlet s:keepcpo
