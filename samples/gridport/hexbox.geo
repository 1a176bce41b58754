// A unit cube of n x n x n hexahedra (transfinite, recombined); n can be set
// with -setnumber n VALUE. Groups: inlet (x = 0), outlet (x = 1), walls, fluid.
// make_hexbox.sh writes it as an I-DEAS universal file; the gridport bench
// meshes it with n = 100 (1,000,000 hexahedra).
If (!Exists(n))
  n = 10;
EndIf
Point(1) = {0, 0, 0};
Point(2) = {1, 0, 0};
Point(3) = {1, 1, 0};
Point(4) = {0, 1, 0};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
Transfinite Curve{1, 2, 3, 4} = n + 1;
Transfinite Surface{1};
Recombine Surface{1};
sides[] = Extrude {0, 0, 1} { Surface{1}; Layers{n}; Recombine; };
Physical Surface("inlet", 1) = {sides[5]};
Physical Surface("outlet", 2) = {sides[3]};
Physical Surface("walls", 3) = {1, sides[0], sides[2], sides[4]};
Physical Volume("fluid", 10) = {sides[1]};
