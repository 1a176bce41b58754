#!/usr/bin/env bash
# Installs the desktop entries of sysreport and envsetup for the user:
#   install_desktop_entries.sh PROGRAM_DIR
# PROGRAM_DIR is the folder the programs are installed in (for envsetup it
# must be <install root>/ntbin/ntx86). The entries are written to
# $XDG_DATA_HOME/applications (~/.local/share/applications by default) as
# korvel-sysreport.desktop and korvel-envsetup.desktop, with the programs'
# absolute paths quoted as desktop entries require.
set -u
if [ $# -ne 1 ]; then
  echo "usage: $0 PROGRAM_DIR" >&2
  exit 2
fi
programs=$(cd "$1" 2>/dev/null && pwd) || { echo "No folder $1" >&2; exit 1; }
case "$programs" in
  *[[:cntrl:]]*) echo "The folder name $programs holds control characters" >&2; exit 1 ;;
  # Written as %% an entry would be right, but desktop menus look for the
  # program before they turn %% into % and then do not find it.
  *%*) echo "The folder name $programs holds a %, which desktop menus cannot start" >&2; exit 1 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${XDG_DATA_HOME:-}" ] && [ "${XDG_DATA_HOME#/}" != "$XDG_DATA_HOME" ]; then
  target=$XDG_DATA_HOME/applications
elif [ -n "${HOME:-}" ]; then
  target=$HOME/.local/share/applications
else
  echo "No place for the entries: HOME is not set" >&2
  exit 1
fi
mkdir -p "$target" || exit 1

# The Exec value of a program: the path in double quotes with ", `, $ and \
# escaped, then every backslash doubled for the entry's string syntax.
exec_value() {
  local quoted=$1
  quoted=${quoted//\\/\\\\}
  quoted=${quoted//\"/\\\"}
  quoted=${quoted//\`/\\\`}
  quoted=${quoted//\$/\\\$}
  quoted="\"$quoted\""
  printf '%s' "${quoted//\\/\\\\}"
}

status=0
# Each program's entry template is in its own module folder.
for program in sysreport envsetup; do
  if [ ! -x "$programs/$program" ]; then
    echo "$program is not installed in $programs" >&2
    status=1
    continue
  fi
  value=$(exec_value "$programs/$program")
  entry=$target/korvel-$program.desktop
  # Written beside the entry and renamed over it, so a menu never reads half
  # an entry; a symbolic link at the entry's name is replaced, not followed.
  temporary=$(mktemp "$target/.korvel-$program.XXXXXX") || { status=1; continue; }
  while IFS= read -r line; do
    if [ "$line" = "Exec=@EXEC@" ]; then
      printf 'Exec=%s\n' "$value"
    else
      printf '%s\n' "$line"
    fi
  done <"$root/$program/$program.desktop.in" >"$temporary" &&
    chmod 644 "$temporary" && mv -f "$temporary" "$entry" || { rm -f "$temporary"; status=1; continue; }
  echo "$entry"
done
exit "$status"
