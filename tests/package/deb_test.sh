#!/usr/bin/env bash
# The Debian package of this build, unpacked into a temporary folder (nothing is installed): its
# name and fields, its files, its manual pages, and the census run from the unpacked programs on
# the sample data, which must print what the built census prints.
# Usage: tests/package/deb_test.sh SOURCE_DIR BINARY_DIR VERSION   (ctest runs it, Linux build)
set -euo pipefail
src=$1 bin=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

cpack --config "$bin/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/out/pelmora_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pelmora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
# A CMake list in the description would start lines with ";".
if field Description | grep -q '^ *;'; then fail "Description: $(field Description)"; fi
field Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt 6 widgets: $(field Depends)"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for f in ./usr/bin/pelmora ./usr/bin/pelmora-census ./usr/share/applications/pelmora.desktop \
         ./usr/share/icons/hicolor/scalable/apps/pelmora.svg \
         ./usr/share/man/man1/pelmora.1.gz ./usr/share/man/man1/pelmora-census.1.gz; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for page in pelmora pelmora-census; do
  # Every page renders without a warning and names the package's version.
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" |
             LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 - 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Pelmora $version\"" ||
    fail "$page.1 does not name version $version"
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$page" --version)" = "$page $version" ] ||
    fail "$page --version"
done
grep -qx 'Exec=pelmora' "$root/usr/share/applications/pelmora.desktop" ||
  fail "the desktop entry does not start pelmora"

# The census from the unpacked folder, with a home and settings folder of its own; the prefix
# gives the code page of the sample's Folder.lst also where --data-dir names the folder.
"$src/scripts/sample-data" "$work/sample" >/dev/null
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config LC_ALL=C.UTF-8
export WINEPREFIX=$work/sample/prefix
mkdir -p "$HOME"
"$bin/cli/pelmora-census" --data-dir "$work/sample/Data/" >"$work/expected.tsv" 2>/dev/null
[ "$(wc -l <"$work/expected.tsv")" -gt 10 ] || fail "the built census found too few mailboxes"
"$root/usr/bin/pelmora-census" --data-dir "$work/sample/Data/" >"$work/dir.tsv" 2>/dev/null
cmp -s "$work/expected.tsv" "$work/dir.tsv" ||
  fail "--data-dir: the unpacked census differs: $(diff "$work/expected.tsv" "$work/dir.tsv")"
"$root/usr/bin/pelmora-census" >"$work/prefix.tsv" 2>/dev/null
cmp -s "$work/expected.tsv" "$work/prefix.tsv" ||
  fail "WINEPREFIX: the unpacked census differs: $(diff "$work/expected.tsv" "$work/prefix.tsv")"
echo "deb_test: $(basename "$deb") is sound"
