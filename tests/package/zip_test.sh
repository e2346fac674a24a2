#!/usr/bin/env bash
# The Windows zip made by scripts/package-windows from this build: exactly the two programs, the
# licence and the read-me in one folder; the text files as Notepad needs them; the programs
# without symbols; the census run from the unpacked folder under a name with Japanese and spaces.
# Usage: tests/package/zip_test.sh SOURCE_DIR BINARY_DIR VERSION   (ctest runs it, Windows build)
set -euo pipefail
src=$1 bin=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "zip_test: $*" >&2; exit 1; }

"$src/scripts/package-windows" "$work/Pelmora.zip" "$bin" >/dev/null
listing=$(unzip -Z1 "$work/Pelmora.zip" | sort)
expected=$(printf '%s\n' Pelmora/ Pelmora/LICENSE.txt Pelmora/Pelmora.exe Pelmora/README.txt \
                         Pelmora/pelmora-census.exe | sort)
[ "$listing" = "$expected" ] || fail "the zip holds: $(echo $listing)"

dir="$work/メール ツール"
mkdir "$dir"
unzip -q "$work/Pelmora.zip" -d "$dir"
app=$dir/Pelmora

# UTF-8 with a byte-order mark and CRLF at every line end.
bom=$'\xef\xbb\xbf'
for text in LICENSE.txt README.txt; do
  [ "$(head -c 3 "$app/$text")" = "$bom" ] || fail "$text has no byte-order mark"
  if tail -c +4 "$app/$text" | grep -q $'[^\r]$'; then fail "$text has a line without CRLF"; fi
done
tail -c +4 "$app/LICENSE.txt" | tr -d '\r' | cmp -s - "$src/LICENSE" || fail "LICENSE.txt is not LICENSE"
# The read-me says what to run, where the settings go and under which licence, in both languages.
for section in '[日本語]' '[English]'; do
  grep -qxF -- "$section"$'\r' "$app/README.txt" || fail "README.txt lacks its $section section"
done
for word in Pelmora.exe pelmora-census.exe Pelmora.ini LICENSE.txt; do
  [ "$(grep -cF -- "$word" "$app/README.txt")" -ge 2 ] || fail "README.txt names $word in one language only"
done

for exe in Pelmora.exe pelmora-census.exe; do
  if x86_64-w64-mingw32-objdump -h "$app/$exe" | grep -q '\.debug'; then fail "$exe keeps its symbols"; fi
done
# One static program: it runs from wherever the zip was unpacked, with nothing beside it.
answer=$(cd "$app" && wine ./pelmora-census.exe --version 2>/dev/null | tr -d '\r')
[ "$answer" = "pelmora-census $version" ] || fail "pelmora-census.exe --version: $answer"
echo "zip_test: the zip is sound"
