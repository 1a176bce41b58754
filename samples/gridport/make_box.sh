#!/bin/sh
# Remakes box.unv (I-DEAS universal), box.nas (NASTRAN bulk data, small
# fields) and box_large.nas (large fields) from box.geo with gmsh: one mesh
# written in the three forms, so that the files hold the same nodes and cells.
#   sh make_box.sh [OUTPUT_STEM [gmsh options...]]
# The files are OUTPUT_STEM.unv, OUTPUT_STEM.nas and OUTPUT_STEM_large.nas
# (default stem: box beside this script); the bench passes a stem and
# -setnumber size VALUE. SaveElementTagType 2 makes the NASTRAN property ids
# the physical ids (without it they are the elementary entity tags).
set -e
here=$(cd "$(dirname "$0")" && pwd)
gmsh=${GMSH:-gmsh}
stem=${1:-$here/box}
[ $# -gt 0 ] && shift
"$gmsh" -3 "$here/box.geo" "$@" -format msh -o "$stem.msh" >/dev/null
"$gmsh" "$stem.msh" -save -format unv -o "$stem.unv" >/dev/null
for fields in 1 2; do
    out=$stem.nas
    [ $fields -eq 2 ] && out=${stem}_large.nas
    "$gmsh" "$stem.msh" -save -format bdf -setnumber Mesh.SaveElementTagType 2 \
        -setnumber Mesh.BdfFieldFormat $fields -o "$out" >/dev/null
done
rm -f "$stem.msh"
