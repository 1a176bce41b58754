#!/usr/bin/env bash
# Runs every program's demo: samples/<program>/demo.sh BIN_DIR OUT_DIR.
set -u
mkdir -p "$1"
bin=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for script in "$root"/samples/*/demo.sh; do
  [ -f "$script" ] || continue
  name=$(basename "$(dirname "$script")")
  echo "=== $name ==="
  mkdir -p "$out/$name"
  (cd "$(dirname "$script")" && bash ./demo.sh "$bin" "$out/$name") || { echo "demo of $name failed"; status=1; }
done
exit $status
