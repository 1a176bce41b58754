// Zoning by property ids.
#include "gridport/readers/property_groups.h"

namespace gridport {

// Stores an element and sorts it into the group of its property id. The zoning step gets the index
// of the last element of the model, so it must run right after the add, before another element is
// appended.
int Add_Zoned_Element(Mesh_Model &model, const Run_Options &options, int id, int kind, int *nodes,
                      int property_id) {
    if (!model.Add_Element(id, kind, nodes)) return 0;
    return Zone_By_Property(model, options, model.elements.size() - 1, property_id);
}

int Zone_By_Property(Mesh_Model &model, const Run_Options &options, std::size_t index,
                     int property_id) {
    if (property_id == 0 || options.zoning_method != ZONING_ID) return 1;
    // The element as stored: a degenerate wedge has become a pyramid there.
    const Element &element = model.elements[index];
    // In a volume run (dimension 3) a triangle gives 2 and falls through to its nodes; in surface
    // mode it gives 2 + 1 = 3 and joins as an element.
    const int cell_dimension = Kind_Dimension(element.kind) + (options.surface ? 1 : 0);
    if (cell_dimension == options.dimension)
        return model.Add_Group_Member(property_id, MEMBER_ELEMENT, element.id) != 0;
    for (int k = 0; k < Kind_Nodes(element.kind); ++k)
        if (model.Add_Group_Member(property_id, MEMBER_NODE,
                                   element.nodes[static_cast<std::size_t>(k)]) == 0)
            return 0;
    if (!Is_Boundary_Kind(element.kind, options)) return 1;
    return model.Add_Boundary_Element(property_id, static_cast<int>(index)) != 0;
}

} // namespace gridport
