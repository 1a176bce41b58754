// Records added in bulk: a slot takes exactly the elements and nodes that
// Add_Element and Add_Node store as given without a word, and the room of
// a run of pieces lies in file order, piece after piece, and can be cut
// back to the pieces before one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridport/core/bulk_add.h"
#include "gridport/core/mesh_model.h"

using namespace gridport;

namespace {

struct Element_Case {
    const char *name;
    int id;
    int kind;
    std::vector<int> nodes;
};

void PrintTo(const Element_Case &c, std::ostream *os) {
    *os << c.name;
}

class Plain_Element : public ::testing::TestWithParam<Element_Case> {};

// Put into a slot when, and only when, a verbose Add_Element says nothing
// and stores it as given; then the slot holds what Add_Element stores.
TEST_P(Plain_Element, PutExactlyWhenAddElementIsSilent) {
    const Element_Case &c = GetParam();
    std::vector<int> added = c.nodes;
    added.resize(MAX_ELEMENT_NODES, 0);
    Mesh_Model model;
    model.verbose = true;
    testing::internal::CaptureStderr();
    const int result = model.Add_Element(c.id, c.kind, added.data());
    const std::string said = testing::internal::GetCapturedStderr();
    const bool silent = result == 1 && said.empty();

    std::vector<int> put = c.nodes;
    put.resize(MAX_ELEMENT_NODES, 0);
    Element slot;
    EXPECT_EQ(Put_Plain_Element(slot, c.id, c.kind, put.data()), silent) << said;
    if (!silent) return;
    const Element &stored = model.elements.back();
    EXPECT_EQ(slot.id, stored.id);
    EXPECT_EQ(slot.kind, stored.kind);
    EXPECT_EQ(slot.nodes, stored.nodes);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, Plain_Element,
    ::testing::Values(Element_Case{"hex", 7, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}},
                      Element_Case{"tet_of_id_0", 0, KIND_TET, {9, 8, 7, 6}},
                      Element_Case{"line", 3, KIND_LINE, {4, 5}},
                      Element_Case{"invalid_kind_stored", 5, KIND_INVALID, {}},
                      Element_Case{"negative_id", -1, KIND_TRI, {1, 2, 3}},
                      Element_Case{"kind_out_of_range", 4, 9, {1, 2, 3}},
                      Element_Case{"negative_node", 4, KIND_QUAD, {1, 2, -3, 4}},
                      Element_Case{"repeated_hex_node", 4, KIND_HEX, {1, 2, 3, 3, 5, 6, 7, 8}},
                      Element_Case{"repeated_far_apart", 4, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 1}},
                      Element_Case{"wedge_to_pyramid", 4, KIND_WEDGE, {1, 2, 3, 1, 5, 6}},
                      Element_Case{"repeated_line_node", 4, KIND_LINE, {2, 2}},
                      Element_Case{"unused_positions_repeat", 4, KIND_TRI, {1, 2, 3, 3, 3}}),
    [](const ::testing::TestParamInfo<Element_Case> &info) {
        return std::string(info.param.name);
    });

TEST(Plain_Node, PutUnlessTheIdIsNegative) {
    Node slot;
    EXPECT_TRUE(Put_Plain_Node(slot, 0, 1.5, -2.0, 3.25));
    EXPECT_EQ(slot.id, 0);
    EXPECT_EQ(slot.x, 1.5);
    EXPECT_EQ(slot.y, -2.0);
    EXPECT_EQ(slot.z, 3.25);
    Node refused;
    EXPECT_FALSE(Put_Plain_Node(refused, -4, 0, 0, 0));
    EXPECT_EQ(refused.id, 0);
}

// The pieces' slots follow one another after what the model held, and the
// room cut back before a piece ends the model there.
TEST(Bulk_Room, SlotsInFileOrderAndCutBack) {
    Mesh_Model model;
    ASSERT_EQ(model.Add_Node(1, 0, 0, 0), 1);
    int nodes[MAX_ELEMENT_NODES] = {1, 1};
    testing::internal::CaptureStderr();
    ASSERT_EQ(model.Add_Element(1, KIND_LINE, nodes), 1);
    testing::internal::GetCapturedStderr();
    const std::vector<Bulk_Counts> pieces = {{3, 0}, {0, 2}, {5, 4}, {0, 0}, {1, 1}};
    Bulk_Room room(model);
    ASSERT_TRUE(room.make(pieces, {1000, 1000}));
    ASSERT_EQ(model.nodes.size(), 10u);
    ASSERT_EQ(model.elements.size(), 8u);
    std::size_t node = 1, element = 1;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(room.nodes(k), model.nodes.data() + node) << k;
        EXPECT_EQ(room.elements(k), model.elements.data() + element) << k;
        node += pieces[k].nodes;
        element += pieces[k].elements;
    }
    // The new slots hold records as made, to be filled.
    EXPECT_EQ(model.elements[7].kind, KIND_INVALID);
    room.keep_before(2);
    EXPECT_EQ(model.nodes.size(), 4u);
    EXPECT_EQ(model.elements.size(), 3u);
    EXPECT_EQ(model.elements[0].id, 1);
}

} // namespace
