// Records appended to the model in bulk. A reader that parses its input in
// pieces on several threads hands a run of pieces over at once: the model
// grows once for the run, and each piece's nodes and elements go into slots
// of their own, in file order, written on any thread. Only what Add_Node
// and Add_Element would store without a word goes in this way; a piece
// with a record that needs a message is added one record at a time.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "gridport/core/mesh_model.h"

namespace gridport {

// The nodes and elements a piece adds.
struct Bulk_Counts {
    std::size_t nodes = 0;
    std::size_t elements = 0;
};

// Room at the end of the model for the records of a run of pieces.
class Bulk_Room {
  public:
    explicit Bulk_Room(Mesh_Model &model) : model_(model) {}

    // Grows the model by the records of pieces (in file order); expected:
    // how many more the rest of the input is likely to add, reserved (not
    // touched) when the model must grow anyway, so that it seldom moves.
    // false when memory is short: the model is as it was, and the records
    // are to be added one at a time (whose messages say so).
    bool make(std::span<const Bulk_Counts> pieces, Bulk_Counts expected = {});
    // The first slots of piece number piece.
    Node *nodes(std::size_t piece) { return model_.nodes.data() + starts_[piece].nodes; }
    Element *elements(std::size_t piece) {
        return model_.elements.data() + starts_[piece].elements;
    }
    // Keeps the records of the pieces before piece only: the model ends
    // where that piece's slots begin.
    void keep_before(std::size_t piece);

  private:
    Mesh_Model &model_;
    std::vector<Bulk_Counts> starts_; // the model's counts where each piece begins, and after
};

// Writes the node into its slot when Add_Node would store it without a
// message; false otherwise (the slot is left as it is).
bool Put_Plain_Node(Node &slot, int id, double x, double y, double z);
// The same for an element and Add_Element (Check_Element finds nothing).
bool Put_Plain_Element(Element &slot, int id, int kind, const int *node_ids);

} // namespace gridport
