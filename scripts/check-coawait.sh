#!/usr/bin/env bash
# GCC 12 destroys a temporary with a destructor that is created inside a
# co_await expression twice. This check refuses the two shapes that produce
# one: a capturing lambda written inline in `co_await QtConcurrent::run(...)`,
# and a brace-initialised object `co_await Type{...}`. Name them in a local.
set -euo pipefail
root="${1:-src}"
status=0
while IFS= read -r -d '' f; do
  hits=$(perl -0777 -ne '
    while (/co_await\s+QtConcurrent::run\s*\(\s*[^()\[;]*\[/g) { print "QtConcurrent::run with an inline lambda\n"; }
    while (/co_await\s+[A-Za-z_][A-Za-z0-9_:<>]*\s*\{/g) { print "brace-initialised temporary\n"; }
  ' "$f")
  if [ -n "$hits" ]; then
    while IFS= read -r h; do echo "$f: $h"; done <<< "$hits"
    status=1
  fi
done < <(find "$root" -name '*.cpp' -o -name '*.h' | tr '\n' '\0')
exit $status
