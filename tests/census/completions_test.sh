#!/usr/bin/env bash
# The shell completions of pelmora-census load in bash, zsh and fish and offer the sort keys.
# Usage: completions_test.sh SOURCE_DIR
set -euo pipefail
dir="$1/cli/completions"
failed=0
got=$(bash -c "source '$dir/pelmora-census.bash'
  COMP_WORDS=(pelmora-census --sort ''); COMP_CWORD=2; _pelmora_census; echo \"\${COMPREPLY[*]}\"")
[ "$got" = "size files folders folder account" ] || { echo "FAIL bash: $got"; failed=$((failed + 1)); }
# zsh: the function file parses and loads as compinit would load it.
zsh -n "$dir/_pelmora-census" && zsh -fc "fpath=('$dir' \$fpath); autoload -Uz _pelmora-census && autoload +X _pelmora-census && echo loaded" \
  | grep -q loaded || { echo "FAIL zsh"; failed=$((failed + 1)); }
got=$(fish -c "source '$dir/pelmora-census.fish'; complete -C 'pelmora-census --sort='" | cut -f1 | tr '\n' ' ')
[ "$got" = "--sort=account --sort=files --sort=folder --sort=folders --sort=size " ] || { echo "FAIL fish: $got"; failed=$((failed + 1)); }
echo "$((3 - failed)) passed, $failed failed"
exit $failed
