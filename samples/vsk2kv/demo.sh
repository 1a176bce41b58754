#!/usr/bin/env bash
# Converts the sample sessions with vsk2kv: demo.sh BIN_DIR OUT_DIR.
# vsk2kv writes its case and data files beside the session, so each session
# (and its field file) is copied into OUT_DIR and converted there.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR OUT_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" || exit 1
out=$(cd "$2" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/vsk2kv" ]; then
  echo "vsk2kv is not built in $bin" >&2
  exit 1
fi
status=0
run() {
  echo "\$ vsk2kv $*"
  (cd "$out" && "$bin/vsk2kv" "$@")
  code=$?
  echo "(status $code)"
  [ $code -eq 0 ] || status=1
}
for base in ring channel; do
  cp "$here/$base.rea" "$out/"
  [ -f "$here/$base.fld" ] && cp "$here/$base.fld" "$out/"
done
# A two-dimensional quarter ring with curved walls and a field file of two dumps.
run ring.rea
# A three-dimensional channel of two element groups (fluid and solid) with an
# interface between them, flow and heat, and a field file.
run channel.rea
# The ring again, read as centimetre-gram-second input.
cp "$out/ring.rea" "$out/ring_cgs.rea"
cp "$out/ring.fld" "$out/ring_cgs.fld"
run -c ring_cgs.rea
for f in ring.cas ring.dat channel.cas channel.dat ring_cgs.cas ring_cgs.dat; do
  printf '%-14s %8d bytes\n' "$f" "$(wc -c <"$out/$f")"
done
grep '^(45 ' "$out/channel.cas"
exit $status
