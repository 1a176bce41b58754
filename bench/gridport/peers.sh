#!/usr/bin/env bash
# gridport beside the peer importers of the Debian package openfoam
# (ansysToFoam, ideasUnvToFoam, plot3dToFoam, which convert into another
# solver's mesh folders): each pair converts the same input of about a
# million cells, the two programs alternating, and the line gives the median
# seconds and peak memory of each, the peer's time as a multiple of
# gridport's (goal: at least 10) and gridport's peak memory as a share of the
# peer's. Every run is checked: gridport must write a case file, the peer
# must end with status 0 and leave its mesh folder; a failed peer is named,
# not timed. A pair whose peer, peer configuration or input is missing is
# skipped with a line saying so.
#
#   peers.sh BIN_DIR WORK_DIR        (GRIDPORT_BENCH_RUNS=n runs per program, default 5)
#
# The inputs are those bench.sh makes in WORK_DIR (hexcmd1m.ans, box1m.unv,
# p3d1m_f.unf), and hex1m.unv, which this script makes once with gmsh from
# samples/gridport/hexbox.geo.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/gridport/lib.sh
. "$here/lib.sh"
start_bench peers.sh "$@"
if [ ! -x /usr/bin/time ]; then
  echo "peer pairs skipped: /usr/bin/time is not installed (Debian package time)"
  exit 0
fi
work=$(cd "$work" && pwd)

# The folder whose etc/controlDict the peers read (their WM_PROJECT_DIR):
# the one set in the environment, else the one the program's package
# installed, else one of the usual layouts beside the program.
peer_project() {
  local program=$1 real package listed d
  if [ -n "${WM_PROJECT_DIR:-}" ] && [ -f "$WM_PROJECT_DIR/etc/controlDict" ]; then
    echo "$WM_PROJECT_DIR"
    return 0
  fi
  real=$(readlink -f "$program")
  if command -v dpkg-query >/dev/null 2>&1; then
    package=$(dpkg-query -S "$real" 2>/dev/null || dpkg-query -S "$program" 2>/dev/null)
    package=${package%%:*}
    if [ -n "$package" ]; then
      listed=$(dpkg-query -L "$package" 2>/dev/null | grep -m 1 '/etc/controlDict$')
      [ -n "$listed" ] && [ -f "$listed" ] && { dirname "$(dirname "$listed")"; return 0; }
    fi
  fi
  for d in "$(dirname "$real")/../share/openfoam" "$(dirname "$real")/../../.." \
           /usr/share/openfoam /usr/lib/openfoam/* /opt/openfoam*; do
    [ -f "$d/etc/controlDict" ] && { (cd "$d" && pwd); return 0; }
  done
  return 1
}

# The peers' case folder: a control dictionary is all they need to start.
case_dir=$work/peer_case
mkdir -p "$case_dir/system" || exit 1
cat >"$case_dir/system/controlDict" <<'EOF'
FoamFile { version 2.0; format ascii; class dictionary; object controlDict; }
application none; startFrom startTime; startTime 0; stopAt endTime; endTime 1; deltaT 1; writeControl timeStep; writeInterval 1; writeFormat binary; writePrecision 6; writeCompression off; timeFormat general; timePrecision 6; runTimeModifiable false;
EOF

# One gridport run: "seconds peak_kb", or a message and status 1 when it
# fails or writes no case file.
gridport_once() {
  local out=$work/peer_pair.cas
  rm -f "$out"
  local figures
  figures=$(timed "$work/peer_gridport.log" "$gridport" "$@" "$out") &&
    [ -s "$out" ] || {
    echo "gridport failed on $*: $(tail -1 "$work/peer_gridport.log")"
    return 1
  }
  rm -f "$out"
  echo "$figures"
}

# One peer run: "seconds peak_kb", or a message and status 1 when it fails
# or leaves no mesh folder.
peer_once() {
  local project=$1
  shift
  local mesh=$case_dir/constant/polyMesh file figures missing=""
  rm -rf "$case_dir/constant"
  figures=$(timed "$work/peer.log" env WM_PROJECT_DIR="$project" FOAM_ETC="$project/etc" "$@" -case "$case_dir")
  local status=$?
  for file in points faces owner neighbour boundary; do
    [ -s "$mesh/$file" ] || missing="$missing $file"
  done
  rm -rf "$case_dir/constant"
  if [ $status -ne 0 ]; then
    echo "$(basename "$1") failed with status $status: $(grep -v '^ *$' "$work/peer.log" | tail -1)"
    return 1
  fi
  if [ -n "$missing" ]; then
    echo "$(basename "$1") failed: no$missing in $mesh"
    return 1
  fi
  echo "$figures"
}

printf '%-50s %8s  %-15s %8s %8s %9s %9s %8s\n' pair "gridport" peer "peer" ratio "gridport" "peer" memory
printf '%-50s %8s  %-15s %8s %8s %9s %9s %8s\n' "" seconds "" seconds "(>= 10)" "peak MB" "peak MB" ratio

# pair LABEL INPUT "GRIDPORT OPTIONS" PEER [PEER OPTIONS...]: the two
# programs alternately on INPUT, then the line of medians.
pair() {
  local label=$1 input=$2 options=$3 peer=$4
  shift 4
  local program project
  if ! program=$(command -v "$peer"); then
    echo "$label: skipped, $peer is not installed (Debian package openfoam)"
    return 0
  fi
  if ! project=$(peer_project "$program"); then
    echo "$label: skipped, no etc/controlDict found for $program (set WM_PROJECT_DIR)"
    return 0
  fi
  if [ ! -s "$input" ]; then
    echo "$label: skipped, no input $input (the bench makes it; the gmsh meshes need gmsh, Debian package gmsh)"
    return 0
  fi
  cat "$input" >/dev/null
  label="$label ($(stat -L -c %s "$input" | awk '{ printf "%.0f", $1 / 1e6 }') MB)"
  : >"$work/pair_gridport.txt"
  : >"$work/pair_peer.txt"
  local line
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086 # the options are separate words
    line=$(gridport_once $options "$input") || { echo "$label: $line"; return 1; }
    echo "$line" >>"$work/pair_gridport.txt"
    line=$(peer_once "$project" "$program" "$@" "$input") || { echo "$label: $line"; return 0; }
    echo "$line" >>"$work/pair_peer.txt"
  done
  awk -v l="$label" -v p="$peer" \
      -v gs="$(awk '{ print $1 }' "$work/pair_gridport.txt" | median)" \
      -v gm="$(awk '{ print $2 }' "$work/pair_gridport.txt" | median)" \
      -v ps="$(awk '{ print $1 }' "$work/pair_peer.txt" | median)" \
      -v pm="$(awk '{ print $2 }' "$work/pair_peer.txt" | median)" 'BEGIN {
    if (gs <= 0) gs = 0.001;
    if (pm <= 0) pm = 1;
    printf "%-50s %8.2f  %-15s %8.2f %8.1f %9.1f %9.1f %8.2f\n", l, gs, p, ps, ps / gs, gm / 1024, pm / 1024, gm / pm }'
}

hexbox=$work/hex1m.unv
if [ ! -f "$hexbox" ] && command -v "${GMSH:-gmsh}" >/dev/null 2>&1; then
  echo "meshing the 100^3 hexahedra of hexbox.geo with gmsh (a few seconds) ..."
  sh "$here/../../samples/gridport/make_hexbox.sh" "$hexbox.part.unv" -setnumber n 100 &&
    mv "$hexbox.part.unv" "$hexbox" || rm -f "$hexbox.part.unv"
fi

# The 1-minute load average, for the line under the pairs.
load() { cut -d ' ' -f 1 /proc/loadavg 2>/dev/null || echo "?"; }
load_before=$(load)
status=0
pair "ANSYS command form, 1M hexahedra" "$work/hexcmd1m.ans" -tANSYS ansysToFoam || status=1
pair "gmsh I-DEAS universal, 989k tetrahedra" "$work/box1m.unv" -tIDEAS ideasUnvToFoam || status=1
pair "gmsh I-DEAS universal, 1M hexahedra" "$hexbox" -tIDEAS ideasUnvToFoam || status=1
pair "PLOT3D text, 1M hexahedra" "$work/p3d1m_f.unf" -tPLOT3DF plot3dToFoam -noBlank || status=1
rm -f "$work"/pair_*.txt "$work"/peer*.log "$work"/peer*.log.rss
echo "peer pairs: medians of $runs alternating runs of each program; load average $load_before before, $(load) after, on $(nproc) cores"
exit $status
