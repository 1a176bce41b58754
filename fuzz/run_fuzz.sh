#!/usr/bin/env bash
# Runs every fuzz target (or those named in FUZZ_TARGETS) for SECONDS each,
# JOBS at a time, and prints per target the executions, the coverage (cov:
# edges, ft: features, from the engine's last status line) and the findings.
#
# Usage: fuzz/run_fuzz.sh BUILD_DIR SECONDS JOBS
#
# Each target reads its seeds (fuzz/collect_seeds.sh), its committed corpus
# fuzz/corpus/<target>/ and its kept inputs fuzz/regressions/<target>/, and
# grows its working corpus BUILD_DIR/corpus/<target>/. A run stops at its
# first finding: a crash or sanitizer report, an input that runs longer than
# 10 s (timeout) or takes more than 2048 MB (oom). Each finding is copied
# into fuzz/regressions/<target>/, so that `make test` replays it from then on.
set -uo pipefail
build=$1
seconds=$2
jobs=$3
tree=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bin/kv_fuzz"
work="$build/run"
mkdir -p "$work"

bash "$tree/fuzz/collect_seeds.sh" "$program" "$work/seeds" >/dev/null
targets=$(KV_FUZZ_LIST=1 "$program" | cut -f1)
if [ -n "${FUZZ_TARGETS:-}" ]; then
  chosen=""
  for t in $targets; do
    for want in $FUZZ_TARGETS; do [ "$t" = "$want" ] && chosen="$chosen $t"; done
  done
  targets=$chosen
fi

run_target() {
  local target=$1
  local link="$work/fuzz_$target"
  ln -sf "$(cd "$(dirname "$program")" && pwd)/kv_fuzz" "$link"
  mkdir -p "$work/corpus/$target" "$work/findings/$target"
  rm -f "$work/findings/$target"/*
  local dirs=("$work/corpus/$target" "$work/seeds/$target")
  for kept in corpus regressions; do
    [ -d "$tree/fuzz/$kept/$target" ] && dirs+=("$tree/fuzz/$kept/$target")
  done
  local dict=()
  [ -f "$tree/fuzz/dictionaries/$target.dict" ] && dict=(-dict="$tree/fuzz/dictionaries/$target.dict")
  "$link" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$work/findings/$target/" "${dict[@]}" "${dirs[@]}" \
    >"$work/$target.log" 2>&1
  # Keep every finding as a regression input.
  for f in "$work/findings/$target"/*; do
    [ -f "$f" ] || continue
    mkdir -p "$tree/fuzz/regressions/$target"
    cp "$f" "$tree/fuzz/regressions/$target/$(basename "$f")"
  done
}
export -f run_target
export work program tree seconds

printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_target {}'

status=0
printf '\n%-24s %12s %8s %8s %8s %8s %8s  %s\n' target executions exec/s cov ft corpus peak_MB findings
for target in $targets; do
  log="$work/$target.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*$')
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*$')
  [ -z "$execs" ] && execs=$(grep -o '^#[0-9]*' <<<"$last" | tr -d '#')
  corpus=$(find "$work/corpus/$target" -type f | wc -l)
  findings=$(cd "$work/findings/$target" && ls 2>/dev/null | tr '\n' ' ')
  [ -n "$findings" ] && status=1
  printf '%-24s %12s %8s %8s %8s %8s %8s  %s\n' "$target" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "$corpus" "${rss:-?}" "${findings:-none}"
done
[ $status -ne 0 ] && echo "Findings were copied into fuzz/regressions/; logs: $work/<target>.log"
exit $status
