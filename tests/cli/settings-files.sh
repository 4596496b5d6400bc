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
# run N SETTINGS: one headless run with those settings; its exit status in $status, its errors
# in $work/errN.
run() {
  status=0
  "$gira" --headless --script "$work/dump.script" --data-dir "$work/d$1" --settings "$2" \
    >"$work/out$1" 2>"$work/err$1" || status=$?
}

# A folder where a file should be is refused, not read as an empty file.
run 1 "$work"
[ "$status" -eq 2 ] || fail "a folder as --settings: exit $status, expected 2"
grep -q "cannot read settings file" "$work/err1" || fail "a folder as --settings: $(cat "$work/err1")"

# A byte-order mark and CRLF line ends are read as the same settings.
printf '\xef\xbb\xbfads.placeholder = true\r\nads.unit = mine\r\n' >"$work/bom.conf"
run 2 "$work/bom.conf"
[ "$status" -eq 0 ] || fail "a file with a byte-order mark: $(cat "$work/err2")"

# Control bytes of a damaged file are spelled out in the message.
printf '\x1b]0;owned\x07 = 1\n' >"$work/bad.conf"
run 3 "$work/bad.conf"
[ "$status" -eq 2 ] || fail "a damaged file: exit $status, expected 2"
grep -q 'unknown setting "\\x1b\]0;owned\\x07"' "$work/err3" || fail "a damaged file: $(cat -v "$work/err3")"
if grep -q $'\x1b' "$work/err3"; then fail "a damaged file: a raw escape byte reached the terminal"; fi
echo "settings-files: passed"
