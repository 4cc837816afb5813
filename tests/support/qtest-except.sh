#!/usr/bin/env bash
# qtest-except.sh <Qt Test program> [function ...]
# Runs the program's test functions but the ones named (all of them when none is).
set -euo pipefail
program=$1
shift
[ $# -eq 0 ] && exec "$program"
mapfile -t all < <("$program" -functions | sed 's/()$//')
keep=()
for f in "${all[@]}"; do
  skip=0
  for x in "$@"; do [ "$f" = "$x" ] && skip=1; done
  [ $skip -eq 1 ] || keep+=("$f")
done
[ ${#keep[@]} -gt 0 ] || { echo "SKIP: todas las funciones de $program están excluidas" >&2; exit 77; }
exec "$program" "${keep[@]}"
