#!/bin/sh
# Remakes box.p3d and two.p3d, the gmsh-written PLOT3D text grids of the
# transfinite volumes box_p3d.geo (one block) and two.geo (two blocks sharing
# a face), both with a physical volume so that gmsh writes the volume blocks
# only (needs gmsh).
cd "$(dirname "$0")" || exit 1
for g in box_p3d:box two:two; do
    gmsh -3 "${g%%:*}.geo" -format p3d -o "${g#*:}.p3d" >/dev/null || { echo "gmsh failed on ${g%%:*}.geo"; exit 1; }
done
