// The steps of the core after reading: reference fixing, and the model
// stages run before a writer.
#pragma once

#include "gridport/core/mesh_model.h"

namespace gridport {

// Turns file ids into indices, optionally merging coincident nodes.
// 1 on success, 0 on failure (after its message).
int Fix_References(Mesh_Model &model, const Run_Options &options);

// Gives memory that was freed back to the system. The allocator keeps large
// free stretches (the reader's scratch, the tables of a finished step) for
// later use; the big arrays made next are allocated apart from them, so they
// would only add to the peak of the run.
void Release_Freed_Memory();

// What a stage returns beyond 1 (done) and 0 (failed after its message; the
// run then ends with the driver's failure line): failed after a message that
// ends the program at once, with status 1 and no further line.
constexpr int STAGE_ENDS_PROGRAM = 2;

// The model stages run before a writer (one per writer row), each 1 on
// success, 0 after its message, or STAGE_ENDS_PROGRAM.
// Every face-making step: Make_Faces, Apply_Groups (with the default
// groups), Couple_Faces, Remove_Invalid_Elements, Link_Zones, Order_Cells.
int Prepare_Faces_And_Zones(Mesh_Model &model, const Run_Options &options);
// Zones without faces: Apply_Groups (with the default groups), Link_Zones.
int Prepare_Zones(Mesh_Model &model, const Run_Options &options);

} // namespace gridport
