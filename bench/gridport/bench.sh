#!/usr/bin/env bash
# Benchmark of gridport: generates structured block meshes in ANSYS block
# form (hexahedra, wedges, tetrahedra, node-selection boundary groups) and
# one in command form, converts each several times and prints the medians,
# beside the machine's I/O floor for the same files: reading the input (cat,
# from the page cache) plus writing and syncing the output (dd conv=fsync).
#
#   bench.sh BIN_DIR WORK_DIR        (GRIDPORT_BENCH_RUNS=n runs per case, default 5;
#                                     BENCH_TOOLS=folder of the generators)
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/gridport/lib.sh
. "$here/lib.sh"
start_bench bench.sh "$@"
# The generators are built with the programs, into the build's bench/ folder
# (BENCH_TOOLS names another folder of them, e.g. beside older binaries).
tools=${BENCH_TOOLS:-$(cd "$bin/.." && pwd)/bench}
if [ ! -x "$tools/make_mesh" ]; then
  echo "gridport bench: no generator $tools/make_mesh (build the release first)" >&2
  exit 1
fi
timer=""
if [ -x /usr/bin/time ]; then timer=/usr/bin/time; fi

# One run: seconds and peak resident kilobytes on stdout.
run_once() {
  local out=$1
  shift
  if [ -n "$timer" ]; then
    "$timer" -f "%e %M" -o "$work/time.txt" "$gridport" "$@" "$out" 2>"$work/stderr.txt" >/dev/null
    local status=$?
    [ $status -eq 0 ] || { echo "gridport failed ($status): $(tail -2 "$work/stderr.txt")" >&2; return 1; }
    tail -1 "$work/time.txt"
  else
    local start end
    start=$(date +%s.%N)
    "$gridport" "$@" "$out" 2>"$work/stderr.txt" >/dev/null || { echo "gridport failed" >&2; return 1; }
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc) 0"
  fi
}

# The I/O floor of one conversion in seconds: cat of the input plus dd of the
# output with conv=fsync, the median of three.
io_floor() {
  local input=$1 output=$2
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    cat "$input" >/dev/null
    dd if="$output" of="$work/floor.out" bs=4M conv=fsync status=none
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  done | median
  rm -f "$work/floor.out"
}

printf '%-34s %9s %9s %8s %9s %9s %11s %9s %10s %8s %8s\n' case "input MB" cells seconds "MB/s in" "MB/s out" cells/s "peak MB" bytes/cell "floor s" "x floor"
last_seconds=0 last_rss=0 last_floor=0
# case LABEL CELLS INPUT [gridport options...]
bench_case() {
  local label=$1 cells=$2 input=$3
  shift 3
  local out=$work/out.cas
  last_seconds=0 last_rss=0 last_floor=0
  : >"$work/runs.txt"
  for _ in $(seq "$runs"); do
    run_once "$out" "$@" "$input" >>"$work/runs.txt" || return 1
  done
  local seconds rss in_bytes out_bytes
  seconds=$(awk '{print $1}' "$work/runs.txt" | median)
  rss=$(awk '{print $2}' "$work/runs.txt" | median)
  in_bytes=$(stat -L -c %s "$input")
  out_bytes=$(stat -c %s "$out")
  last_seconds=$seconds
  last_rss=$rss
  local floor
  floor=$(io_floor "$input" "$out")
  last_floor=$floor
  awk -v l="$label" -v c="$cells" -v s="$seconds" -v r="$rss" -v i="$in_bytes" -v o="$out_bytes" -v f="$floor" 'BEGIN {
    if (s <= 0) s = 0.001;
    if (f <= 0) f = 0.001;
    printf "%-34s %9.1f %9d %8.2f %9.1f %9.1f %11.0f %9.1f %10.1f %8.2f %8.1f\n", l, i / 1e6, c, s, i / 1e6 / s, o / 1e6 / s, c / s, r / 1024, r * 1024 / c, f, s / f }'
  rm -f "$out"
}

make_input() { # kind nx ny nz file [dup]
  [ -f "$work/$5" ] && return 0
  "$tools/make_mesh" "$1" "$2" "$3" "$4" "$work/$5.part" ${6:-} && mv "$work/$5.part" "$work/$5"
}
# make_generated GENERATOR FILE ARGS...: the generator's output FILE in the
# work folder, made once (the generator takes the output file last).
make_generated() {
  local generator=$1 file=$2
  shift 2
  [ -f "$work/$file" ] && return 0
  "$tools/$generator" "$@" "$work/$file.part" && mv "$work/$file.part" "$work/$file"
}

status=0
make_input hex 50 50 50 hex125k.ans && bench_case "hex 50^3" 125000 "$work/hex125k.ans" -tANSYS || status=1
make_input hex 100 100 100 hex1m.ans && bench_case "hex 100^3" 1000000 "$work/hex1m.ans" -tANSYS || status=1
plain=$last_seconds block_rss=$last_rss block_floor=$last_floor
make_input hex 100 100 100 hex1m.ans && bench_case "hex 100^3 with -m" 1000000 "$work/hex1m.ans" -m -tANSYS || status=1
merged=$last_seconds
make_input hex 100 100 100 hexcmd1m.ans commands && bench_case "hex 100^3 commands" 1000000 "$work/hexcmd1m.ans" -tANSYS || status=1
make_input wedge 71 70 100 wedge1m.ans && bench_case "wedge 71x70x100 x2" 994000 "$work/wedge1m.ans" -tANSYS || status=1
make_input tet 55 55 55 tet1m.ans && bench_case "tet 55^3 x6" 998250 "$work/tet1m.ans" -tANSYS || status=1
tet_structured=$last_seconds
make_input hex 80 80 80 dup1m.ans dup && bench_case "hex 80^3, 1.06M nodes, -m" 512000 "$work/dup1m.ans" -m -tANSYS || status=1
awk -v a="$plain" -v b="$merged" 'BEGIN { printf "node merging of 1030301 nodes (hex 100^3, -m minus plain): %.2f s\n", b - a }'
# The same block gzip-compressed: it must give the same case file as the
# plain one, within 1.5 times its time.
if command -v gzip >/dev/null 2>&1; then
  [ -f "$work/hex1m.ans.gz" ] || { gzip -c "$work/hex1m.ans" >"$work/hex1m.ans.gz.part" && mv "$work/hex1m.ans.gz.part" "$work/hex1m.ans.gz"; } || status=1
  bench_case "hex 100^3, gzip-compressed" 1000000 "$work/hex1m.ans.gz" -tANSYS || status=1
  if "$gridport" -tANSYS "$work/hex1m.ans" "$work/plain.cas" 2>/dev/null &&
     "$gridport" -tANSYS "$work/hex1m.ans.gz" "$work/compressed.cas" 2>/dev/null &&
     cmp -s "$work/plain.cas" "$work/compressed.cas"; then
    same="the same case file"
  else
    same="A DIFFERENT CASE FILE"
    status=1
  fi
  rm -f "$work/plain.cas" "$work/compressed.cas"
  awk -v a="$plain" -v c="$last_seconds" -v same="$same" 'BEGIN { if (a <= 0) a = 0.001;
    printf "gzip-compressed hex 100^3: %s, %.2f x the plain file'"'"'s time (at most 1.5)\n", same, c / a }'
else
  echo "gridport bench: gzip is not installed, the compressed case skipped"
fi
# PELVAN neutral file of the same 1M-hexahedron block (element group and six
# boundary sets of element faces), against the ANSYS block form above.
if [ -x "$tools/make_pelvan" ]; then
  make_generated make_pelvan hex1m.neu 100 100 100 &&
    bench_case "pelvan hex 100^3" 1000000 "$work/hex1m.neu" -tPELVAN || status=1
  awk -v a="$plain" -v p="$last_seconds" 'BEGIN { if (a <= 0) a = 0.001; printf "pelvan / ansys block form, time per cell (hex 100^3): %.2f\n", p / a }'
else
  echo "gridport bench: no generator $tools/make_pelvan, PELVAN case skipped" >&2
fi
# STL: a closed binary torus of 2,000,000 facets as a surface with node
# merging (6,000,000 vertices joined into 1,000,000 nodes).
make_generated make_stl torus2m.stl 1000 1000 && bench_case "stl torus 2M facets -surface -m" 2000000 "$work/torus2m.stl" -surface -m -tSTL || status=1
stl_merged=$last_seconds
make_generated make_stl torus2m.stl 1000 1000 && bench_case "stl torus 2M facets -surface" 2000000 "$work/torus2m.stl" -surface -tSTL || status=1
awk -v s="$stl_merged" 'BEGIN { if (s <= 0) s = 0.001; printf "stl: %.0f facets/s with -surface -m (2,000,000 facets)\n", 2000000 / s }'

# ---- I-DEAS and NASTRAN: a box of about a million tetrahedra meshed by gmsh
# (samples/gridport/box.geo through make_box.sh), written as an I-DEAS
# universal file and as NASTRAN bulk data in small and large fields; the same
# mesh, in the same order, as an ANSYS archive in block form (make_ansys_copy)
# for the time per cell on equal terms. Skipped when gmsh is not installed.
per_cell() { awk -v s="$1" -v c="$2" 'BEGIN { printf "%.3f", s / c * 1e6 }'; }
box=$work/box1m
if [ ! -f "$box.unv" ] && ! command -v "${GMSH:-gmsh}" >/dev/null 2>&1; then
  echo "I-DEAS and NASTRAN bench skipped: gmsh is not installed (Debian package gmsh)"
else
  if [ ! -f "$box.unv" ]; then
    echo "meshing the I-DEAS and NASTRAN bench box with gmsh (about a minute) ..."
    sh "$here/../../samples/gridport/make_box.sh" "$box.part" -setnumber size 0.021 &&
      mv "$box.part.nas" "$box.nas" && mv "$box.part_large.nas" "${box}_large.nas" &&
      mv "$box.part.unv" "$box.unv" || status=1
  fi
  [ -f "$box.ans" ] || "$tools/make_ansys_copy" "$box.nas" "$box.ans" || status=1
  box_cells=$(grep -c '^CTETRA' "$box.nas")
  bench_case "gmsh box, ANSYS block form" "$box_cells" "$box.ans" -tANSYS || status=1
  ansys_same=$last_seconds
  for form in "I-DEAS:$box.unv:-tIDEAS" "NASTRAN small:$box.nas:-tNASTRAN" "NASTRAN large:${box}_large.nas:-tNASTRAN"; do
    label=${form%%:*}
    rest=${form#*:}
    bench_case "gmsh box, $label" "$box_cells" "${rest%:*}" "${rest##*:}" || status=1
    echo "  $label: $(per_cell "$last_seconds" "$box_cells") us/cell; ANSYS block form $(per_cell "$ansys_same" "$box_cells") us/cell on the same mesh, $(per_cell "$tet_structured" 998250) us/cell on the structured tet 55^3 x6"
  done
fi

# ---- CFX-4 and PLOT3D: 1M cells each, against the ANSYS block form above ----
structured_case() { # label file format
  bench_case "$1" 1000000 "$work/$2" "-t$3" || return 1
  awk -v s="$last_seconds" -v a="$plain" -v l="$1" 'BEGIN {
    printf "  %s: %.3f us per cell, %.2f x the ANSYS block form (hex 100^3)\n", l, s, s / a }'
}
make_generated make_plot3d p3d1m_b.unf binary 100 100 100 && structured_case "PLOT3D binary 100^3" p3d1m_b.unf PLOT3DB || status=1
make_generated make_plot3d p3d1m_f.unf text 100 100 100 && structured_case "PLOT3D text 100^3" p3d1m_f.unf PLOT3DF || status=1
make_generated make_cfx cfx1m.geo 100 100 50 && structured_case "CFX-4 two glued 100x100x50" cfx1m.geo CFX || status=1

echo "medians of $runs runs; inputs are kept in $work"

# ---- The goals: gridport beside the peer importers (peers.sh), and the
# block form (hex 100^3 above) against its I/O floor and in bytes per cell.
echo "---- gridport beside the peer importers ----"
bash "$here/peers.sh" "$bin" "$work" || status=1
awk -v s="$plain" -v f="$block_floor" -v r="$block_rss" -v i="$(stat -L -c %s "$work/hex1m.ans" 2>/dev/null || echo 0)" 'BEGIN {
  if (s <= 0) { print "block form (hex 100^3): not measured (its case failed above)"; exit }
  if (f <= 0) f = 0.001;
  printf "block form (hex 100^3, %.0f MB): %.2f s, I/O floor %.2f s, %.1f x the floor (goal at most 3); ", i / 1e6, s, f, s / f
  if (r > 0) printf "%.0f bytes per cell at peak (goal at most 150)\n", r * 1024 / 1e6
  else print "peak memory not measured (no /usr/bin/time)" }'
exit $status
