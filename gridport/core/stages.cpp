// The model stages run before a writer, in their fixed order.
#include "gridport/core/stages.h"

#include "gridport/core/faces.h"

namespace gridport {

int Prepare_Faces_And_Zones(Mesh_Model &model, const Run_Options &options) {
    Default_Zones zones;
    const int made = Make_Faces(model, options);
    if (made != 1) return made;
    return Apply_Groups(model, options, zones) && Couple_Faces(model, options, zones) &&
           Remove_Invalid_Elements(model, options) && Link_Zones(model, options) &&
           Order_Cells(model, options);
}

int Prepare_Zones(Mesh_Model &model, const Run_Options &options) {
    Default_Zones zones;
    return Apply_Groups(model, options, zones) && Link_Zones(model, options);
}

} // namespace gridport
