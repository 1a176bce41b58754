# shellcheck shell=bash disable=SC2034 # the variables are for the sourcing script
# Helpers shared by the gridport bench scripts (sourced, not run).

# start_bench SCRIPT "$@": the arguments BIN_DIR WORK_DIR as bin, work and
# gridport, the runs per case as runs, the work folder made; else the usage
# or the missing program and the script's exit.
start_bench() {
  local script=$1
  shift
  if [ $# -ne 2 ]; then
    echo "usage: $script BIN_DIR WORK_DIR" >&2
    exit 2
  fi
  bin=$1
  work=$2
  runs=${GRIDPORT_BENCH_RUNS:-5}
  gridport=$bin/gridport
  if [ ! -x "$gridport" ]; then
    echo "gridport bench: no program $gridport (build it first)" >&2
    exit 1
  fi
  mkdir -p "$work" || exit 1
}

# The median of the numbers on stdin, one a line ("nan" for none).
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# timed LOG COMMAND...: runs COMMAND with its output and messages in LOG and
# prints "seconds peak_kb" (wall clock to the nanosecond, peak resident set
# from /usr/bin/time); the status is the command's.
timed() {
  local log=$1
  shift
  local start end status
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$log.rss" "$@" >"$log" 2>&1
  status=$?
  end=$(date +%s.%N)
  [ $status -eq 0 ] || return $status
  awk -v a="$start" -v b="$end" -v kb="$(tail -1 "$log.rss")" 'BEGIN { printf "%.3f %d\n", b - a, kb }'
}
