#!/bin/sh
# Converts every version-4 case file of this folder (*.cas, text or binary
# records) with kv42vux4 into OUT_DIR; a case with a data file of the same
# name next to it (*.dat) is converted with its data file (-d).
# Usage: demo.sh BIN_DIR OUT_DIR
set -u
bin_dir=${1:?usage: demo.sh BIN_DIR OUT_DIR}
out_dir=${2:?usage: demo.sh BIN_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
program="$bin_dir/kv42vux4"
case "$program" in /*) ;; *) program="$(pwd)/$program" ;; esac
if [ ! -x "$program" ]; then
    echo "kv42vux4 demo: $program not built, skipped"
    exit 0
fi
mkdir -p "$out_dir" || exit 1
out_dir=$(cd "$out_dir" && pwd)
cd "$here" || exit 1
status=0
found=0
for input in *.cas; do
    [ -f "$input" ] || continue
    found=1
    name=${input%.cas}
    output="$out_dir/$name"
    if [ -f "$name.dat" ]; then
        echo "== kv42vux4 -d $name.dat $input $name"
        "$program" -d "$name.dat" "$input" "$output"
    else
        echo "== kv42vux4 $input $name"
        "$program" "$input" "$output"
    fi
    result=$?
    if [ "$result" -eq 0 ]; then
        echo "   wrote $output.cas$([ -f "$name.dat" ] && echo " and $output.dat")"
    else
        echo "   kv42vux4 failed on $input (status $result)"
        status=1
    fi
done
[ "$found" -eq 1 ] || echo "kv42vux4 demo: no .cas samples found"
exit $status
