#!/bin/sh
# Meshes hexbox.geo (a unit cube of n x n x n hexahedra, transfinite and
# recombined) with gmsh and writes it as an I-DEAS universal file:
#   sh make_hexbox.sh OUTPUT.unv [gmsh options...]
# The bench passes -setnumber n 100 for its million hexahedra (a 312 MB
# file, a few seconds); without options the cube has 10^3 cells.
set -e
here=$(cd "$(dirname "$0")" && pwd)
gmsh=${GMSH:-gmsh}
out=${1:?usage: sh make_hexbox.sh OUTPUT.unv [gmsh options...]}
shift
"$gmsh" -3 "$here/hexbox.geo" "$@" -format unv -o "$out" >/dev/null
