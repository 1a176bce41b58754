#!/usr/bin/env bash
# Benchmark of vsk2kv: bench.sh BIN_DIR WORK_DIR.
# Generates (once) a session of 100,000 three-dimensional elements and a
# smaller session with a field file in WORK_DIR, converts them several
# times and prints the medians: seconds, MB/s read and written, cells per
# second, peak resident memory, bytes per cell, and the time of the vertex
# numbering alone (from vsk2kv_steps); and the vertex numbering and zoning of
# sessions of 2000 and 4000 identical elements, whose ratio shows the growth.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR WORK_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd) || exit 1
mkdir -p "$2" || exit 1
work=$(cd "$2" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
generator="$here/../../samples/vsk2kv/make_session.py"
runs=${VSK2KV_BENCH_RUNS:-5}
for program in vsk2kv vsk2kv_steps; do
  if [ ! -x "$bin/$program" ]; then
    echo "$program is not built in $bin" >&2
    exit 1
  fi
done
if [ ! -s "$work/big.rea" ]; then
  echo "generating a session of 50 x 50 x 40 = 100000 hexahedral elements ..."
  python3 "$generator" box3d 50 50 40 "$work/big" || exit 1
fi
for n in 2000 4000; do
  if [ ! -s "$work/stack$n.rea" ]; then
    echo "generating a session of $n identical elements ..."
    python3 "$generator" stack2d $n "$work/stack$n" || exit 1
  fi
done
if [ ! -s "$work/field.rea" ] || [ ! -s "$work/field.fld" ]; then
  echo "generating a session of 30 x 30 x 20 = 18000 elements with a field file ..."
  python3 "$generator" box3d 30 30 20 "$work/field" --groups --heat --field || exit 1
fi

python3 - "$bin" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys

bin_dir, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def run_once(args, cwd):
    """Runs a program; returns (seconds, peak resident KB, stdout)."""
    import tempfile, time
    # The error stream goes to a file, so that a run with many warnings
    # cannot fill a pipe that is not being read.
    with tempfile.TemporaryFile() as err_file:
        start = time.perf_counter()
        p = subprocess.Popen(args, cwd=cwd, stdout=subprocess.PIPE, stderr=err_file)
        out = p.stdout.read()
        _, status, usage = os.wait4(p.pid, 0)
        seconds = time.perf_counter() - start
        err_file.seek(0)
        err = err_file.read()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.stderr.write(err.decode(errors="replace"))
        raise SystemExit("%s ended with status %d" % (" ".join(args), code))
    return seconds, usage.ru_maxrss, out.decode()

def steps(session):
    figures = {}
    for _ in range(runs):
        _, _, out = run_once([os.path.join(bin_dir, "vsk2kv_steps"), session], work)
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2:
                figures.setdefault(parts[0], []).append(float(parts[1]))
    return {k: statistics.median(v) for k, v in figures.items()}

def convert(base, cells):
    times, peaks = [], []
    for _ in range(runs):
        seconds, peak, _ = run_once([os.path.join(bin_dir, "vsk2kv"), base + ".rea"], work)
        times.append(seconds)
        peaks.append(peak)
    read = os.path.getsize(os.path.join(work, base + ".rea"))
    written = os.path.getsize(os.path.join(work, base + ".cas"))
    if os.path.exists(os.path.join(work, base + ".fld")):
        read += os.path.getsize(os.path.join(work, base + ".fld"))
        written += os.path.getsize(os.path.join(work, base + ".dat"))
    t = statistics.median(times)
    peak_kb = statistics.median(peaks)
    print("  input              %10.1f MB" % (read / 1e6))
    print("  output             %10.1f MB" % (written / 1e6))
    print("  cells              %10d" % cells)
    print("  seconds (median)   %10.3f   (runs: %s)" % (t, " ".join("%.3f" % x for x in times)))
    print("  MB/s read          %10.1f" % (read / 1e6 / t))
    print("  MB/s written       %10.1f" % (written / 1e6 / t))
    print("  cells per second   %10.0f" % (cells / t))
    print("  peak resident      %10.1f MB" % (peak_kb / 1024))
    print("  bytes per cell     %10.0f" % (peak_kb * 1024 / cells))

print("vsk2kv, session of 100000 hexahedral elements, no field file, %d runs" % runs)
s = steps("big.rea")
print("  vertex numbering   %10.3f s (median)" % s["vertex_numbering"])
print("  read and decode    %10.3f s" % s["read_and_decode"])
print("  face check         %10.3f s" % s["face_check"])
print("  zoning             %10.3f s" % s["zoning"])
print("  case writer        %10.3f s" % s["case_writer"])
convert("big", 100000)
print("vsk2kv, sessions of identical elements (every corner coincides), %d runs" % runs)
stack = {n: steps("stack%d.rea" % n) for n in (2000, 4000)}
for key, label in (("vertex_numbering", "vertex numbering"), ("zoning", "zoning")):
    a, b = stack[2000][key], stack[4000][key]
    print("  %-18s %10.4f s (2000) %10.4f s (4000)   ratio %s" %
          (label, a, b, "%.1f" % (b / a) if a > 0 else "-"))
print("vsk2kv, session of 18000 elements in two groups with a field file (27 points, 8 variables), %d runs" % runs)
convert("field", 18000)
PY
