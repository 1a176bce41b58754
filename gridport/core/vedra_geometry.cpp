// The element kinds of the VEDRA geometry codes.
#include "gridport/core/vedra_geometry.h"

namespace gridport {

int Vedra_Kind(int geometry_code) {
    for (int kind = 0; kind < KIND_INVALID; ++kind)
        if (VEDRA_GEOMETRY[kind] == geometry_code) return kind;
    return -1;
}

} // namespace gridport
