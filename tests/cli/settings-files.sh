#!/usr/bin/env bash
# The game's settings files as a user may leave them: a folder given for a file, a file saved
# with a byte-order mark and Windows line ends, a damaged file with control bytes.
# Usage: settings-files.sh GIRA_BINARY
set -euo pipefail
gira="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "settings-files: $*"; exit 1; }

printf 'dump\n' >"$work/dump.script"

# A folder where a file should be is refused, not read as an empty file.
status=0
"$gira" --headless --script "$work/dump.script" --data-dir "$work/d1" --settings "$work" \
  >"$work/out1" 2>"$work/err1" || status=$?
[ "$status" -eq 2 ] || fail "a folder as --settings: exit $status, expected 2"
grep -q "cannot read settings file" "$work/err1" || fail "a folder as --settings: $(cat "$work/err1")"

# A byte-order mark and CRLF line ends are read as the same settings.
printf '\xef\xbb\xbfads.placeholder = true\r\nads.unit = mine\r\n' >"$work/bom.conf"
"$gira" --headless --script "$work/dump.script" --data-dir "$work/d2" --settings "$work/bom.conf" \
  >"$work/out2" 2>"$work/err2" || fail "a file with a byte-order mark: $(cat "$work/err2")"

# Control bytes of a damaged file are spelled out in the message.
printf '\x1b]0;owned\x07 = 1\n' >"$work/bad.conf"
status=0
"$gira" --headless --script "$work/dump.script" --data-dir "$work/d3" --settings "$work/bad.conf" \
  >"$work/out3" 2>"$work/err3" || status=$?
[ "$status" -eq 2 ] || fail "a damaged file: exit $status, expected 2"
grep -q 'unknown setting "\\x1b\]0;owned\\x07"' "$work/err3" || fail "a damaged file: $(cat -v "$work/err3")"
if grep -q $'\x1b' "$work/err3"; then fail "a damaged file: a raw escape byte reached the terminal"; fi
echo "settings-files: passed"
