// A 3 x 1 channel with an elliptic profile (chord 0.8, thickness 0.14, at
// an angle of 8 degrees): triangles round the profile, quadrilaterals in the
// last third (x > 2). Physical groups: inlet 1 (x = 0), outlet 2 (x = 3),
// walls 3 (y = 0 and y = 1: four curves), profile 4, fluid 10.
SetFactory("OpenCASCADE");
Rectangle(1) = {0, 0, 0, 2, 1};
Rectangle(2) = {2, 0, 0, 1, 1};
Disk(3) = {1, 0.5, 0, 0.4, 0.07};
Rotate {{0, 0, 1}, {1, 0.5, 0}, -8 * Pi / 180} { Surface{3}; }
BooleanDifference(4) = { Surface{1}; Delete; }{ Surface{3}; Delete; };
BooleanFragments{ Surface{4}; Delete; }{ Surface{2}; Delete; }
e = 1e-6;
wake[] = Surface In BoundingBox{2 - e, -e, -e, 3 + e, 1 + e, e};
Recombine Surface{wake[]};
Physical Curve("inlet", 1) = Curve In BoundingBox{-e, -e, -e, e, 1 + e, e};
Physical Curve("outlet", 2) = Curve In BoundingBox{3 - e, -e, -e, 3 + e, 1 + e, e};
walls[] = Curve In BoundingBox{-e, -e, -e, 3 + e, e, e};
walls[] += Curve In BoundingBox{-e, 1 - e, -e, 3 + e, 1 + e, e};
Physical Curve("walls", 3) = walls[];
Physical Curve("profile", 4) = Curve In BoundingBox{0.5, 0.3, -e, 1.5, 0.7, e};
Physical Surface("fluid", 10) = Surface{:};
Mesh.MeshSizeMin = 0.04;
Mesh.MeshSizeMax = 0.15;
Mesh.MeshSizeFromCurvature = 16;
