#!/usr/bin/env bash
# The shell completions made from the options table, in bash, zsh and fish, for both programs:
# every option that --help lists completes; --sort=KEY completes in either form (bash splits
# "--sort=" at "=" by default); folders whose names hold blanks complete whole.
# Usage: completions_test.sh COMPLETIONS_DIR CENSUS WINDOW   (WINDOW may be "": no window built)
set -uo pipefail
dir=$(realpath "$1")
census=$2
window=$3
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
scratch=$(mktemp -d)
socket=pelmora-completions-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/my mail/inbox" "$scratch/other"

# The options --help lists: its lines "  -x, --name ..." or "      --name ...".
options() { "$1" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'; }
letters() { "$1" --help | grep -oE '^  -[a-zA-Z],' | grep -oE -- '-[a-zA-Z]'; }

# bash: the completion function called as bash calls it; prints COMPREPLY one a line.
bash_complete() {  # program words...
  local program=$1
  shift
  (cd "$scratch" && bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    "_${COMP_WORDS[0]//-/_}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/$program.bash" "$program" "$@")
}
# fish: its own completer.
fish_complete() { (cd "$scratch" && fish -c "source '$dir/$1.fish'; complete -C '$2'" | cut -f1); }

# zsh: an interactive zsh in tmux with compinit; a Tab on the line lists what completes.
zsh_start() {
  tmux -L "$socket" new-session -d -x 220 -y 60 -c "$scratch" "zsh -f"
  tmux -L "$socket" send-keys "PS1='%% '; fpath=('$dir' \$fpath); autoload -Uz compinit; compinit -u -D; zstyle ':completion:*' list-rows-first true" Enter
  sleep 1
}
zsh_complete() {  # line: what a Tab lists (or completes) after it
  tmux -L "$socket" send-keys C-u C-l
  sleep 0.3
  tmux -L "$socket" clear-history  # what an earlier Tab listed is no answer to this one
  tmux -L "$socket" send-keys "$1" Tab
  sleep 1.5
  tmux -L "$socket" capture-pane -p -S -60
}

check_all() {  # shell program got-text
  local shell=$1 program=$2 got=$3 option missing=""
  for option in $(options "$program_path") $(letters "$program_path"); do
    grep -qxE -- "${option}=?" <<<"$got" || grep -qE -- "(^|[ ])${option}(=|[ ]|$)" <<<"$got" ||
      missing+=" $option"
  done
  [ -z "$missing" ] && pass || fail "$shell $program: not offered:$missing"
}

command -v tmux >/dev/null && zsh_start
for program_path in "$census" "$window"; do
  [ -n "$program_path" ] || continue
  program=$(basename "$program_path")
  for f in "$program.bash" "_$program" "$program.fish"; do
    [ -f "$dir/$f" ] && pass || fail "$f not made"
  done
  # Every option --help lists.
  check_all bash "$program" "$(bash_complete "$program" --; bash_complete "$program" -)"
  check_all fish "$program" "$(fish_complete "$program" "$program --"; fish_complete "$program" "$program -")"
  if command -v tmux >/dev/null; then
    check_all zsh "$program" "$(zsh_complete "$program --"; zsh_complete "$program -")"
  else
    fail "zsh: tmux is missing"
  fi
  # A folder whose name holds a blank, after --data-dir (and, for the census, as its operand).
  got=$(bash_complete "$program" --data-dir my)
  [ "$got" = "my mail" ] && pass || fail "bash $program --data-dir my: '$got'"
  got=$(bash_complete "$program" --data-dir=my)
  [ "$got" = "--data-dir=my mail" ] && pass || fail "bash $program --data-dir=my: '$got'"
  got=$(bash_complete "$program" --data-dir = my)
  [ "$got" = "my mail" ] && pass || fail "bash $program --data-dir = my: '$got'"
  got=$(fish_complete "$program" "$program --data-dir my")
  [ "$got" = "my mail/" ] && pass || fail "fish $program --data-dir my: '$got'"
  got=$(zsh_complete "$program --data-dir my")
  grep -qF 'my\ mail/' <<<"$got" && pass || fail "zsh $program --data-dir my: $(tail -3 <<<"$got")"
done

# --sort=KEY in either form, and after --sort as its own word.
keys="size files folders folder account growth"
got=$(bash_complete pelmora-census --sort = '' | tr '\n' ' ')
[ "$got" = "$keys " ] && pass || fail "bash --sort = : '$got'"
got=$(bash_complete pelmora-census --sort = fo | tr '\n' ' ')
[ "$got" = "folders folder " ] && pass || fail "bash --sort = fo: '$got'"
got=$(bash_complete pelmora-census --sort=fi | tr '\n' ' ')
[ "$got" = "--sort=files " ] && pass || fail "bash --sort=fi: '$got'"
got=$(bash_complete pelmora-census --sort a | tr '\n' ' ')
[ "$got" = "account " ] && pass || fail "bash --sort a: '$got'"
got=$(bash_complete pelmora-census my)
[ "$got" = "my mail" ] && pass || fail "bash operand my: '$got'"
got=$(fish_complete pelmora-census "pelmora-census --sort=" | tr '\n' ' ')
[ "$got" = "--sort=account --sort=files --sort=folder --sort=folders --sort=growth --sort=size " ] &&
  pass ||
  fail "fish --sort=: '$got'"
got=$(zsh_complete "pelmora-census --sort=")
for key in $keys; do grep -qw "$key" <<<"$got" || { fail "zsh --sort=: no $key"; continue 2; }; done
pass
got=$(zsh_complete "pelmora-census --sort ")
for key in $keys; do grep -qw "$key" <<<"$got" || { fail "zsh --sort: no $key"; continue 2; }; done
pass

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
