# Prints, one a line, what zsh's completion offers for a command line: zsh runs
# interactively on a pseudo-terminal (zpty), with compinit loading the functions in
# the folder given, and compadd wrapped so that every match is printed.
# Usage: zsh -f zsh_completion_capture.zsh FOLDER 'command line so far'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT= ; RPROMPT= ; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
# The markers are split in what is typed, so that the echo of the input never matches.
# A call that only asks which words would match (-O, -A or -D before --) is passed on;
# any other call's matches are printed, then added as well, so that completion stops
# where it would have stopped. (No comments inside: an interactive zsh -f takes # as a
# command.)
zpty -w z 'compadd () {
  local -i asks=${@[(i)-(O|A|D)]} given=${@[(i)--]}
  if (( asks < given )); then builtin compadd "$@"; return $?; fi
  typeset -a hits
  builtin compadd -A hits "$@"
  typeset -A prefix suffix
  zparseopts -E P:=prefix S:=suffix
  local hit
  for hit in $hits; do print -r -- "<MA""TCH>$prefix[-P]$hit$suffix[-S]"; done
  builtin compadd "$@"
}'
zpty -w z 'zstyle ":completion:*" insert-tab false'
zpty -w z 'complete-and-leave() { zle complete-word; print "<DO""NE>"; exit }; zle -N complete-and-leave; bindkey "^I" complete-and-leave'
zpty -n -w z "$2"$'\t'
# A match added twice (by two passes over the same files) is shown once.
local line match
local -A seen
while zpty -r z line; do
  line=${line//$'\r'/}
  line=${line%$'\n'}
  [[ $line == *'<DONE>'* ]] && break
  [[ $line == *'<MATCH>'* ]] || continue
  match=${line#*<MATCH>}
  (( ${+seen[$match]} )) && continue
  seen[$match]=1
  print -r -- $match
done
zpty -d z
