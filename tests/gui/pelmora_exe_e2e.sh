#!/usr/bin/env bash
# Pelmora.exe itself under Wine: DataDir set with `wine reg add` on a data folder made here, the
# census checked against our own count, closed through its Exit command, the settings file beside
# it read on the next start. The checks are PelmoraExe in the GUI test program.
# Usage: tests/gui/pelmora_exe_e2e.sh SOURCE_DIR BINARY_DIR   (ctest runs it in the Windows build)
set -euo pipefail
src=$1 bin=$2
work=$(mktemp -d)
# A prefix of its own, so that no other test meets this DataDir.
export WINEPREFIX=$bin/wineprefix-e2e WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
"$src/scripts/wine-prefix" "$WINEPREFIX"

# Three mailboxes: a UTF-8 Folder.lst with a Japanese folder name, MailBox.ini in ANSI and in
# UTF-16, files at several depths, an empty mailbox.
data=$work/Data
python3 "$src/tests/fixtures/datafolder.py" three-mailboxes "$data"

wine reg add 'HKCU\Software\RimArts\B2\Settings' /v DataDir /t REG_SZ \
  /d "Z:$(printf '%s' "$data" | tr / '\\')\\" /f >/dev/null
mkdir "$work/app"
cp "$bin/Pelmora.exe" "$work/app/"
PELMORA_E2E_DIR=$work/app PELMORA_E2E_DATA=$data \
  wine "$bin/tests/pelmora_gui_tests.exe" --gtest_filter='PelmoraExe.*' --gtest_brief=1
