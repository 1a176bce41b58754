#!/usr/bin/env bash
# Benchmark of kv42vux4: generates an unformatted structured case of
# 203 x 203 x 203 cells (8,365,427 cells, 8,120,601 of them fluid) and its
# data file, converts the case alone and the case with its data file, and
# prints the medians of several runs.
#
#   bench.sh BIN_DIR WORK_DIR [NODES] [RUNS]
set -u
bin=${1:?usage: bench.sh BIN_DIR WORK_DIR [NODES] [RUNS]}
work=${2:?usage: bench.sh BIN_DIR WORK_DIR [NODES] [RUNS]}
nodes=${3:-202}
runs=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
program="$bin/kv42vux4"
if [ ! -x "$program" ]; then
  echo "kv42vux4 is not built in $bin; nothing to measure"
  exit 0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The generator is built with the programs, into the build's bench/ folder
# (BENCH_TOOLS names another folder of the generators).
generator="${BENCH_TOOLS:-$(cd "$bin/.." && pwd)/bench}/generate_case"
if [ ! -x "$generator" ]; then
  echo "kv42vux4 bench: no generator $generator (build the release first)" >&2
  exit 1
fi
case_file="$work/block.cas"
data_file="$work/block.dat"
if [ ! -s "$case_file" ] || [ ! -s "$data_file" ] || [ "$generator" -nt "$case_file" ]; then
  echo "generating $nodes^3 nodes ..."
  "$generator" "$nodes" "$nodes" "$nodes" "$case_file" "$data_file" || exit 1
fi
cells=$(( (nodes + 1) * (nodes + 1) * (nodes + 1) ))
live=$(( (nodes - 1) * (nodes - 1) * (nodes - 1) ))

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# run LABEL ARGS... : one conversion, timed; prints "seconds peak_kb written_bytes"
run_once() {
  local out="$work/out" log="$work/time.log"
  rm -f "$out.cas" "$out.dat"
  /usr/bin/time -f "%e %M" -o "$log" "$program" "$@" "$out" 2>"$work/messages.log" >/dev/null
  local status=$?
  if [ $status -ne 0 ]; then
    echo "conversion failed with status $status:" >&2
    cat "$work/messages.log" >&2
    return 1
  fi
  local written=0 f
  for f in "$out.cas" "$out.dat"; do
    [ -f "$f" ] && written=$(( written + $(stat -c %s "$f") ))
  done
  echo "$(cat "$log") $written"
}

measure() {
  local label=$1
  shift
  local input_bytes=0 f
  for f in "$@"; do
    case "$f" in -d) ;; *) input_bytes=$(( input_bytes + $(stat -L -c %s "$f") )) ;; esac
  done
  : >"$work/runs.txt"
  for _ in $(seq "$runs"); do
    run_once "$@" >>"$work/runs.txt" || return 1
  done
  local seconds peak written
  seconds=$(awk '{ print $1 }' "$work/runs.txt" | median)
  peak=$(awk '{ print $2 }' "$work/runs.txt" | median)
  written=$(awk '{ print $3 }' "$work/runs.txt" | median)
  awk -v label="$label" -v s="$seconds" -v kb="$peak" -v w="$written" -v r="$input_bytes" \
      -v cells="$cells" -v live="$live" -v runs="$runs" 'BEGIN {
    if (s <= 0) s = 0.01
    printf "%s (median of %d runs)\n", label, runs
    printf "  input          %.1f MB\n", r / 1e6
    printf "  cells          %d (%d live)\n", cells, live
    printf "  seconds        %.2f\n", s
    printf "  MB/s read      %.1f\n", r / 1e6 / s
    printf "  MB/s written   %.1f (%.1f MB)\n", w / 1e6 / s, w / 1e6
    printf "  cells/s        %.0f\n", live / s
    printf "  peak memory    %.1f MB (%.0f bytes per cell)\n", kb / 1024, kb * 1024 / cells
  }'
}

measure "case file only" "$case_file" || exit 1
measure "case and data file" -d "$data_file" "$case_file" || exit 1
rm -f "$work/out.cas" "$work/out.dat"
