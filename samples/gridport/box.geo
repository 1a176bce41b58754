// A 2 x 1 x 1 box of tetrahedra: the fluid volume and three named boundary
// surfaces. The physical ids are given, so that the NASTRAN property ids are
// the same numbers: inlet 1 (x = 0), outlet 2 (x = 2), walls 3, fluid 10.
// The mesh size can be set with -setnumber size VALUE.
If (!Exists(size))
  size = 0.5;
EndIf
Point(1) = {0, 0, 0, size};
Point(2) = {2, 0, 0, size};
Point(3) = {2, 1, 0, size};
Point(4) = {0, 1, 0, size};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
// sides[0] the top, sides[1] the volume, sides[2..5] the sides on lines 1..4
sides[] = Extrude {0, 0, 1} { Surface{1}; };
Physical Surface("inlet", 1) = {sides[5]};
Physical Surface("outlet", 2) = {sides[3]};
Physical Surface("walls", 3) = {1, sides[0], sides[2], sides[4]};
Physical Volume("fluid", 10) = {sides[1]};
