#!/usr/bin/env bash
# The package's declared Japanese fonts suffice for the window: with only the files of the first
# installed alternative that the package depends on (cmake/Package.cmake), fontconfig offers that
# font for the window's face (the desktop's sans-serif, as Qt asks for it), and the font has a
# glyph for every character of the window's texts; then the window, rendered on a virtual display
# with those fonts alone, draws its menu bar's Japanese (it differs from a render with no Japanese
# font, where every text is an empty box).
# Usage: fonts_test.sh SOURCE_DIR [WINDOW]
set -uo pipefail
src=$1
window=${2:-}
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && cp "$work"/*.png "$KEEP"/; rm -rf "$work"' EXIT

alternatives=$(sed -n 's/^set(PELMORA_JAPANESE_FONTS "\(.*\)")$/\1/p' "$src/cmake/Package.cmake")
[ -n "$alternatives" ] && pass || fail "cmake/Package.cmake names no Japanese font"
package=""
for p in ${alternatives//|/ }; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && { package=$p; break; }
done
[ -n "$package" ] && pass || fail "none of $alternatives is installed (scripts/setup installs the first)"

# A fontconfig of the package's files alone.
fonts_only() {  # config-file font-folders...
  local conf=$1
  shift
  {
    echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
    for d in "$@"; do echo "<dir>$d</dir>"; done
    echo "<cachedir>$work/cache</cachedir></fontconfig>"
  } >"$conf"
}
folders=$(dpkg -L "$package" | grep -E '\.(ttf|otf|ttc)$' | xargs -r -n1 dirname | sort -u)
fonts_only "$work/declared.conf" $folders
export FONTCONFIG_FILE=$work/declared.conf
file=$(fc-match -f '%{file}' 'sans-serif:lang=ja')
grep -qxF "$file" <(dpkg -L "$package") && pass || fail "fontconfig offers $file, not a font of $package"
file=$(fc-match -f '%{file}' 'sans-serif')
grep -qxF "$file" <(dpkg -L "$package") && pass || fail "sans-serif is $file, not a font of $package"

# Every character of the window's texts (the string literals of ui/ and scan/ beyond ASCII).
chars=$(cat "$src"/ui/*.cpp "$src"/ui/qt/*.cpp "$src"/scan/*.cpp | grep -o '"[^"]*"' |
        python3 -c 'import sys; print(" ".join(sorted({"%x" % ord(c) for c in sys.stdin.read() if ord(c) > 0x7f})))')
[ "$(wc -w <<<"$chars")" -gt 20 ] && pass || fail "too few of the window's characters found: $chars"
covering=$(fc-list -f '%{file}\n' ":charset=$chars")
grep -qxF "$file" <<<"$covering" && pass || fail "$file lacks glyphs of the window's texts"

# The window, rendered with those fonts alone, and with none that has Japanese.
if [ -n "$window" ] && command -v xvfb-run >/dev/null; then
  sample=$work/sample
  "$src/scripts/sample-data" "$sample" >/dev/null
  shoot() {  # out.png
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config WINEPREFIX=$sample/prefix QT_QPA_PLATFORM=xcb \
      xvfb-run -a -s "-screen 0 1024x768x24" "$src/scripts/screenshot" --in-display "$1" Pelmora \
      "$window" >/dev/null 2>&1
  }
  shoot "$work/declared.png"
  fonts_only "$work/latin.conf" "$(dirname "$(env -u FONTCONFIG_FILE fc-match -f "%{file}" "DejaVu Sans")")"
  FONTCONFIG_FILE=$work/latin.conf shoot "$work/latin.png"
  if [ -s "$work/declared.png" ] && [ -s "$work/latin.png" ]; then
    # The menu bar (its first 20 rows): glyphs drawn differ from empty boxes.
    difference=$(compare -metric AE -crop 300x20+0+0 "$work/declared.png" "$work/latin.png" null: 2>&1)
    [ "${difference%% *}" -gt 50 ] 2>/dev/null && pass ||
      fail "the window with the declared fonts draws its menu as without Japanese ($difference)"
  else
    fail "no picture of the window was taken"
  fi
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
