# shellcheck shell=bash
# Helpers shared by the gridport bench scripts (sourced, not run).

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
