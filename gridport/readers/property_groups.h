// Zoning by property ids, shared by the readers whose elements carry one
// (NASTRAN, PATRAN).
#pragma once

#include <cstddef>

#include "gridport/core/mesh_model.h"

namespace gridport {

// Adds the element, then puts it into group property_id when the run zones
// by property ids and the id is not 0: the element itself when its kind has the
// dimension of the run's cells (the dimension minus 1 in surface mode), else
// each of its node ids as a node member, recorded as the group's boundary
// element when it is one, so that it claims its own face. 1, or 0 after the
// model's message.
int Add_Zoned_Element(Mesh_Model &model, const Run_Options &options, int id, int kind, int *nodes,
                      int property_id);
// The zoning part of Add_Zoned_Element for the element stored at index
// element (added in bulk, say): 1, or 0 after the model's message.
int Zone_By_Property(Mesh_Model &model, const Run_Options &options, std::size_t element,
                     int property_id);

} // namespace gridport
