#!/usr/bin/env bash
# Lists the C++ files under src/, tests/ and bench/ that clang-format (with the
# repository's .clang-format) would change, and fails when there are any.
# `make format` rewrites them.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# One clang-format per batch of files; each file it would change is named in
# a "<file>:<line>:<column>: error:" line.
status=0
report=$(find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 -n 100 clang-format --dry-run --Werror 2>&1 >/dev/null) || status=$?
files=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' <<< "$report" | cut -d: -f1 | sort -u || true)
if [ -z "$files" ] && [ "$status" -ne 0 ]; then
  echo "check-format: clang-format failed:" >&2
  echo "$report" >&2
  exit 1
fi
if [ -n "$files" ]; then
  sed 's/^/not formatted: /' <<< "$files"
  echo "check-format: run 'make format'"
  exit 1
fi
echo "check-format: every file is formatted"
