// The geometry codes of the VEDRA neutral file's element groups, shared by
// its reader and its writer.
#pragma once

#include "gridport/core/mesh_model.h"

namespace gridport {

// Geometry codes of the file's element groups, by element kind (-1 for
// kind 7, which the file cannot hold).
inline constexpr int VEDRA_GEOMETRY[KIND_INVALID + 1] = {0, 2, 1, 5, 6, 4, 3, -1};

// The element kind of a geometry code; -1 for a code the file does not use.
int Vedra_Kind(int geometry_code);

} // namespace gridport
