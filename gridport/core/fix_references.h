// Reference fixing: file ids of nodes and elements become array indices,
// with optional merging of coincident nodes.
#pragma once

#include <vector>

#include "gridport/core/mesh_model.h"

namespace gridport {

// A map from file ids (non-negative ints) to values. Ids that are dense
// enough use a plain array indexed by id; widely scattered ids use a sorted
// table of the ids present, so that one huge id never costs a huge array.
// Every id has a slot (its position in the map) through which the values
// are reached; an id that was not given at build time has no slot.
class Id_Map {
  public:
    // ids: the ids to map (any order, repeats allowed); fill: initial value.
    // Returns false when memory is short.
    bool Build(const std::vector<int> &ids, int largest_id, int fill);
    // The slot of an id, -1 when the id has none.
    int Slot(int id) const {
        if (id < 0) return -1;
        if (dense_) return id < static_cast<int>(values_.size()) ? id : -1;
        return sparse_slot(id);
    }
    // The value of an id, -1 when the id has no slot.
    int Get(int id) const {
        int s = Slot(id);
        return s < 0 ? -1 : values_[static_cast<std::size_t>(s)];
    }
    int &At_Slot(int slot) { return values_[static_cast<std::size_t>(slot)]; }
    int Slot_Count() const { return static_cast<int>(values_.size()); }
    // The id of a slot.
    int Slot_Id(int slot) const { return dense_ ? slot : ids_[static_cast<std::size_t>(slot)]; }
    bool Dense() const { return dense_; }
    // The first slot whose id is above id (Slot_Count when none is): the
    // slots of the ids up to id come before it, as slots are in id order.
    int Slot_Above(int id) const;

  private:
    int sparse_slot(int id) const;

    bool dense_ = true;
    std::vector<int> ids_; // sorted, unique (sparse form only)
    std::vector<int> values_;
};

// Merges every node that lies within the tolerance of a lower-index node
// that still represents itself, then compacts the node array and updates the
// node map. Writes " merged %d nodes (%d remain)". 1, or 0 when memory is short.
int Merge_Nodes(Mesh_Model &model, double tolerance, Id_Map &node_map);

// Surface mode: quadrilaterals with a collapsed edge become triangles, other
// collapsed quadrilaterals and triangles become invalid (kind 7).
void Collapse_Surface_Elements(Mesh_Model &model);

// After node merging: an element whose nodes were all different but are no
// longer becomes invalid (kind 7), so that it is dropped instead of written
// as a collapsed cell; in surface mode a quadrilateral that keeps three
// corners is left for Collapse_Surface_Elements to make a triangle. Writes
// a warning that counts the dropped elements; 0 after an error when merging
// collapsed every element of the output's dimension.
int Drop_Merged_Collapses(Mesh_Model &model, const Run_Options &options, const Id_Map &node_map);

} // namespace gridport
