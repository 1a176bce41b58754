#!/bin/sh
# Writes text and binary STL files of closed surfaces with gmsh.
set -e
cd "$(dirname "$0")"
for g in sphere box; do
    gmsh -2 $g.geo -format stl -o $g.txt.stl -v 1
    gmsh -2 $g.geo -format stl -setnumber Mesh.Binary 1 -o $g.bin.stl -v 1
done
ls -l *.stl
# The box again with one solid per surface (several solid ... endsolid blocks in one file).
gmsh -2 box.geo -format stl -setnumber Mesh.StlOneSolidPerSurface 1 -o box.multi.stl -v 1
grep -c '^solid' box.multi.stl
