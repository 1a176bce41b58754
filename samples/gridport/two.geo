// Two transfinite blocks side by side in x, sharing one face:
// 2 x 3 x 2 cells and 4 x 3 x 2 cells.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 1, 1, 0.5};
Box(2) = {1, 0, 0, 2, 1, 0.5};
BooleanFragments{ Volume{1}; Delete; }{ Volume{2}; Delete; }
cs[] = Curve{:};
For c In {0 : #cs[] - 1}
  bb[] = BoundingBox Curve{cs[c]};
  If (bb[3] - bb[0] > 1e-3)
    Transfinite Curve{cs[c]} = (bb[0] > 0.5) ? 5 : 3;
  EndIf
  If (bb[4] - bb[1] > 1e-3)
    Transfinite Curve{cs[c]} = 4;
  EndIf
  If (bb[5] - bb[2] > 1e-3)
    Transfinite Curve{cs[c]} = 3;
  EndIf
EndFor
Transfinite Surface{:};
Recombine Surface{:};
Transfinite Volume{:};
Physical Volume("blocks") = {1, 2};
