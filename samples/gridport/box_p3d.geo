// One transfinite box of 3 x 2 x 4 cells (4 x 3 x 5 points).
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 1, 2, 1.5};
n[] = {4, 3, 5};             // points along x, y, z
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
Physical Volume("box") = {1};
