#!/bin/sh
# Converts every ANSYS archive, PELVAN and VEDRA neutral file of this folder
# with gridport.
# Usage: demo.sh BIN_DIR OUT_DIR
set -u
bin_dir=${1:?usage: demo.sh BIN_DIR OUT_DIR}
out_dir=${2:?usage: demo.sh BIN_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
program="$bin_dir/gridport"
if [ ! -x "$program" ]; then
    echo "gridport demo: $program not built, skipped"
    exit 0
fi
mkdir -p "$out_dir"
status=0
found=0
for input in "$here"/*.ans; do
    [ -f "$input" ] || continue
    found=1
    name=$(basename "$input" .ans)
    output="$out_dir/$name.cas"
    echo "== gridport -tANSYS $name.ans $name.cas"
    if "$program" -tANSYS "$input" "$output"; then
        echo "   wrote $output"
    else
        echo "   gridport failed on $name.ans (status $?)"
        status=1
    fi
done
[ "$found" -eq 1 ] || echo "gridport demo: no .ans samples found"

# ---- PELVAN and VEDRA neutral files (remade by make_pelvan_vedra_samples.py) ----
# Each sample becomes a case file; the PELVAN sample is also written as a
# VEDRA neutral file (-oVEDRA7).
demo_run() { # label output gridport-arguments...
    label=$1
    output=$2
    shift 2
    echo "== gridport $label"
    if "$program" "$@" "$output"; then
        echo "   wrote $output"
    else
        echo "   gridport failed: $label (status $?)"
        status=1
    fi
}
for input in "$here"/*.neu; do
    [ -f "$input" ] || continue
    name=$(basename "$input" .neu)
    demo_run "-tPELVAN $name.neu $name.cas" "$out_dir/$name.cas" -tPELVAN "$input"
    demo_run "-tPELVAN -oVEDRA7 $name.neu $name.VDNEUT" "$out_dir/$name.VDNEUT" -tPELVAN -oVEDRA7 "$input"
done
for input in "$here"/*.VDNEUT; do
    [ -f "$input" ] || continue
    name=$(basename "$input" .VDNEUT)
    demo_run "-tVEDRA7 $name.VDNEUT $name-vedra.cas" "$out_dir/$name-vedra.cas" -tVEDRA7 "$input"
done
exit $status
