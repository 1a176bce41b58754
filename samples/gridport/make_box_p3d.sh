#!/bin/sh
# Remakes box.p3d, the gmsh-written PLOT3D text grid of box.geo (needs gmsh).
cd "$(dirname "$0")" && gmsh -3 box.geo -format p3d -o box.p3d
