#!/bin/sh
# Remakes the samples of meshes as a user makes them with gmsh (made with
# gmsh 4.8.4; another version meshes differently) and the facts the tests
# check their conversions against:
#   mixed.geo    a 3-D channel: a boundary layer of wedges and hexahedra,
#                pyramids, tetrahedra; groups inlet, outlet, walls, fluid
#   profile.geo  a 2-D channel with a profile: triangles and a layer of
#                quadrilaterals; groups inlet, outlet, walls, profile, fluid
#   duct.geo     a transfinite duct of hexahedra (PLOT3D)
# Each mesh is written in every form gmsh writes that gridport reads:
#   NAME.unv                 I-DEAS universal
#   NAME.nas                 NASTRAN bulk data, small fields
#   NAME_large.nas           large fields
#   NAME_free.nas            free (comma-separated) fields
#   NAME.txt.stl NAME.bin.stl                 STL text and binary
#   NAME.multi.stl NAME.multi.bin.stl         STL, one solid per surface
#   NAME.wrl                 VRML 1.0 (coordinate list and indexed face sets)
#   duct.p3d                 PLOT3D text
#   duct.bin.p3d duct.dbl.p3d  the same grid as binary records in single and
#                            double precision (gmsh writes PLOT3D as text
#                            only; mesh_facts.py rewrites its numbers)
#   NAME.facts               cells, groups and volume (mesh_facts.py)
# The NASTRAN property ids are the physical ids (Mesh.SaveElementTagType 2).
#   sh make_meshes.sh        (GMSH names another gmsh program)
set -e
cd "$(dirname "$0")"
gmsh=${GMSH:-gmsh}
version=$("$gmsh" --version 2>&1)
[ "$version" = 4.8.4 ] || echo "make_meshes.sh: gmsh $version; the samples were made with 4.8.4" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gmsh's MeshVolume plugin figure of a mesh file: mesh_volume FILE DIMENSION
cat >"$work/volume.geo" <<'EOF'
Plugin(MeshVolume).Dimension = dim;
Plugin(MeshVolume).PhysicalGroup = -1;
Plugin(MeshVolume).Run;
Printf("%.17g", View[PostProcessing.NbViews - 1].Max) > out;
EOF
mesh_volume() {
    "$gmsh" "$1" "$work/volume.geo" -setnumber dim "$2" -setstring out "$work/volume.txt" \
        -parse_and_exit -v 0
    cat "$work/volume.txt"
}

# save MESH FORMAT OUTPUT [options...]: one more form of a meshed file.
save() {
    mesh=$1
    format=$2
    output=$3
    shift 3
    "$gmsh" "$mesh" -save -format "$format" "$@" -o "$output" -v 0
}

for name_dimension in mixed:3 profile:2; do
    name=${name_dimension%:*}
    dimension=${name_dimension#*:}
    mesh=$work/$name.msh
    "$gmsh" "$name.geo" -"$dimension" -format msh2 -o "$mesh" -v 0
    save "$mesh" unv "$name.unv"
    save "$mesh" bdf "$name.nas" -setnumber Mesh.SaveElementTagType 2 -setnumber Mesh.BdfFieldFormat 1
    save "$mesh" bdf "${name}_large.nas" -setnumber Mesh.SaveElementTagType 2 \
        -setnumber Mesh.BdfFieldFormat 2
    save "$mesh" bdf "${name}_free.nas" -setnumber Mesh.SaveElementTagType 2 \
        -setnumber Mesh.BdfFieldFormat 0
    save "$mesh" stl "$name.txt.stl"
    save "$mesh" stl "$name.bin.stl" -setnumber Mesh.Binary 1
    save "$mesh" stl "$name.multi.stl" -setnumber Mesh.StlOneSolidPerSurface 1
    save "$mesh" stl "$name.multi.bin.stl" -setnumber Mesh.StlOneSolidPerSurface 1 \
        -setnumber Mesh.Binary 1
    save "$mesh" wrl "$name.wrl"
    python3 mesh_facts.py facts "$mesh" "$dimension" "$(mesh_volume "$mesh" "$dimension")" \
        "$version" "$name.facts"
done

"$gmsh" -3 duct.geo -format p3d -o duct.p3d -v 0
"$gmsh" -3 duct.geo -format msh2 -o "$work/duct.msh" -v 0
python3 mesh_facts.py p3d duct.p3d duct.bin.p3d single
python3 mesh_facts.py p3d duct.p3d duct.dbl.p3d double
python3 mesh_facts.py facts "$work/duct.msh" 3 "$(mesh_volume "$work/duct.msh" 3)" "$version" \
    duct.facts
