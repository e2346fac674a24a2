#!/usr/bin/env bash
# The manual pages read in any locale: under LANG=C (man formats for ASCII) nothing is dropped,
# and the window's Japanese menu names come with their English meaning; every option that a
# program's --help lists is in its page.
# Usage: man_test.sh SOURCE_DIR CENSUS [WINDOW]
set -uo pipefail
pages="$1/docs/man"
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
for page in pelmora pelmora-census; do
  ascii=$(LANG=C LC_ALL=C MANWIDTH=100 man -l "$pages/$page.1" 2>"$pages.err.$$")
  [ ! -s "$pages.err.$$" ] && pass || fail "$page: man says $(cat "$pages.err.$$")"
  rm -f "$pages.err.$$"
  LC_ALL=C grep -q '[^ -~]' <<<"$ascii" && fail "$page: LANG=C output holds non-ASCII" || pass
  # What groff drops under ASCII leaves empty quotes, parentheses or a doubled blank behind.
  grep -nE '""|\(\)|\(lq|such as +as' <<<"$ascii" && fail "$page: something dropped under LANG=C" || pass
done
ascii=$(LANG=C LC_ALL=C MANWIDTH=200 man -l "$pages/pelmora.1" | tr '\n' ' ' | tr -s ' ')
grep -q 'View -> Refresh runs the census again' <<<"$ascii" && pass || fail "pelmora: no View -> Refresh"
grep -q 'File -> Open Folder' <<<"$ascii" && pass || fail "pelmora: no File -> Open Folder"
utf8=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$pages/pelmora.1" | tr '\n' ' ' | tr -s ' ')
grep -q '“表示” (View) → “更新” (Refresh)' <<<"$utf8" && pass || fail "pelmora: no 表示 (View) under UTF-8"
# Every option of --help is in the page.
check_options() {  # program page
  local option missing=""
  for option in $("$1" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'); do
    LANG=C MANWIDTH=200 man -l "$pages/$2.1" 2>/dev/null | grep -qF -- "$option" || missing+=" $option"
  done
  [ -z "$missing" ] && pass || fail "$2.1 lacks$missing"
}
check_options "$2" pelmora-census
[ -n "${3:-}" ] && check_options "$3" pelmora
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
