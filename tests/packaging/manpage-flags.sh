#!/usr/bin/env bash
# The manual pages list the flags the programs take: for each program the flags of its --help
# option list and of its page's OPTIONS section must be the same, and README or docs/ names
# each one.
# The pages must also render without warnings.
# Usage: manpage-flags.sh SOURCE_DIR GIRA_BINARY GIRA_SERVER_BINARY
set -euo pipefail
src="$1"
failed=0

# Flags that start a line of the --help option list.
help_flags() { "$1" --help | sed -n 's/^ \{1,\}\(--[a-z][a-z0-9-]*\).*/\1/p' | sort -u; }
# Flags that head an entry (the line after .TP) of the page's OPTIONS section.
man_flags() {
  awk '/^\.SH/ { inOptions = ($2 == "OPTIONS") } inOptions && prev == ".TP" { print } { prev = $1 }' "$1" |
    grep -oE '^\.B[I]? +\\-\\-[a-z]([a-z0-9]|\\-)*' | sed -e 's/^\.BI\{0,1\} *//' -e 's/\\-/-/g' | sort -u
}

check() {
  local name="$1" binary="$2" page="$3"
  local in_help in_man
  in_help=$(help_flags "$binary")
  in_man=$(man_flags "$page")
  [ -n "$in_help" ] || { echo "manpage-flags: $name --help lists no flags"; failed=1; return; }
  if [ "$in_help" != "$in_man" ]; then
    echo "manpage-flags: $name: --help and $(basename "$page") differ (< --help, > page):"
    diff <(echo "$in_help") <(echo "$in_man") | grep '^[<>]' || true
    failed=1
  fi
  for flag in $in_help; do
    grep -qF -- "\`$flag" "$src/README.md" "$src"/docs/*.md ||
      { echo "manpage-flags: neither README nor docs/ names $name $flag"; failed=1; }
  done
  if command -v groff >/dev/null; then
    local warnings
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "manpage-flags: $(basename "$page"): $warnings"; failed=1; }
  fi
}

check gira "$2" "$src/packaging/gira.6"
check gira-server "$3" "$src/packaging/gira-server.1"
[ "$failed" -eq 0 ] || exit 1
echo "manpage-flags: passed"
