#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (.clang-format at the root) writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format-check: clang-format missing"; exit 1; }
bad=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -c 'warning:' || true)
if [ "$bad" -ne 0 ]; then
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep 'warning:' | cut -d: -f1 | sort -u
  echo "format-check: the files above are not clang-formatted (run: clang-format -i FILE)"
  exit 1
fi
echo "format-check: clean"
