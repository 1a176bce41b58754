#!/usr/bin/env bash
# Runs one script of every program: run_each.sh demo|bench BIN_DIR OUT_DIR.
#   demo: samples/<program>/demo.sh BIN_DIR OUT_DIR/<program>
#   bench: bench/<program>/bench.sh BIN_DIR OUT_DIR/<program>
# Each script runs from its own folder; the status is 1 when any failed.
set -u
case "${1:-}" in
  demo) folder=samples ;;
  bench) folder=bench ;;
  *) echo "usage: $0 demo|bench BIN_DIR OUT_DIR" >&2; exit 2 ;;
esac
kind=$1
mkdir -p "$2" "$3"
bin=$(cd "$2" && pwd)
out=$(cd "$3" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for script in "$root/$folder"/*/"$kind.sh"; do
  [ -f "$script" ] || continue
  name=$(basename "$(dirname "$script")")
  echo "=== $name ==="
  mkdir -p "$out/$name"
  (cd "$(dirname "$script")" && bash "./$kind.sh" "$bin" "$out/$name") || { echo "$kind of $name failed"; status=1; }
done
exit $status
