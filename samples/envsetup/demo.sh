#!/usr/bin/env bash
# Set-up, repeated set-up and removal with envsetup and envremove:
# demo.sh BIN_DIR OUT_DIR.  Everything happens below OUT_DIR: an install
# tree with two heatrix releases, the registry store and the environment.d
# file.  The user's own registry store and environment are never touched.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR OUT_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" || exit 1
out=$(cd "$2" && pwd) || exit 1
if [ ! -x "$bin/envsetup" ]; then
  echo "envsetup is not built in $bin" >&2
  exit 1
fi
rm -rf "$out/Korvel.Inc" "$out/registry" "$out/environment.d"
programs="$out/Korvel.Inc/ntbin/ntx86"
mkdir -p "$programs" "$out/Korvel.Inc/heatrix1.2" "$out/Korvel.Inc/heatrix2.0" || exit 1
cp "$bin/envsetup" "$programs/envsetup" || exit 1
cp "$bin/envsetup" "$programs/envremove" || exit 1
export HOME="$out"
export KORVEL_REGISTRY="$out/registry"
export KORVEL_ENVIRONMENT_FILE="$out/environment.d/korvel.conf"
status=0
run() {
  answer=$1
  shift
  echo "\$ echo $answer | $*"
  echo "$answer" | "$programs/$@"
  code=$?
  echo "(status $code)"
  [ "$code" -eq 0 ] || status=1
}
show() {
  echo "--- registry key"
  cat "$KORVEL_REGISTRY/HKEY_CURRENT_USER/Environment.reg"
  echo "--- environment.d file"
  cat "$KORVEL_ENVIRONMENT_FILE"
  echo "---"
}
run y envsetup
run y envsetup
show
run y envsetup -heatrix
show
run n envremove
run y envremove
run y envremove -heatrix
show
exit $status
