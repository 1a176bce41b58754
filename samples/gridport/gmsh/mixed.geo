// A 2 x 1 x 1 channel with a boundary layer on its floor: three layers of
// wedges over the triangles of the floor's first half and of hexahedra over
// the quadrilaterals of its second half; tetrahedra fill the rest, with
// pyramids on the quadrilaterals at the top of the hexahedra. Physical
// groups: inlet 1 (x = 0), outlet 2 (x = 2), walls 3 (the floor, the roof
// and both sides: twelve surfaces), fluid 10 (the four volumes).
SetFactory("OpenCASCADE");
layer = 0.1;
Rectangle(1) = {0, 0, 0, 1, 1};
Rectangle(2) = {1, 0, 0, 1, 1};
BooleanFragments{ Surface{1}; Delete; }{ Surface{2}; Delete; }
Recombine Surface{2};
// Each extrusion lists the top surface, the volume, then the sides.
lay[] = Extrude {0, 0, layer} { Surface{1, 2}; Layers{3}; Recombine; };
Extrude {0, 0, 1 - layer} { Surface{lay[0], lay[6]}; }
e = 1e-6;
Physical Surface("inlet", 1) = Surface In BoundingBox{-e, -e, -e, e, 1 + e, 1 + e};
Physical Surface("outlet", 2) = Surface In BoundingBox{2 - e, -e, -e, 2 + e, 1 + e, 1 + e};
walls[] = Surface In BoundingBox{-e, -e, -e, 2 + e, 1 + e, e};
walls[] += Surface In BoundingBox{-e, -e, 1 - e, 2 + e, 1 + e, 1 + e};
walls[] += Surface In BoundingBox{-e, -e, -e, 2 + e, e, 1 + e};
walls[] += Surface In BoundingBox{-e, 1 - e, -e, 2 + e, 1 + e, 1 + e};
Physical Surface("walls", 3) = walls[];
Physical Volume("fluid", 10) = Volume{:};
Mesh.MeshSizeMin = 0.35;
Mesh.MeshSizeMax = 0.35;
