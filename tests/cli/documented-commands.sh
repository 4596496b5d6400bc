#!/usr/bin/env bash
# The commands README and docs/ show run as written after `bash tools/run.sh`: every build folder
# they name is the one run.sh makes (build-release/), and each command of a tool it builds runs
# here, against this build (build-release/ read as BUILD_DIR, optional [--flags] left out, files
# under /tmp/ in a folder of the test's own).
# Usage: documented-commands.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Code lines: indented by four spaces, or inside ``` fences.
code_lines() {
  awk '/^```/ { fenced = !fenced; next } fenced || /^    [^ |]/ { sub(/^    /, ""); print FILENAME ": " $0 }' \
    "$src/README.md" "$src"/docs/*.md
}

# A build folder other than run.sh's is one a reader of the docs does not have.
while IFS= read -r line; do
  echo "documented-commands: $line names a build folder tools/run.sh does not make"
  failed=1
done < <(code_lines | grep -E '(^|[ /.])build(-asan|-rel|-web)?/' | grep -v 'build-release/' || true)

ran=0
while IFS= read -r line; do
  file=${line%%: *}
  command=${line#*: }
  command=${command%%#*}                         # a trailing comment
  command=$(sed -E 's/ \[[^]]*\]//g' <<<"$command")  # optional parts
  command=${command//\/tmp\//$work/}  # first: the build folder may itself lie under /tmp
  command=${command//build-release\//$build/}
  if ! (cd "$work" && eval "$command") >"$work/out.txt" 2>&1; then
    echo "documented-commands: $(basename "$file"): $command failed:"
    tail -n 5 "$work/out.txt"
    failed=1
  fi
  ran=$((ran + 1))
done < <(code_lines | grep -E ': (\./)?build-release/tools/|: sox ' || true)

[ "$ran" -gt 0 ] || { echo "documented-commands: no command found to run"; failed=1; }
[ "$failed" -eq 0 ] && echo "documented-commands: $ran commands ran"
exit "$failed"
