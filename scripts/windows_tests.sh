#!/usr/bin/env bash
# The Windows tests under Wine: windows_tests.sh WINDOWS_BUILD_DIR LINUX_BIN_DIR
#
# Cross-builds the suite into WINDOWS_BUILD_DIR (as `make windows`), makes a
# Wine prefix in a temporary folder and runs there, headless:
#   - the unit tests of the Windows build (platform_tests.exe: the Win32
#     backend and the fake; binio_tests.exe: the binary record helpers;
#     fileio_tests.exe: the converters' output file on Windows paths);
#   - the launcher installed as C:\Korvel.Inc\ntbin\ntx86\korvel.exe on a
#     small install tree: listings, a start with the composed command line
#     and environment, waiting and the timing report; the windowed launcher's
#     Versions dialog in its text form; and below C:\Program Files\Korvel Inc:
#     the product started with exactly its arguments, alone, behind -pre and
#     behind the MPI start program, a quoted path that cannot start, and the
#     Versions dialog's order;
#   - envsetup and envremove on HKEY_CURRENT_USER\Environment, read back
#     with `reg query`;
#   - sysreport against the values Wine itself reports;
#   - the converters on the samples and golden inputs, whose outputs must be
#     byte for byte those of the Linux programs in LINUX_BIN_DIR, also
#     through Windows paths (backslashes, drive letters, blanks, relative
#     subfolders) and the standard streams; their messages for paths that
#     cannot be opened;
#   - with Xvfb and xdotool, the real dialogs on a private X server: the
#     message boxes of sysreport and envsetup, the Versions dialog.
# Without wine64 or the cross compiler, or where the prefix cannot be made,
# the tests are skipped with a message saying why (status 0).  Every Wine
# call has a time limit.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BIN_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
linux_bin=$(cd "$2" && pwd) || exit 2

skip() {
  echo "Windows tests skipped: $*."
  exit 0
}

wine=$(command -v wine64 || command -v wine || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || skip "wine64 is not installed (apt-get install wine64)"
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  skip "the cross compiler is not installed (apt-get install g++-mingw-w64-x86-64-posix)"
[ -f /usr/src/googletest/CMakeLists.txt ] || skip "the GoogleTest sources are not installed (apt-get install googletest)"

jobs=$(nproc 2>/dev/null || echo 2)
echo "Building the Windows programs and tests in $build ..."
if ! { cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
         -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=ON >"$build.log" 2>&1 &&
       cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1; }; then
  tail -n 40 "$build.log"
  echo "FAILED: the Windows build (log: $build.log)"
  exit 1
fi
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-wine.XXXXXX") || exit 1
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
xvfb_pid=
finish() {
  # Ends the Wine server of this prefix only and our X server, then
  # removes the prefix.
  [ -n "$wineserver" ] && timeout 20 "$wineserver" -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# run SECONDS PROGRAM ARGS...: one Wine call with a time limit, standard
# input from $input (or nothing), output and error to $work/out.txt; the
# status is the program's (124 after the time limit).
input=/dev/null
run() {
  local limit=$1
  shift
  timeout -k 5 "$limit" "$wine" "$@" <"$input" >"$work/out.txt" 2>"$work/err.txt"
}

echo "Making the Wine prefix ..."
if ! timeout -k 5 120 "$wine" wineboot --init </dev/null >"$work/boot.txt" 2>&1 ||
   [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
  tail -n 5 "$work/boot.txt"
  skip "the Wine prefix could not be initialised (wineboot failed)"
fi
drive_c="$WINEPREFIX/drive_c"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
}
# has_line TEXT: the output of the last run holds the line TEXT.
has_line() {
  tr -d '\r' <"$work/out.txt" | grep -qxF -- "$1"
}

# ---------------------------------------------------------------- unit tests
# The GoogleTest programs of the Windows build (KV_WINDOWS_TESTS in
# cmake/windows.cmake).
for tests in platform_tests binio_tests fileio_tests; do
  if run 120 "$bin/$tests.exe"; then
    pass "$tests.exe ($(grep -c '^\[       OK' "$work/out.txt") tests)"
  else
    cat "$work/out.txt" "$work/err.txt"
    fail "$tests.exe"
  fi
done

# ---------------------------------------------------------------- launcher
tree="$drive_c/Korvel.Inc"
mkdir -p "$tree/ntbin/ntx86" "$tree/korvel5.0/ntx86/2d" "$tree/korvel5.0/ntx86/3d" \
  "$tree/korvel5.0/ntx86/3d_host" "$tree/vexil2.0/ntx86"
cp "$bin/kvlaunch.exe" "$tree/ntbin/ntx86/korvel.exe"
cp "$bin/kvlaunch_probe.exe" "$tree/korvel5.0/ntx86/3d/kv5025s.exe"
: >"$tree/korvel5.0/ntx86/2d/kv5024s.exe"
: >"$tree/korvel5.0/ntx86/3d_host/kv5025.exe"
launcher='C:\Korvel.Inc\ntbin\ntx86\korvel.exe'

# listing OPTION HEADING ROW WHAT: korvel.exe OPTION prints the line HEADING
# and a line matching ROW.
listing() {
  if run 60 "$launcher" "$1" && has_line "$2" && tr -d '\r' <"$work/out.txt" | grep -q "$3"; then
    pass "korvel.exe $1 lists $4"
  else
    cat "$work/out.txt"
    fail "korvel.exe $1"
  fi
}
listing -r 'The releases available in C:\Korvel.Inc are:' '^5\.0 *$' "the release 5.0"
listing -v 'The versions available in C:\Korvel.Inc\korvel5.0\ntx86 are:' '^2d  3d  3d_host *$' "the versions"

rm -f "$drive_c/timing.txt"
if run 60 "$launcher" 3d -o 'C:\timing.txt' -x '"a b"' c; then
  ok=1
  for line in 'probe argv[0]=C:\Korvel.Inc\korvel5.0\ntx86\3d\kv5025s.exe' 'probe argv[1]=-x' \
              'probe argv[2]=a b' 'probe argv[3]=c' 'probe env KORVEL_INC=C:\Korvel.Inc' \
              'probe env KORVEL_PROD=korvel' 'probe env KORVEL_PROD_DIR=C:\Korvel.Inc\korvel5.0'; do
    has_line "$line" || { echo "missing: $line"; ok=0; }
  done
  tr -d '\r' <"$work/out.txt" | grep -q '^probe env PATH=C:\\Korvel.Inc\\ntbin\\ntx86;' ||
    { echo "missing: the PATH beginning with the program directory"; ok=0; }
  timing=$(tr -d '\r' <"$drive_c/timing.txt" 2>/dev/null)
  printf '%s\n' "$timing" | grep -q '^Start: ... ... .. ..:..:.. ....$' &&
    printf '%s\n' "$timing" | grep -q '^End:   ' &&
    printf '%s\n' "$timing" | grep -q '^Elapsed Time: [0-9]*\.[0-9][0-9] sec$' &&
    printf '%s\n' "$timing" | grep -q '^CPU Time:     [0-9]*\.[0-9][0-9] sec$' &&
    [ "$(printf '%s\n' "$timing" | wc -l)" -eq 4 ] || { echo "timing report: $timing"; ok=0; }
  [ $ok -eq 1 ] && pass "korvel.exe 3d starts the product with its command line and environment, waits and writes the timing report" ||
    fail "korvel.exe 3d"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "korvel.exe 3d (status $?)"
fi

# The windowed launcher without a version: the Versions dialog, here in its
# text form (there is no display).  The answer 3d starts the probe and waits
# (-o writes the timing report); 2d names an empty file, which the system
# cannot start: the collected message says so at exit.
cp "$bin/kvlaunchw.exe" "$tree/ntbin/ntx86/korvel.exe"
rm -f "$drive_c/timingw.txt"
printf '3d\n' >"$work/answer.txt"
input="$work/answer.txt"
run 60 "$launcher" -o 'C:\timingw.txt'
status=$?
if [ $status -eq 0 ] && has_line 'KORVEL Version' && has_line '  2d' && has_line '  3d' &&
   ! has_line '  3d_host' && [ "$(tr -d '\r' <"$drive_c/timingw.txt" 2>/dev/null | wc -l)" -eq 4 ]; then
  pass "kvlaunchw.exe shows the Versions dialog (text form) and starts the chosen version 3d"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "kvlaunchw.exe Versions dialog, answer 3d (status $status)"
fi
printf '2d\n' >"$work/answer.txt"
run 60 "$launcher"
status=$?
input=/dev/null
if [ $status -eq 255 ] &&
   tr -d '\r' <"$work/out.txt" | grep -qF 'Unable to execute C:\Korvel.Inc\korvel5.0\ntx86\2d\kv5024s.exe'; then
  pass "kvlaunchw.exe reports a version whose executable cannot start (status 255)"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "kvlaunchw.exe Versions dialog, answer 2d (status $status)"
fi
cp "$bin/kvlaunch.exe" "$tree/ntbin/ntx86/korvel.exe"

# The launcher where Windows users have it, below an install root with
# blanks: the product starts with exactly its arguments, alone, behind a -pre
# command and, for the compute nodes, behind the MPI start program in the
# launcher's directory (kvlaunch_prefix.exe stands in for both: it starts the
# rest of its command line as it was given, after -np N).
blank_tree="$drive_c/Program Files/Korvel Inc"
blank_root='C:\Program Files\Korvel Inc'
blank_launcher="$blank_root\\ntbin\\ntx86\\korvel.exe"
blank_exe="$blank_root\\korvel5.0\\ntx86\\3d\\kv5025s.exe"
mkdir -p "$blank_tree/ntbin/ntx86" "$blank_tree/korvel5.0/ntx86/2d" "$blank_tree/korvel5.0/ntx86/3d" \
  "$blank_tree/korvel5.0/ntx86/3d_node" "$drive_c/tools"
cp "$bin/kvlaunch.exe" "$blank_tree/ntbin/ntx86/korvel.exe"
cp "$bin/kvlaunch_probe.exe" "$blank_tree/korvel5.0/ntx86/3d/kv5025s.exe"
cp "$bin/kvlaunch_probe.exe" "$blank_tree/korvel5.0/ntx86/3d_node/kv_smpi5025.exe"
: >"$blank_tree/korvel5.0/ntx86/2d/kv5024s.exe"
cp "$bin/kvlaunch_prefix.exe" "$drive_c/tools/debugger.exe"
cp "$bin/kvlaunch_prefix.exe" "$blank_tree/ntbin/ntx86/mpirun.exe"

# probe_args ARG...: the probe's argument vector in the last output is
# exactly ARG... (argv[0] first).
probe_args() {
  local expected="" i=0 arg
  for arg in "$@"; do
    expected+="probe argv[$i]=$arg"$'\n'
    i=$((i + 1))
  done
  [ "$(tr -d '\r' <"$work/out.txt" | grep '^probe argv\[')"$'\n' = "$expected" ]
}
# blank_start WHAT ARGS... -- EXPECTED...: korvel.exe ARGS... below the
# install root with blanks starts the probe with the argument vector
# EXPECTED...
blank_start() {
  local what=$1 args=() status
  shift
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  run 60 "$blank_launcher" "${args[@]}"
  status=$?
  if [ $status -eq 0 ] && probe_args "$@"; then
    pass "korvel.exe below C:\\Program Files\\Korvel Inc $what"
  else
    cat "$work/out.txt" "$work/err.txt"
    fail "korvel.exe below C:\\Program Files\\Korvel Inc $what (status $status)"
  fi
}
# A program at the first blank of the paths, which Windows would start for
# a path left unquoted on a command line.
cp "$bin/kvlaunch_probe.exe" "$drive_c/Program.exe"
blank_start "starts the product with exactly its arguments" \
  3d -wait -x '"a b"' c -- "$blank_exe" -x 'a b' c
blank_start "starts the product behind a -pre command" \
  3d -wait -pre 'C:\tools\debugger.exe' -x '"a b"' c -- "$blank_exe" -x 'a b' c
blank_start "starts the compute nodes behind the MPI start program" \
  3d -r5.0 -psmpi -node -t2 -wait -- "$blank_root\\korvel5.0\\ntx86\\3d_node\\kv_smpi5025.exe" node
rm -f "$drive_c/Program.exe"

run 60 "$blank_launcher" 3d -env -x
if tr -d '\r' <"$work/out.txt" | grep -qxF -- "\"$blank_exe\" -x"; then
  pass "korvel.exe -env shows the quoted executable path"
else
  cat "$work/out.txt"
  fail "korvel.exe -env below C:\\Program Files\\Korvel Inc"
fi
run 60 "$blank_launcher" 2d
status=$?
blank_empty="$blank_root\\korvel5.0\\ntx86\\2d\\kv5024s.exe"
if [ $status -eq 255 ] && has_line "Unable to execute $blank_empty \"$blank_empty\""; then
  pass "korvel.exe reports a quoted path that cannot start (status 255)"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "korvel.exe 2d below C:\\Program Files\\Korvel Inc (status $status)"
fi

# The Versions dialog lists the versions as its list box sorts them, without
# case, and selects the first: with Std (which cannot start) and dynamic,
# the text form offers dynamic, and an empty answer starts it.
trellon_arch="$blank_tree/trellon2.0/ntx86"
mkdir -p "$trellon_arch/Std" "$trellon_arch/dynamic"
: >"$trellon_arch/Std/tl20s.exe"
cp "$bin/kvlaunch_probe.exe" "$trellon_arch/dynamic/tl20s.exe"
cp "$bin/kvlaunchw.exe" "$blank_tree/ntbin/ntx86/trellon.exe"
trellon="$blank_root\\ntbin\\ntx86\\trellon.exe"
rm -f "$drive_c/timingt.txt"
printf '\n' >"$work/answer.txt"
input="$work/answer.txt"
run 60 "$trellon" -o 'C:\timingt.txt'
status=$?
input=/dev/null
if [ $status -eq 0 ] && [ "$(tr -d '\r' <"$work/out.txt" | grep '^  ' | tr -d ' ' | tr '\n' ' ')" = "dynamic Std " ] &&
   tr -d '\r' <"$work/out.txt" | grep -qF 'Selection [dynamic]: ' &&
   [ "$(tr -d '\r' <"$drive_c/timingt.txt" 2>/dev/null | wc -l)" -eq 4 ]; then
  pass "trellon.exe's Versions dialog (text form) lists dynamic before Std and starts the first"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "trellon.exe Versions dialog order (status $status)"
fi

# ---------------------------------------------------------------- envsetup
cp "$bin/envsetup.exe" "$tree/ntbin/ntx86/envsetup.exe"
cp "$bin/envremove.exe" "$tree/ntbin/ntx86/envremove.exe"
# reg_field KEY NAME FIELD: of the value NAME in the registry key KEY, its
# data (FIELD 2) or its type (FIELD 1), as `reg query` shows them.
reg_field() {
  timeout -k 5 60 "$wine" reg query "$1" /v "$2" </dev/null 2>/dev/null |
    tr -d '\r' | sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)/\\$3/p"
}
reg_value() { # reg_value NAME: the data of the value in HKCU\Environment
  reg_field 'HKEY_CURRENT_USER\Environment' "$1" 2
}
printf 'y\n' >"$work/answer.txt"
input="$work/answer.txt"
run 60 'C:\Korvel.Inc\ntbin\ntx86\envsetup.exe'
status=$?
input=/dev/null
inc=$(reg_value KORVEL_INC)
path_value=$(reg_value Path)
if [ $status -eq 0 ] && [ "$inc" = 'c:\korvel.inc' ] &&
   printf '%s' "$path_value" | tr ';' '\n' | grep -qxF 'c:\korvel.inc\ntbin\ntx86'; then
  pass "envsetup.exe writes KORVEL_INC=$inc and the program directory into HKEY_CURRENT_USER\\Environment"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "envsetup.exe (status $status, KORVEL_INC='$inc', Path='$path_value')"
fi
input="$work/answer.txt"
run 60 'C:\Korvel.Inc\ntbin\ntx86\envremove.exe'
status=$?
input=/dev/null
inc=$(reg_value KORVEL_INC)
path_value=$(reg_value Path)
if [ $status -eq 0 ] && [ -z "$inc" ] &&
   ! printf '%s' "$path_value" | tr ';' '\n' | grep -qxF 'c:\korvel.inc\ntbin\ntx86'; then
  pass "envremove.exe takes them out again"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "envremove.exe (status $status, KORVEL_INC='$inc', Path='$path_value')"
fi
mkdir -p "$tree/heatrix1.2/ntx86" "$tree/HEATRIX2.0/ntx86"
input="$work/answer.txt"
run 60 'C:\Korvel.Inc\ntbin\ntx86\envsetup.exe' -heatrix
status=$?
input=/dev/null
heatrix=$(reg_value HEATRIX_ROOT)
path_type=$(reg_field 'HKEY_CURRENT_USER\Environment' Path 1)
if [ $status -eq 0 ] && [ "$heatrix" = 'c:\korvel.inc\heatrix2.0\ntx86' ] && [ "$path_type" = REG_EXPAND_SZ ] &&
   reg_value Path | tr ';' '\n' | grep -qxF 'c:\korvel.inc\heatrix2.0\ntx86\bin'; then
  pass "envsetup.exe -heatrix writes HEATRIX_ROOT=$heatrix and its bin directory (Path is $path_type)"
else
  cat "$work/out.txt" "$work/err.txt"
  fail "envsetup.exe -heatrix (status $status, HEATRIX_ROOT='$heatrix', Path type '$path_type')"
fi

# ---------------------------------------------------------------- sysreport
version_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion'
reg_system() { # reg_system NAME: a value of the system's version key
  reg_field "$version_key" "$1" 2
}
run 60 "$bin/sysreport.exe"
cp "$work/out.txt" "$work/report.txt"
computer=$(timeout -k 5 60 "$wine" cmd /c 'echo %COMPUTERNAME%' </dev/null 2>/dev/null | tr -d '\r')
version=$(reg_system CurrentVersion)
build_number=$(reg_system CurrentBuildNumber)
cp "$work/report.txt" "$work/out.txt"
if has_line "Computer Name:   $computer" &&
   has_line "Operating System:   Windows NT $version (build $build_number)"; then
  pass "sysreport.exe reports Wine's computer name $computer and Windows NT $version build $build_number"
else
  cat "$work/report.txt"
  fail "sysreport.exe (expected computer $computer, version $version build $build_number)"
fi

# ---------------------------------------------------------------- converters
# The converters run on copies of their inputs in two folders, one for the
# Linux program and one below C:\kv for the Windows program, and everything
# they write must be the same byte for byte: the files, the standard output
# (stdout.txt) and the exit status.
#
# Arguments may name paths in a form of either system: {dir} is the run's
# folder (C:\kv\NAME on Windows), {/} the separator, {drive} the drive of a
# drive-relative Windows name ("C:"; nothing on Linux).
native_args() { # native_args linux|windows DIR ARGS...: sets $args
  local system=$1 dir=$2 sep=/ drive= a
  shift 2
  [ "$system" = windows ] && { sep='\'; drive='C:'; }
  args=()
  for a in "$@"; do
    a=${a//'{dir}'/"$dir"}
    a=${a//'{/}'/"$sep"}
    args+=("${a//'{drive}'/"$drive"}")
  done
}
# same_output NAME PROGRAM ARGS...: runs the Linux and the Windows program
# in the two folders of NAME (made by fresh), standard input from $from,
# and compares their statuses and every file they wrote.
from=/dev/null
same_output() {
  local name=$1 program=$2
  shift 2
  local linux_dir="$work/linux/$name" windows_dir="$drive_c/kv/$name"
  local linux_status windows_status
  native_args linux "$linux_dir" "$@"
  (cd "$linux_dir" && "$linux_bin/$program" "${args[@]}" <"$from" >stdout.txt 2>/dev/null)
  linux_status=$?
  native_args windows "C:\\kv\\$name" "$@"
  (cd "$windows_dir" &&
    timeout -k 5 120 "$wine" "$bin/$program.exe" "${args[@]}" <"$from" >stdout.txt 2>/dev/null)
  windows_status=$?
  if [ "$linux_status" -ne "$windows_status" ]; then
    fail "$name: status $linux_status on Linux, $windows_status on Windows"
    return
  fi
  local different
  different=$(diff -rq "$linux_dir" "$windows_dir" 2>&1)
  if [ -n "$different" ]; then
    fail "$name: outputs differ: $different"
  else
    pass "$name: identical outputs ($(cd "$linux_dir" && find . -type f | wc -l) files, status $linux_status)"
  fi
}
# fresh NAME FILES...: the two folders of NAME, each with the folders
# "sub" and "sub dir", holding copies of the inputs (in $into, a folder
# of the run's folder, when it is set).
into=
fresh() {
  local name=$1 folder
  shift
  for folder in "$work/linux/$name" "$drive_c/kv/$name"; do
    rm -rf "$folder"
    mkdir -p "$folder/sub" "$folder/sub dir" "$folder/$into"
    cp "$@" "$folder/$into/" || return 1
  done
}
# The path forms a Windows user writes, taken by the samples in turn (input
# and output): the input by its full name and the output in a relative
# subfolder; the output by its full name in a folder with a blank; both
# drive-relative; and the standard streams (the mesh on standard input, the
# case file on standard output).
input_forms=('{dir}{/}@' '@' '{drive}@' '')
output_forms=('sub{/}out.cas' '{dir}{/}sub dir{/}out.cas' '{drive}sub dir{/}out.cas' '')
form_number=0
# gridport_sample NAME FILE ARGS...: the sample with bare names, then
# through the next path form.
gridport_sample() {
  local name=$1 file=$2 base form
  shift 2
  base=$(basename "$file")
  fresh "$name" "$file"
  same_output "$name" gridport "$@" "$base" out.cas
  form=$((form_number % ${#input_forms[@]}))
  form_number=$((form_number + 1))
  if [ -z "${input_forms[$form]}" ]; then
    fresh "$name standard streams" "$file"
    from="$file" same_output "$name standard streams" gridport "$@"
  else
    fresh "$name paths" "$file"
    same_output "$name paths" gridport "$@" "${input_forms[$form]/@/$base}" "${output_forms[$form]}"
  fi
}
for input in "$root"/samples/gridport/*.ans "$root"/gridport/tests/golden/*.ans; do
  [ -f "$input" ] || continue
  base=$(basename "$input" .ans)
  dims=()
  case $base in *2d*) dims=(-d2) ;; esac
  gridport_sample "gridport ${dims[*]} -tANSYS $base.ans" "$input" "${dims[@]}" -tANSYS
done
# One sample of every other read format (the VEDRA7 writer's date line
# would differ between the runs, so only case files are compared). The
# binary STL files hold 0x1A bytes, which a text-mode standard input would
# take for the end of the file.
for sample in "PELVAN coupled.neu" "VEDRA7 mixed.VDNEUT" "IDEAS box.unv" "NASTRAN box.nas" \
    "NASTRAN box_large.nas" "PATRAN block.neu" "STL gmsh/sphere.bin.stl -surface -m" \
    "STL gmsh/box.multi.stl -surface -m" "KTL tetra.ktl -surface -m" "HYPER duct.hma" \
    "TECPLOT tets.tec" "PROE bricks.fnf" "OIV cube.oiv -surface" "CFX glued.geo" \
    "STAR16 coupled.16" "PLOT3DB blocks_b.unf" "PLOT3DF blocks_f.unf"; do
  set -- $sample
  format=$1 file=$2
  shift 2
  gridport_sample "gridport $* -t$format $(basename "$file")" "$root/samples/gridport/$file" \
    "$@" "-t$format"
done
for sample in sphere.bin.stl profile.bin.stl; do
  name="gridport -tSTL binary on standard input $sample"
  fresh "$name" "$root/samples/gridport/gmsh/$sample"
  from="$root/samples/gridport/gmsh/$sample" same_output "$name" gridport -tSTL -surface -m
done
for input in "$root"/samples/kv42vux4/*.cas; do
  base=$(basename "$input" .cas)
  inputs=("$input")
  named_data=() derived_data=()
  if [ -f "${input%.cas}.dat" ]; then
    inputs+=("${input%.cas}.dat")
    named_data=(-d "$base.dat") derived_data=(-d)
  fi
  fresh "kv42vux4 $base" "${inputs[@]}"
  same_output "kv42vux4 $base" kv42vux4 "${named_data[@]}" "$base.cas" "out_$base"
  # The data file's name derived from the case file's full name; the
  # outputs in a subfolder with a blank, as a full name and as a
  # drive-relative one; the case file on standard output.
  into="in dir" fresh "kv42vux4 $base paths" "${inputs[@]}"
  same_output "kv42vux4 $base paths" kv42vux4 "{dir}{/}in dir{/}$base.cas" \
    "{dir}{/}sub dir{/}$base" "${derived_data[@]}"
  same_output "kv42vux4 $base paths" kv42vux4 "in dir{/}$base.cas" "{drive}sub{/}$base" \
    "${derived_data[@]}"
  fresh "kv42vux4 $base standard output" "$input"
  same_output "kv42vux4 $base standard output" kv42vux4 "$base.cas"
done
# A second run replaces the outputs of the first (two outputs that exist
# are not one file).
fresh "kv42vux4 twice" "$root/samples/kv42vux4/duct.cas" "$root/samples/kv42vux4/duct.dat"
same_output "kv42vux4 twice" kv42vux4 -d duct.dat duct.cas "sub{/}out"
same_output "kv42vux4 twice" kv42vux4 -d duct.dat duct.cas "sub{/}out"
for input in "$root"/samples/vsk2kv/*.rea; do
  base=$(basename "$input" .rea)
  inputs=("$input")
  [ -f "${input%.rea}.fld" ] && inputs+=("${input%.rea}.fld")
  for flag in "" -c; do
    fresh "vsk2kv $flag $base" "${inputs[@]}"
    same_output "vsk2kv $flag $base" vsk2kv $flag "$base.rea"
    into="sub dir" fresh "vsk2kv $flag $base paths" "${inputs[@]}"
    same_output "vsk2kv $flag $base paths" vsk2kv $flag "{dir}{/}sub dir{/}$base.rea"
    same_output "vsk2kv $flag $base paths" vsk2kv $flag "{drive}sub dir{/}$base.rea"
  done
done

# The paths of the report, in C:\bug, and what the programs say when a
# path cannot be opened.
input=/dev/null
bug="$drive_c/bug"
mkdir -p "$bug/sub" "$work/bug"
cp "$root/samples/gridport/coupled.16" "$root/samples/kv42vux4/duct.cas" \
  "$root/samples/vsk2kv/ring.rea" "$root/samples/vsk2kv/ring.fld" "$bug/"
cp "$bug/"* "$work/bug/"
(cd "$work/bug" && "$linux_bin/gridport" -tSTAR16 coupled.16 a.cas &&
  "$linux_bin/kv42vux4" duct.cas duct && "$linux_bin/vsk2kv" ring.rea) >/dev/null 2>&1
# in_bug SECONDS PROGRAM ARGS...: a run with C:\bug as the current folder.
in_bug() {
  (cd "$bug" && run "$@")
}
# writes WHAT STATUS LINUX_FILE WINDOWS_FILE: the run ended with status 0 and
# wrote the file that the Linux program wrote.
writes() {
  if [ "$2" -eq 0 ] && cmp -s "$work/bug/$3" "$4"; then
    pass "$1 writes what Linux writes"
  else
    cat "$work/err.txt"
    fail "$1 (status $2)"
  fi
}
in_bug 60 "$bin/gridport.exe" -tSTAR16 coupled.16 'C:\bug\sub\a.cas'
writes 'gridport.exe -tSTAR16 coupled.16 C:\bug\sub\a.cas' $? a.cas "$bug/sub/a.cas"
in_bug 60 "$bin/gridport.exe" -tSTAR16 coupled.16 'sub\b.cas'
writes 'gridport.exe -tSTAR16 coupled.16 sub\b.cas' $? a.cas "$bug/sub/b.cas"
in_bug 60 "$bin/kv42vux4.exe" duct.cas 'C:\bug\sub\duct'
writes 'kv42vux4.exe duct.cas C:\bug\sub\duct' $? duct.cas "$bug/sub/duct.cas"
(cd "$work" && run 60 "$bin/vsk2kv.exe" 'C:\bug\ring.rea')
status=$?
writes 'vsk2kv.exe C:\bug\ring.rea (its case file)' $status ring.cas "$bug/ring.cas"
writes 'vsk2kv.exe C:\bug\ring.rea (its data file)' $status ring.dat "$bug/ring.dat"
# says WHAT STATUS EXPECTED_STATUS LINE: the run ended with the expected
# status after the line on its error stream, and left no temporary file in
# C:\bug.
says() {
  if [ "$2" -eq "$3" ] && tr -d '\r' <"$work/err.txt" | grep -qxF -- "$4" &&
     [ -z "$(find "$bug" -name '.*' -type f)" ]; then
    pass "$1 says: $4 (status $3)"
  else
    cat "$work/err.txt"
    fail "$1 (status $2, expected $3 after: $4)"
  fi
}
in_bug 60 "$bin/gridport.exe" -tSTAR16 coupled.16 'C:\bug\no such\a.cas'
says 'gridport.exe into a missing folder' $? 1 " Error: couldn't open Trellon file 'C:\bug\no such\a.cas'."
in_bug 60 "$bin/kv42vux4.exe" duct.cas 'Q:\no\such\duct'
says 'kv42vux4.exe onto a missing drive' $? 1 "Error: output case file Q:\no\such\duct.cas couldn't be opened."
rm -f "$bug/ring.cas" && mkdir "$bug/ring.cas"
in_bug 60 "$bin/vsk2kv.exe" 'C:\bug\ring.rea'
says 'vsk2kv.exe with a folder in the place of its case file' $? 255 'File C:\bug\ring.cas cannot be opened'
in_bug 60 "$bin/gridport.exe" -tSTAR16 coupled.16 NUL
says 'gridport.exe -tSTAR16 coupled.16 NUL' $? 0 'STAR16 file to TRELLON file'

# ---------------------------------------------------------------- desktop
# The real dialogs on a private X server: found with xdotool, answered with
# key presses.  Skipped, saying why, without Xvfb or xdotool.
desktop_tests() {
  command -v Xvfb >/dev/null || { echo "Windows desktop tests skipped: Xvfb is not installed."; return; }
  command -v xdotool >/dev/null || { echo "Windows desktop tests skipped: xdotool is not installed."; return; }
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  local i
  for i in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.2
  done
  [ -s "$work/display" ] || { echo "Windows desktop tests skipped: Xvfb did not start."; return; }
  export DISPLAY=":$(head -n 1 "$work/display")"

  # answer TITLE KEYS...: waits for the window called TITLE, then presses
  # the keys in it; false when no such window appeared.
  answer() {
    local title=$1 window key
    shift
    window=$(timeout 60 xdotool search --sync --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] || return 1
    sleep 1
    for key in "$@"; do
      xdotool key --window "$window" "$key" 2>/dev/null
      sleep 0.5
    done
  }
  # dialog_run TITLE KEYS... -- PROGRAM ARGS...: runs the program in the
  # background and answers its dialog, again while the window stays (a
  # loaded machine may drop keys that come too early); the status is the
  # program's (124 when the time limit ended it).  Sets $shown when a
  # window appeared.
  dialog_run() {
    local title=$1 keys=() attempt i
    shift
    while [ "$1" != -- ]; do keys+=("$1"); shift; done
    shift
    run 90 "$@" &
    local pid=$!
    shown=0
    for attempt in 1 2 3; do
      answer "$title" "${keys[@]}" || break
      shown=1
      for i in $(seq 40); do
        kill -0 "$pid" 2>/dev/null || break 2
        sleep 0.25
      done
    done
    wait "$pid"
  }

  dialog_run 'System Information' Return -- "$bin/sysreport.exe"
  status=$?
  if [ $shown -eq 0 ] && grep -q 'Computer Name' "$work/out.txt"; then
    # Wine could not show a window on this display: it used the text form.
    echo "Windows desktop tests skipped: Wine shows no windows on Xvfb here."
    return
  fi
  if [ $status -eq 0 ] && ! grep -q 'Computer Name' "$work/out.txt"; then
    pass "sysreport.exe shows its report in a real message box, closed with Enter"
  else
    cat "$work/out.txt" "$work/err.txt"
    fail "sysreport.exe message box on the desktop (status $status)"
  fi

  # dialog_starts PROGRAM TITLE WHAT KEYS...: the windowed launcher PROGRAM
  # shows its Versions dialog TITLE; the keys choose a version that starts,
  # is waited for and timed (-o C:\timingd.txt).
  dialog_starts() {
    local program=$1 title=$2 what=$3 status
    shift 3
    rm -f "$drive_c/timingd.txt"
    dialog_run "$title" "$@" -- "$program" -o 'C:\timingd.txt'
    status=$?
    if [ $status -eq 0 ] && [ "$(tr -d '\r' <"$drive_c/timingd.txt" 2>/dev/null | wc -l)" -eq 4 ]; then
      pass "$what"
    else
      cat "$work/out.txt" "$work/err.txt"
      fail "$what (status $status)"
    fi
  }

  cp "$bin/kvlaunchw.exe" "$tree/ntbin/ntx86/korvel.exe"
  dialog_starts "$launcher" 'KORVEL Version' \
    "kvlaunchw.exe: the Versions dialog, the second item chosen with Down and Run with Enter, starts and times 3d" \
    Down Return
  rm -f "$drive_c/timingd.txt"
  dialog_run 'KORVEL Version' Escape -- "$launcher" -o 'C:\timingd.txt'
  status=$?
  if [ $status -eq 1 ] && [ ! -e "$drive_c/timingd.txt" ]; then
    pass "kvlaunchw.exe: Escape leaves the Versions dialog, nothing starts (status 1)"
  else
    cat "$work/out.txt" "$work/err.txt"
    fail "kvlaunchw.exe Versions dialog on the desktop, Escape (status $status)"
  fi
  cp "$bin/kvlaunch.exe" "$tree/ntbin/ntx86/korvel.exe"

  # The real list box sorts Std after dynamic; Run at once takes the first.
  dialog_starts "$trellon" 'TRELLON Version' \
    "trellon.exe: the Versions dialog selects the first item it shows (dynamic), Run with Enter" \
    Return

  dialog_run 'Korvel Inc. Environment' n -- 'C:\Korvel.Inc\ntbin\ntx86\envsetup.exe'
  status=$?
  if [ $status -eq 0 ] && [ -z "$(reg_value KORVEL_INC)" ]; then
    pass "envsetup.exe asks in a real Yes/No message box; No changes nothing"
  else
    cat "$work/out.txt" "$work/err.txt"
    fail "envsetup.exe question on the desktop, No (status $status)"
  fi
  unset DISPLAY
}
desktop_tests

echo
if [ $failures -gt 0 ]; then
  echo "Windows tests: $failures FAILED."
  exit 1
fi
echo "Windows tests: all passed."
