// Small helpers shared by the face, zone and cell stages (faces.h): index
// checks and the parallel pass over the items of the model.
#pragma once

#include "converters/parallel/piece_runner.h"
#include "gridport/core/mesh_model.h"

#include <cstddef>

namespace gridport {

inline bool node_ok(const Mesh_Model &model, int index) {
    return index >= 0 && index < model.node_count();
}

inline bool element_ok(const Mesh_Model &model, int index) {
    return index >= 0 && index < model.element_count();
}

inline bool zone_ok(const Mesh_Model &model, int zone) {
    return zone >= 0 && zone < model.group_count();
}

// The items a piece of the parallel passes over faces or elements holds.
constexpr std::size_t ITEMS_PER_PIECE = 32768;

// Runs visit(i) for every item index i below count, in pieces on several
// threads; visit must only change item i.
template <class Visit> void for_each_item(std::size_t count, const Visit &visit) {
    parallel::for_each_range(count, ITEMS_PER_PIECE,
                             [&](std::size_t begin, std::size_t end, std::size_t) {
                                 for (std::size_t i = begin; i < end; ++i)
                                     visit(i);
                             });
}

} // namespace gridport
