#!/bin/sh
# Converts every sample of this folder with gridport, each with the reader of
# its format: case files by default, one VEDRA neutral file (-oVEDRA7).
# Usage: demo.sh BIN_DIR OUT_DIR
#
# How the samples are remade: make_pelvan_vedra_samples.py (coupled.neu,
# mixed.VDNEUT), make_box.sh (box.unv, box.nas, box_large.nas: one gmsh mesh
# of box.geo), make_block_neu.py (block.neu), gmsh/make.sh (the STL files),
# make_grids.py (glued.geo, coupled.16, blocks_b.unf, blocks_f.unf),
# make_box_p3d.sh (box.p3d: gmsh's PLOT3D grid of box_p3d.geo),
# gmsh/make_meshes.sh (the gmsh/mixed, gmsh/profile and gmsh/duct meshes in
# every form gmsh writes; gmsh/README.md).
set -u
bin_dir=${1:?usage: demo.sh BIN_DIR OUT_DIR}
out_dir=${2:?usage: demo.sh BIN_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
program="$bin_dir/gridport"
if [ ! -x "$program" ]; then
    echo "gridport demo: $program not built, skipped"
    exit 0
fi
mkdir -p "$out_dir"
status=0

# convert INPUT OUTPUT OPTIONS...: INPUT relative to this folder, OUTPUT a
# file name in OUT_DIR.
convert() {
    input=$1
    output=$2
    shift 2
    echo "== gridport $* $input $output"
    if "$program" "$@" "$here/$input" "$out_dir/$output"; then
        echo "   wrote $out_dir/$output"
    else
        echo "   gridport failed on $input (status $?)"
        status=1
    fi
}

# ANSYS archives.
for input in "$here"/*.ans; do
    [ -f "$input" ] || continue
    name=$(basename "$input" .ans)
    convert "$name.ans" "$name.cas" -tANSYS
done

# PELVAN neutral file with boundary sets, a periodic pair and a non-conformal
# interface, also written as a VEDRA neutral file; a VEDRA neutral file.
convert coupled.neu coupled.cas -tPELVAN
convert coupled.neu coupled.VDNEUT -tPELVAN -oVEDRA7
convert mixed.VDNEUT mixed-vedra.cas -tVEDRA7

# The gmsh-written box in I-DEAS universal form and as NASTRAN bulk data in
# small and large fields; a PATRAN neutral block.
convert box.unv box-ideas.cas -tIDEAS
convert box.nas box-nastran.cas -tNASTRAN
convert box_large.nas box_large-nastran.cas -tNASTRAN
convert block.neu block-patran.cas -tPATRAN

# Surfaces (the facets of STL and KTL share no vertices, so -m joins them) and
# small volume meshes of HyperMesh, TECPLOT, Pro/ENGINEER and Open Inventor.
convert gmsh/sphere.txt.stl sphere-txt.cas -surface -m -tSTL
convert gmsh/sphere.bin.stl sphere-bin.cas -surface -m -tSTL
convert gmsh/box.multi.stl box-multi.cas -surface -m -tSTL
convert tetra.ktl tetra.cas -surface -m -tKTL
convert duct.hma duct.cas -tHYPER
convert tets.tec tets.cas -tTECPLOT
convert bricks.fnf bricks.cas -tPROE
convert cube.oiv cube.cas -surface -tOIV

# A CFX-4 grid of two glued blocks with patches, a STAR16 file with a couple,
# a two-block PLOT3D grid in binary records and its text twin, and gmsh's
# PLOT3D text grid of a transfinite box.
convert glued.geo glued.cas -tCFX
convert coupled.16 coupled-star16.cas -tSTAR16
convert blocks_b.unf blocks_b.cas -tPLOT3DB
convert blocks_f.unf blocks_f.cas -tPLOT3DF
convert box.p3d box-plot3d.cas -tPLOT3DF
# Meshes as a user makes them with gmsh: a 3-D channel with a boundary layer
# of wedges and hexahedra, pyramids and tetrahedra, in I-DEAS and NASTRAN form
# and its surface as STL; a 2-D channel with a profile; a structured duct as
# binary PLOT3D.
convert gmsh/mixed.unv mixed-ideas.cas -tIDEAS
convert gmsh/mixed_large.nas mixed-nastran.cas -tNASTRAN
convert gmsh/mixed.txt.stl mixed-stl.cas -surface -m -tSTL
convert gmsh/profile.nas profile-nastran.cas -d2 -tNASTRAN
convert gmsh/duct.bin.p3d duct-plot3d.cas -tPLOT3DB
# The forms of tools' own layouts: binary STL of one solid per surface, VRML
# with its indices joined by commas, PLOT3D in double precision.
convert gmsh/mixed.multi.bin.stl mixed-multi-stl.cas -surface -m -tSTL
convert gmsh/mixed.wrl mixed-vrml.cas -surface -m -tOIV
convert gmsh/duct.dbl.p3d duct-double-plot3d.cas -tPLOT3DB
# The binary grid and its text twin give the same case file but for the title,
# which names the format.
if [ "$(tail -n +2 "$out_dir/blocks_b.cas" | cksum)" = "$(tail -n +2 "$out_dir/blocks_f.cas" | cksum)" ]; then
    echo "   blocks_b.cas and blocks_f.cas agree after their titles"
else
    echo "   blocks_b.cas and blocks_f.cas differ"
    status=1
fi

exit $status
