#!/usr/bin/env bash
# The launcher on a small install tree: demo.sh BIN_DIR OUT_DIR.
# Below OUT_DIR it builds Korvel.Inc with korvel releases 4.5 and 5.0, the
# vexil front end 2.0 and 2.1 (a link file in the product home chooses 2.0)
# and the launcher installed as ntbin/ntx86/korvel, a symbolic link to
# BIN_DIR/kvlaunch.  Then it shows the listings and the plans the launcher
# makes.  The executables are empty files: nothing is started.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR OUT_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" || exit 1
out=$(cd "$2" && pwd) || exit 1
if [ ! -x "$bin/kvlaunch" ]; then
  echo "kvlaunch is not built in $bin" >&2
  exit 1
fi
root="$out/Korvel.Inc"
rm -rf "$root"
mkdir -p "$root/ntbin/ntx86" || exit 1
ln -s "$bin/kvlaunch" "$root/ntbin/ntx86/korvel" || exit 1

# korvel 5.0: versions 2d and 3d, the parallel versions 3d_host and 3d_node.
arch="$root/korvel5.0/ntx86"
mkdir -p "$arch/2d" "$arch/3d" "$arch/3d_host" "$arch/3d_node" || exit 1
: >"$arch/3d/kv5025s.exe"
: >"$arch/3d/kv502s.exe"
: >"$arch/3d/kv5025.exe"
: >"$arch/2d/kv5024s.exe"
: >"$arch/3d_host/kv5025.exe"
: >"$arch/3d_node/kv_smpi5025.exe"
# korvel 4.5, run as korvel4 with its default version std (dynamic).
mkdir -p "$root/korvel4.5/ntx86/dynamic" || exit 1
: >"$root/korvel4.5/ntx86/dynamic/kv4510.exe"
# The front end: two releases, and a link file choosing the older one.
mkdir -p "$root/vexil2.0/ntx86" "$root/vexil2.1/ntx86" || exit 1
: >"$root/vexil2.0/ntx86/qx2003.exe"
: >"$root/vexil2.1/ntx86/qx2105.exe"
printf '#link\n../vexil2.0\n' >"$root/korvel5.0/vexil"

# A clean environment: only what the launcher needs to find its own path.
run() {
  echo "\$ korvel $*"
  text=$(cd "$out" && env -i PATH="$root/ntbin/ntx86:/usr/bin:/bin" korvel "$@"; echo "($?)")
  code=${text##*(}
  code=${code%)}
  text=${text%(*}
  printf '%s' "$text"
  # Listings end without a line break.
  case $text in *$'\n') ;; *) echo ;; esac
  echo "(status $code)"
  echo
}

echo "Install tree below $root:"
(cd "$out" && find Korvel.Inc | sort)
echo
run -r
run -v
run 3d -e
run 3d
run -serv 3d
run -r4.5
run
exit 0
