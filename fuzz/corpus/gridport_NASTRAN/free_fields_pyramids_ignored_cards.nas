$ free-field and fixed cards, pyramids, cards not read
BEGIN BULK
GRID,1,,0.0,0.0,0.0
GRID,2,0,1.0,0.0,0.0
GRID*,3,,1.0,1.0,*G3
*G3,0.0
GRID*   4               0               0.0             1.0
*       0.0
GRID,5,0,0.5,0.5,1.0+0
GRID    6       0       0.5     0.5     -1.0
CPYRAM,1,10,1,2,3,4,5
CPYRAM  2       10      4       3       2       1       6
CHEXA,3,10,1,2,3,4,5,5,+E3
+E3,5,5
CTRIA3,4,1,1,2,5
CQUAD8  5       1       1       2       3       4
CROD,6,1,1,2
CORD2R  1
CTETRA* 7               10              1               2
*       3               5
ENDDATA
