#!/usr/bin/env bash
# The Debian package of the release build, unpacked into a temporary folder (nothing is installed):
# its name and fields, its files, the checks of Debian's own tools (lintian, AppStream, the desktop
# entry, hardening), its manual pages and copyright file, and the census run from the unpacked
# programs on the sample data, which must print what this build's census prints.
# Usage: tests/package/deb_test.sh SOURCE_DIR BINARY_DIR VERSION   (ctest runs it, Linux build)
# The release build (build/linux-release) is brought up to date first.
set -euo pipefail
src=$1 bin=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

"$src/scripts/build" linux-release >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "the release build failed"; }
release=$src/build/linux-release
cpack --config "$release/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
revision=$(sed -n '1s/^pelmora ([^-]*-\([^)]*\)).*/\1/p' "$src/app/debian/changelog")
deb=$work/out/pelmora_${version}-${revision}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pelmora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-$revision" ] || fail "Version: $(field Version)"
# A CMake list in the description would start lines with ";".
if field Description | grep -q '^ *;'; then fail "Description: $(field Description)"; fi
field Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt 6 widgets: $(field Depends)"
field Depends | grep -q 'fonts-ipafont-gothic' || fail "Depends lacks a Japanese font: $(field Depends)"
field Recommends | grep -qw 'xdg-utils' || fail "Recommends lacks xdg-utils: $(field Recommends)"

id=io.github.pelmora.pelmora
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
expected=(./usr/bin/pelmora ./usr/bin/pelmora-census
          ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml
          ./usr/share/icons/hicolor/scalable/apps/pelmora.svg
          ./usr/share/doc/pelmora/copyright ./usr/share/doc/pelmora/changelog.Debian.gz
          ./usr/share/lintian/overrides/pelmora
          ./usr/share/man/man1/pelmora.1.gz ./usr/share/man/man1/pelmora-census.1.gz)
# Both programs' completions, made from the options table.
for program in pelmora pelmora-census; do
  expected+=("./usr/share/bash-completion/completions/$program"
             "./usr/share/zsh/vendor-completions/_$program"
             "./usr/share/fish/vendor_completions.d/$program.fish")
done
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/pelmora.png")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

# Debian's own checks, each of which must have nothing to say: every tag lintian knows, pedantic
# and informational ones included, unless the package overrides it with its reason.
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian failed"; }
# Only its remark on running as root may remain.
if grep -v 'running with root privileges is not recommended' "$work/lintian.log" | grep -q .; then
  cat "$work/lintian.log" >&2
  fail "lintian has notes"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
# The metadata, and with it the desktop entry it launches and the icons both name.
appstreamcli validate-tree --pedantic --no-net "$root" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate failed"; }
# Nothing but the verdict: a pedantic issue alone does not change the exit code.
if grep -v 'Validation was successful' "$work/appstream.log" | grep -q .; then
  cat "$work/appstream.log" >&2
  fail "appstreamcli validate has notes"
fi
desktop=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) ||
  fail "desktop-file-validate: $desktop"
[ -z "$desktop" ] || fail "desktop-file-validate: $desktop"
# Control-flow protection cannot show in the programs' notes while the C library's start-up files
# lack it, so its instructions are looked for instead. The window makes no libc call whose
# fortified form a compiler would keep (lintian's override says so), so only the census can show
# fortified calls.
for program in pelmora pelmora-census; do
  options=(--nocfprotection)
  [ "$program" = pelmora-census ] || options+=(--nofortify)
  hardening-check "${options[@]}" "$root/usr/bin/$program" >"$work/hardening.log" 2>&1 ||
    { cat "$work/hardening.log" >&2; fail "hardening-check $program"; }
  branches=$(objdump -d "$root/usr/bin/$program" | grep -c 'endbr64') || true
  [ "$branches" -gt 100 ] || fail "$program: only $branches branch targets marked for control-flow protection"
done

# The copyright file holds LICENSE word for word, in the copyright format's indented form.
# Its only indented lines are the licence's.
sed -n 's/^ //p' "$root/usr/share/doc/pelmora/copyright" | sed 's/^\.$//' >"$work/licence"
sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" >"$work/licence.expected"
cmp -s "$work/licence" "$work/licence.expected" ||
  fail "the copyright file's licence differs from LICENSE: $(diff "$work/licence.expected" "$work/licence")"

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
grep -qx 'Exec=pelmora' "$root/usr/share/applications/$id.desktop" ||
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
