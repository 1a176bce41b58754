#!/usr/bin/env bash
# Shows this machine's report with sysreport: demo.sh BIN_DIR OUT_DIR.
# The report is also kept in OUT_DIR/report.txt.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR OUT_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" || exit 1
out=$(cd "$2" && pwd) || exit 1
if [ ! -x "$bin/sysreport" ]; then
  echo "sysreport is not built in $bin" >&2
  exit 1
fi
echo "\$ sysreport"
"$bin/sysreport" </dev/null | tee "$out/report.txt"
code=${PIPESTATUS[0]}
echo "(status $code)"
exit "$code"
