#!/usr/bin/env bash
# Runs every program's benchmark: bench/<program>/bench.sh BIN_DIR WORK_DIR.
set -u
mkdir -p "$1"
bin=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for script in "$root"/bench/*/bench.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$(dirname "$script")")
  echo "=== $name ==="
  mkdir -p "$work/$name"
  (cd "$(dirname "$script")" && bash ./bench.sh "$bin" "$work/$name") || { echo "bench of $name failed"; status=1; }
done
exit $status
