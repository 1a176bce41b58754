// Faces, couplings and zoning: the steps that turn the element-based model
// into the face-based description of the case file. Each returns 1, or 0
// after writing its message (Make_Faces also STAGE_ENDS_PROGRAM, stages.h).
#pragma once

#include "gridport/core/mesh_model.h"
#include "gridport/core/stages.h"

namespace gridport {

// Signed measure of an element: the area of a counter-clockwise polygon in
// two dimensions, minus the volume of a solid whose face-table faces turn
// their right-hand normals outward in three. A face whose node count has no
// area rule (the face table has none) sets *area_unknown, when given, and
// gives 0.
double Signed_Measure(const Mesh_Model &model, const Element &element, int dimension,
                      bool *area_unknown = nullptr);

// Zone indices of the four default groups, fixed by Apply_Groups (-1 until
// then) and used by Couple_Faces: default-fluid (default-wall in surface
// mode), default-interior, default-exterior, parent.
struct Default_Zones {
    int cell = -1;
    int interior = -1;
    int exterior = -1;
    int parent = -1;
};

int Make_Faces(Mesh_Model &model, const Run_Options &options);
int Apply_Groups(Mesh_Model &model, const Run_Options &options, Default_Zones &zones);
int Create_Default_Groups(Mesh_Model &model, const Run_Options &options);
int Couple_Faces(Mesh_Model &model, const Run_Options &options, const Default_Zones &zones);
int Remove_Invalid_Elements(Mesh_Model &model, const Run_Options &options);
int Link_Zones(Mesh_Model &model, const Run_Options &options);
int Order_Cells(Mesh_Model &model, const Run_Options &options);

// The face index of face number f of element e, or -1 when the element or
// the face number is out of range or the face was never built. An element
// face that face making did not keep (Element_Faces) is found again by its
// nodes, in a pass over the faces: for the dumps, tools and tests.
int Element_Face(const Mesh_Model &model, int e, int f);

// The diagnostic dumps written by Couple_Faces (error stream).
void Dump_Face(const Mesh_Model &model, int face);
void Dump_Element(const Mesh_Model &model, int element);

} // namespace gridport
