#!/usr/bin/env bash
# The launcher on a small install tree: demo.sh BIN_DIR OUT_DIR.
# Below OUT_DIR it builds Korvel.Inc with korvel releases 4.5 and 5.0, the
# vexil front end 2.0 and 2.1 (a link file in the product home chooses 2.0),
# gridport 1.0 whose executable is this suite's own gridport, and the
# launcher installed as ntbin/ntx86/korvel and ntbin/ntx86/gridport,
# symbolic links to BIN_DIR/kvlaunch.  The korvel and front-end executables
# that win are links to product.sh, a stand-in that says how it was started;
# the others are empty files.  Then it shows the listings, the starts, and a
# real conversion through the launcher with its timing report, and a parallel
# run: the host launch, and the node launch on a real Open MPI when mpirun
# is installed (four ranks of BIN_DIR/kvlaunch_mpi_probe).
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR OUT_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" || exit 1
out=$(cd "$2" && pwd) || exit 1
for program in kvlaunch gridport; do
  if [ ! -x "$bin/$program" ]; then
    echo "$program is not built in $bin" >&2
    exit 1
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
samples=$(cd "$here/../gridport" && pwd)
root="$out/Korvel.Inc"
rm -rf "$root"
mkdir -p "$root/ntbin/ntx86" || exit 1
ln -s "$bin/kvlaunch" "$root/ntbin/ntx86/korvel" || exit 1
ln -s "$bin/kvlaunch" "$root/ntbin/ntx86/gridport" || exit 1

# korvel 5.0: versions 2d and 3d, the parallel versions 3d_host and 3d_node.
arch="$root/korvel5.0/ntx86"
mkdir -p "$arch/2d" "$arch/3d" "$arch/3d_host" "$arch/3d_node" || exit 1
ln -s "$here/product.sh" "$arch/3d/kv5025s.exe" || exit 1
: >"$arch/3d/kv502s.exe"
: >"$arch/3d/kv5025.exe"
: >"$arch/2d/kv5024s.exe"
: >"$arch/3d_host/kv5025.exe"
: >"$arch/3d_node/kv_smpi5025.exe"
# korvel 4.5, run as korvel4 with its default version std (dynamic).
mkdir -p "$root/korvel4.5/ntx86/dynamic" || exit 1
ln -s "$here/product.sh" "$root/korvel4.5/ntx86/dynamic/kv4510.exe" || exit 1
# The front end: two releases, and a link file choosing the older one.
mkdir -p "$root/vexil2.0/ntx86" "$root/vexil2.1/ntx86" || exit 1
ln -s "$here/product.sh" "$root/vexil2.0/ntx86/qx2003.exe" || exit 1
: >"$root/vexil2.1/ntx86/qx2105.exe"
printf '#link\n../vexil2.0\n' >"$root/korvel5.0/vexil"
# gridport 1.0, version ansys: the suite's own gridport as revision 10.
mkdir -p "$root/gridport1.0/ntx86/ansys" || exit 1
ln -s "$bin/gridport" "$root/gridport1.0/ntx86/ansys/gp10.exe" || exit 1

# A clean environment: only what the launcher needs to find its own path,
# and the variables of run_env.
# run PRODUCT ARGS... runs the launcher as PRODUCT in OUT_DIR.
run_env=()
run() {
  product=$1
  shift
  echo "\$ $product $*"
  # The text is read until every writer is done, so the output of a product
  # that the launcher does not wait for is shown too.
  text=$(cd "$out" && env -i PATH="$root/ntbin/ntx86:/usr/bin:/bin" "${run_env[@]}" "$product" "$@" 2>&1; echo $? >"$out/status.txt")
  code=$(cat "$out/status.txt")
  printf '%s' "$text"
  # Listings end without a line break.
  case $text in *$'\n') ;; *) echo ;; esac
  echo "(status $code)"
  echo
}

echo "Install tree below $root:"
(cd "$out" && find Korvel.Inc | sort)
echo
run korvel -r
run korvel -v
run korvel 3d -e
run korvel 3d -g
run korvel -serv 3d
run korvel -r4.5
run korvel
run korvel 3d -env

# A real conversion through the launcher: gridport waits for its product, so
# the launcher ends with gridport's own status, and -o writes the timing
# report.  Every argument the launcher does not know itself goes on to
# gridport in order, after the version (ansys).
rm -f "$out/three_blocks.cas" "$out/timing.txt"
cp "$samples/three_blocks.ans" "$out/three_blocks.ans" || exit 1
run gridport ansys -tANSYS three_blocks.ans three_blocks.cas -o timing.txt
echo "The first lines of three_blocks.cas:"
head -n 8 "$out/three_blocks.cas" || exit 1
echo
echo "timing.txt:"
cat "$out/timing.txt" || exit 1
echo
# A failed conversion is seen by the caller: the launcher ends with gridport's status.
run gridport ansys -tANSYS missing.ans missing.cas
[ -s "$out/three_blocks.cas" ] && [ "$(wc -l <"$out/timing.txt")" -eq 4 ] || exit 1

# A parallel run: the host launch that the front end makes gives the host
# process the expression with the node launch; the node launch starts the
# node executable through the mpirun in the launcher's directory.
rm -f "$arch/3d_host/kv5025.exe"
ln -s "$here/product.sh" "$arch/3d_host/kv5025.exe" || exit 1
run korvel 3d -r5.0 -psmpi -host -t4
mpirun=$(command -v mpirun)
if [ -z "$mpirun" ] || [ ! -x "$bin/kvlaunch_mpi_probe" ]; then
  echo "No real parallel node launch: mpirun (openmpi-bin) or mpicxx (libopenmpi-dev) is not installed."
  exit 0
fi
# A real Open MPI run: a link named mpirun to the system's mpirun, and a
# small MPI program as the node executable that says its rank and arguments.
ln -s "$mpirun" "$root/ntbin/ntx86/mpirun" || exit 1
rm -f "$arch/3d_node/kv_smpi5025.exe"
ln -s "$bin/kvlaunch_mpi_probe" "$arch/3d_node/kv_smpi5025.exe" || exit 1
# Four ranks even on a machine with fewer cores, and the topology library's
# GL probe kept off any X display; as root, Open MPI also needs the two
# variables below. The launcher never sets any of these itself.
run_env=(OMPI_MCA_rmaps_base_oversubscribe=1 HWLOC_COMPONENTS=-gl)
[ "$(id -u)" -eq 0 ] && run_env+=(OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1)
run korvel 3d -r5.0 -psmpi -node -t4 -env
ranks=$(printf '%s\n' "$text" | grep -c '^mpi rank [0-3] of 4 args: node$')
echo "$ranks MPI ranks reported."
[ "$ranks" -eq 4 ] || exit 1
exit 0
