#!/bin/sh
# Converts every ANSYS archive and the CFX-4, STAR16 and PLOT3D samples of this folder with gridport.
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

# ---- CFX-4, STAR16 and PLOT3D samples (remade by make_grids.py; box.p3d by make_box_p3d.sh) ----
for sample in "CFX glued.geo" "STAR16 coupled.16" "PLOT3DB blocks_b.unf" "PLOT3DF blocks_f.unf" \
    "PLOT3DF box.p3d"; do
    format=${sample% *}
    file=${sample#* }
    output="$out_dir/${file%.*}.cas"
    echo "== gridport -t$format $file $(basename "$output")"
    if "$program" "-t$format" "$here/$file" "$output"; then
        echo "   wrote $output"
    else
        echo "   gridport failed on $file (status $?)"
        status=1
    fi
done
# The binary grid and its text twin give the same case file but for the title naming the format.
if [ "$(tail -n +2 "$out_dir/blocks_b.cas" | cksum)" = "$(tail -n +2 "$out_dir/blocks_f.cas" | cksum)" ]; then
    echo "   blocks_b.cas and blocks_f.cas agree after their titles"
else
    echo "   blocks_b.cas and blocks_f.cas differ"
    status=1
fi
exit $status
