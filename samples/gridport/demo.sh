#!/bin/sh
# Converts every ANSYS archive of this folder with gridport.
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

# ---- I-DEAS, NASTRAN and PATRAN samples: the gmsh-written box (box.geo,
# remade by make_box.sh) in I-DEAS universal and NASTRAN small- and
# large-field form, and the PATRAN block of make_block_neu.py.
for sample in IDEAS:box.unv NASTRAN:box.nas NASTRAN:box_large.nas PATRAN:block.neu; do
    format=${sample%%:*}
    file=${sample#*:}
    output="$out_dir/${file%.*}-$(echo "$format" | tr 'A-Z' 'a-z').cas"
    echo "== gridport -t$format $file $(basename "$output")"
    if "$program" -t"$format" "$here/$file" "$output"; then
        echo "   wrote $output"
    else
        echo "   gridport failed on $file (status $?)"
        status=1
    fi
done
exit $status
