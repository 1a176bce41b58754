// A transfinite duct of hexahedra, 0.5 x 0.4 x 3 with 4 x 3 x 16 points.
// gmsh's PLOT3D blocks run i along z here, so every line of the text file
// holds 16 numbers (more than 255 characters). The physical volume makes
// gmsh write the volume block only.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 0.5, 0.4, 3};
n[] = {4, 3, 16};            // points along x, y, z
cs[] = Curve{:};
For c In {0 : #cs[] - 1}
  bb[] = BoundingBox Curve{cs[c]};
  For d In {0 : 2}
    If (bb[d + 3] - bb[d] > 1e-3)
      Transfinite Curve{cs[c]} = n[d];
    EndIf
  EndFor
EndFor
Transfinite Surface{:};
Recombine Surface{:};
Transfinite Volume{1};
Physical Volume("duct", 1) = {1};
