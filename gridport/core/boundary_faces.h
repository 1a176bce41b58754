// The faces that groups claim in a volume run (apply_groups.cpp): a
// boundary element claims the face with its own nodes, and a node group the
// faces whose nodes it all holds, those with a cell on each side only when
// it claims no face on the boundary.
#pragma once

#include "gridport/core/mesh_model.h"

namespace gridport {

// Volume mode: the groups below n, in index order, claim their faces (a
// face keeps the last group that claims it). A boundary element is an
// element member of a boundary kind, or a group's recorded boundary element;
// the one whose nodes match no face claims the faces on the boundary whose
// nodes the group's such elements all hold. One warning per node group for
// the faces with a cell on each side that it holds but does not take.
// 1, or 0 after the message when memory is short.
int Claim_Group_Faces(Mesh_Model &model, const Run_Options &options, int n);

} // namespace gridport
