" Writes the syntax groups at every position of the current buffer to the file g:kelvo_out.
let s:rows = []
for s:lnum in range(1, line('$'))
  for s:col in range(1, max([1, strlen(getline(s:lnum))]))
    let s:names = map(synstack(s:lnum, s:col), 'synIDattr(v:val, "name")')
    call add(s:rows, s:lnum . "\t" . s:col . "\t" . join(s:names, ' '))
  endfor
endfor
call writefile(s:rows, g:kelvo_out)
