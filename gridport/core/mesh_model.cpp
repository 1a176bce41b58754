// The mesh model's operations and the post-read check.
#include "gridport/core/mesh_model.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "converters/progress/progress_line.h"

namespace gridport {

namespace {

// Builds up the mesh in memory as input is read and answers questions about element kinds through
// fixed tables. The Add_ methods append nodes, elements, groups, couples and faces to the model's
// arrays; they check their input first, then report a refusal or a memory shortage on stderr and
// return 0. Element nodes pass through Check_Element, and through a repair scan when some repeat,
// before they are stored. Check_Mesh is for the time after reading: it prints a summary, settles
// groups of mixed content and rejects a mesh without usable content. Zone_Elements and Zone_Faces
// give views into the ordering arrays.
bool element_ok_for_face(const Mesh_Model &model, int e) {
    return e >= 0 && e < model.element_count();
}

// Indexed by kind, so the order must follow the kind constants. The empty last entry belongs to
// KIND_INVALID, which valid_kind lets through.
constexpr const char *kind_names[8] = {"line", "tri", "quad", "tet", "pyramid", "wedge", "hex", ""};

// A fixed set of characters rather than std::isspace, so the result does not depend on the locale
// and a negative char is no problem.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// KIND_INVALID itself passes: it has its own entry in the per-kind tables. Code that needs a real
// shape must test against KIND_HEX instead, as Face_Node_Count does.
bool valid_kind(int kind) {
    return kind >= 0 && kind <= KIND_INVALID;
}

} // namespace

int Kind_Nodes(int kind) {
    return valid_kind(kind) ? KIND_NODES[kind] : 0;
}
int Kind_Faces(int kind) {
    return valid_kind(kind) ? KIND_FACES[kind] : 0;
}
// Whatever is not a line, triangle or quadrilateral gives 3, KIND_INVALID and values outside the
// tables included, so the result alone does not prove that a kind is usable.
int Kind_Dimension(int kind) {
    if (kind == KIND_LINE) return 1;
    if (kind == KIND_TRI || kind == KIND_QUAD) return 2;
    return 3;
}
const char *Kind_Name(int kind) {
    return valid_kind(kind) ? kind_names[kind] : "";
}

// The kind is tested before KIND_FACES is read, and the face before FACE_TABLE is read. A bad kind
// or face gives 0 nodes, which Face_Node relies on.
int Face_Node_Count(int kind, int face) {
    if (kind < 0 || kind > KIND_HEX || face < 0 || face >= KIND_FACES[kind]) return 0;
    return FACE_TABLE[kind][face].count;
}

// Since Face_Node_Count gives 0 for a bad kind or face, the one test on j also covers those cases
// and the answer is -1.
int Face_Node(int kind, int face, int j) {
    if (j < 0 || j >= Face_Node_Count(kind, face)) return -1;
    return FACE_TABLE[kind][face].node[j];
}

// True for kinds one dimension below the run's: lines in a 2D run, triangles and quadrilaterals in
// a 3D run. In surface mode no kind counts as boundary.
bool Is_Boundary_Kind(int kind, const Run_Options &options) {
    return !options.surface && kind >= 0 && kind < KIND_INVALID &&
           Kind_Dimension(kind) == options.dimension - 1;
}

bool Planar_Elements(int dimension, bool surface) {
    return surface || dimension == 2;
}

// Only four nodes are ambiguous: a quadrilateral when planar, else a tetrahedron. Counts without a
// kind, such as 7, give -1, which callers must test before using the result as a table index.
int Kind_For_Node_Count(int node_count, bool planar) {
    switch (node_count) {
    case 2:
        return KIND_LINE;
    case 3:
        return KIND_TRI;
    case 4:
        return planar ? KIND_QUAD : KIND_TET;
    case 5:
        return KIND_PYRAMID;
    case 6:
        return KIND_WEDGE;
    case 8:
        return KIND_HEX;
    default:
        return -1;
    }
}

// Works in place and compares each node with the last one kept, so only neighbours merge: {5, 5,
// 6, 7} becomes {5, 6, 7} with result 3, while {5, 6, 5} keeps all three. Entries past the
// returned count hold leftovers.
int Collapse_Repeated_Nodes(int *nodes, int count) {
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        if (kept > 0 && nodes[k] == nodes[kept - 1]) continue;
        nodes[kept++] = nodes[k];
    }
    return kept;
}

// With nodes {10, 20, 30} and positions {2, 0}, corners becomes {30, 10}. The output must not
// overlap the input, because nodes are still being read while corners is written.
void Pick_Nodes(const int *nodes, const int *positions, int count, int *corners) {
    for (int k = 0; k < count; ++k)
        corners[k] = nodes[positions[k]];
}

// Negative ids are refused because an Id_Map has no slot for them. Repeated ids are not looked for
// here.
int Mesh_Model::Add_Node(int id, double x, double y, double z) {
    if (id < 0) {
        std::fprintf(stderr, "Error: negative node id %d.\n", id);
        return 0;
    }
    try {
        Node node;
        node.id = id;
        node.x = x;
        node.y = y;
        node.z = z;
        nodes.push_back(node);
        progress::set_count(progress::NODES, static_cast<std::int64_t>(nodes.size()));
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate nodes.\n", stderr);
        return 0;
    }
    return 1;
}

namespace {

// The first position after i whose node id is that of position i, among
// the first count; count when there is none.
int repeat_of(const int *node_ids, int count, int i) {
    int l = i + 1;
    while (l < count && node_ids[l] != node_ids[i])
        ++l;
    return l;
}

// The message of an element that Add_Element refuses.
void report_refused_element(Element_Check check, int id, int kind, const int *node_ids) {
    // The tests mirror the order in Check_Element, so the message names the first thing that was
    // found wrong.
    if (check == ELEMENT_NEGATIVE_ID) {
        std::fprintf(stderr, "Error: negative element id %d.\n", id);
    } else if (check == ELEMENT_INVALID_KIND) {
        std::fprintf(stderr, "Error: invalid element kind %d (element %d).\n", kind, id);
    } else {
        // This loop has no bound of its own: it ends because the check has already found a
        // negative node among those of the element. Do not call it with ELEMENT_REPEATED_NODE or
        // ELEMENT_PLAIN.
        int i = 0;
        while (node_ids[i] >= 0)
            ++i;
        std::fprintf(stderr, "Error: element %d refers to negative node id %d.\n", id, node_ids[i]);
    }
}

// The degenerate-node scan: the kind is re-read after every step because a
// wedge with a collapsed edge turns into a pyramid. The kind after it.
int scan_degenerate_nodes(int id, int kind, int *node_ids, bool verbose) {
    int duplicates = 0;
    int conversions = 0;
    for (int i = 0; i < KIND_NODES[kind] - 1; ++i) {
        // Finds just the nearest later repeat of node i. A node that occurs three times is met
        // again when the loop reaches its second position.
        const int l = repeat_of(node_ids, KIND_NODES[kind], i);
        if (l >= KIND_NODES[kind]) continue;
        // Positions i and i + 3 are the two ends of an edge joining the wedge's triangles. As the
        // repeat lies below 6, i is at most 2 here, which keeps the index into order within its
        // three rows.
        if (kind == KIND_WEDGE && l == i + 3) {
            if (verbose)
                std::fprintf(stderr, "Warning: converting degenerate wedge %d to pyramid.\n", id);
            // A copy is needed because the reordering overwrites node_ids while it still needs the
            // old values.
            int p[6];
            for (int k = 0; k < 6; ++k)
                p[k] = node_ids[k];
            // Each row lists four base corners and then the apex, which is the merged node. For i
            // = 0, the wedge {7, 8, 9, 7, 10, 11} becomes the pyramid {9, 8, 10, 11, 7}: the
            // repeated 7 is kept once, as the apex.
            static constexpr int order[3][5] = {{2, 1, 4, 5, 3}, {0, 2, 5, 3, 4}, {4, 1, 0, 3, 5}};
            for (int k = 0; k < 5; ++k)
                node_ids[k] = p[order[i][k]];
            // From here on the loop bound and the search use the pyramid's node count, so the
            // stale sixth entry is no longer looked at. The scan goes on from the next position
            // and does not start over.
            kind = KIND_PYRAMID;
            ++conversions;
        }
        ++duplicates;
        // Limits the warnings to one for several plain repeats. A wedge converted at its first
        // repeat has duplicates 1 and conversions 1, so 1 == 2 fails and nothing is printed; a
        // further repeat in the pyramid makes it 2 == 2 and is reported.
        if (duplicates == 1 + conversions)
            std::fprintf(stderr, "Warning: degenerate %s element %d: node %d == node %d (%d).\n",
                         kind_names[kind], id, i, l, node_ids[i]);
    }
    return kind;
}

} // namespace

// The order matters: the kind must be valid before it indexes KIND_NODES, and negative nodes are
// ruled out before repeats are sought. Only the first finding is returned, so
// ELEMENT_REPEATED_NODE also means that id, kind and node signs are in order.
Element_Check Check_Element(int id, int kind, const int *node_ids) {
    if (id < 0) return ELEMENT_NEGATIVE_ID;
    if (!valid_kind(kind)) return ELEMENT_INVALID_KIND;
    const int count = KIND_NODES[kind];
    for (int i = 0; i < count; ++i)
        if (node_ids[i] < 0) return ELEMENT_NEGATIVE_NODE;
    for (int i = 0; i + 1 < count; ++i)
        if (repeat_of(node_ids, count, i) < count) return ELEMENT_REPEATED_NODE;
    return ELEMENT_PLAIN;
}

// A repeated node does not refuse the element: it is stored, perhaps as another kind. The caller's
// node_ids array is rewritten when a wedge becomes a pyramid, so it must be writable and not be
// reused as if unchanged.
int Mesh_Model::Add_Element(int id, int kind, int *node_ids) {
    const Element_Check check = Check_Element(id, kind, node_ids);
    if (check == ELEMENT_NEGATIVE_ID || check == ELEMENT_INVALID_KIND ||
        check == ELEMENT_NEGATIVE_NODE) {
        report_refused_element(check, id, kind, node_ids);
        return 0;
    }
    if (check == ELEMENT_REPEATED_NODE) kind = scan_degenerate_nodes(id, kind, node_ids, verbose);

    try {
        Element element;
        element.id = id;
        element.kind = kind;
        // Uses the kind after the scan, so a converted wedge copies the pyramid's nodes and not
        // the leftover sixth one.
        for (int k = 0; k < KIND_NODES[kind]; ++k)
            element.nodes[k] = node_ids[k];
        elements.push_back(element);
        progress::set_count(progress::ELEMENTS, static_cast<std::int64_t>(elements.size()));
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "Error: Couldn't allocate element (%d currently allocated).\n",
                     static_cast<int>(elements.capacity()));
        return 0;
    }
    return 1;
}

// Returns a reference to a buffer shared by all calls on this model, so the next call changes an
// earlier result; copy it to keep it. For example, "  left wall " gives "left-wall". Text of white
// space alone gives an empty name.
const std::string &Mesh_Model::Normalise_Group_Name(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_space(text[start]))
        ++start;
    // Leading blanks do not count towards the 255 characters. The cut comes before the trailing
    // trim, as it may itself leave a blank at the end.
    std::string_view rest = text.substr(start, 255);
    while (!rest.empty() && is_space(rest.back()))
        rest.remove_suffix(1);
    name_buffer_.assign(rest);
    // Each inner blank becomes its own dash, so two spaces in a row give two dashes.
    for (char &c : name_buffer_)
        if (is_space(c)) c = '-';
    return name_buffer_;
}

namespace {

// An ignored member may carry any index, since it does not stand for a real item.
bool member_index_ok(const Member &m) {
    return m.member_kind == MEMBER_IGNORED || m.index >= 0;
}

// Checks the whole list before callers store anything, so one bad member leaves the group list
// untouched.
bool members_ok(int group_id, const std::vector<Member> &members) {
    for (const Member &m : members) {
        if (!member_index_ok(m)) {
            std::fprintf(stderr, "Error: negative member id %d in group %d.\n", m.index, group_id);
            return false;
        }
    }
    return true;
}

// The name of a group that a member creates; the verbose run reports it.
std::array<char, 32> default_group_name(int id, bool verbose) {
    // The longest int takes 11 characters with its sign, so prefix, number and terminator fit in
    // the 32 bytes.
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "group-%d", id);
    if (verbose) std::fprintf(stderr, "\n Adding group %s with id %d", name.data(), id);
    return name;
}

} // namespace

// An id already in use is not refused; Find_Group then keeps returning the earlier group. The name
// is stored in normalised form, which Find_Group_By_Name depends on.
int Mesh_Model::Add_Group(int id, std::string_view name, std::vector<Member> members,
                          std::vector<int> boundary_elements) {
    if (!members_ok(id, members)) return 0;
    try {
        Group group;
        group.id = id;
        group.name = Normalise_Group_Name(name);
        group.members = std::move(members);
        group.boundary_elements = std::move(boundary_elements);
        groups.push_back(std::move(group));
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate groups.\n", stderr);
        return 0;
    }
    if (id > largest_group_id) largest_group_id = id;
    return 1;
}

// Returns the index of the first group with the id, or -1. The remembered index is verified
// against the current groups before use, so a stale entry only costs a search. Misses are not
// remembered, because the group may be added later.
int Mesh_Model::Find_Group(int id) {
    if (cache_index_ >= 0 && cache_id_ == id && cache_index_ < group_count() &&
        groups[cache_index_].id == id)
        return cache_index_;
    for (int g = 0; g < group_count(); ++g) {
        if (groups[g].id == id) {
            cache_id_ = id;
            cache_index_ = g;
            return g;
        }
    }
    return -1;
}

int Mesh_Model::Find_Group_By_Name(std::string_view name) {
    // The reference stays valid through the loop because nothing there normalises another name.
    const std::string &wanted = Normalise_Group_Name(name);
    for (int g = 0; g < group_count(); ++g)
        if (groups[g].name == wanted) return g;
    return -1;
}

// Creates the group when the id is new. Returns the group's new member count, 0 after an error, or
// -1 when members are not being kept, so a plain truth test would take -1 for success.
int Mesh_Model::Add_Group_Member(int id, int member_kind, int index) {
    if (!keep_group_members) return -1;
    Member member;
    member.member_kind = member_kind;
    member.index = index;
    if (!member_index_ok(member)) {
        std::fprintf(stderr, "Error: negative member id %d in group %d.\n", index, id);
        return 0;
    }
    int g = Find_Group(id);
    if (g < 0) {
        if (!Add_Group(id, default_group_name(id, verbose).data())) return 0;
        // Add_Group appends, so the new group is the last one.
        g = group_count() - 1;
    }
    try {
        groups[g].members.push_back(member);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return 0;
    }
    return groups[g].member_count();
}

// Unlike the member methods, this one does not create a missing group but reports an error. A
// result of -1 means that members are not being kept.
int Mesh_Model::Add_Boundary_Element(int id, int element) {
    if (!keep_group_members) return -1;
    const int g = Find_Group(id);
    if (g < 0) {
        std::fputs("Error: Couldn't find group with given id.\n", stderr);
        return 0;
    }
    try {
        groups[static_cast<std::size_t>(g)].boundary_elements.push_back(element);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return 0;
    }
    return 1;
}

// When members are not being kept this gives 1, not the -1 of Add_Group_Member. A new group takes
// over the list by move; an existing one gets a copy at its end.
int Mesh_Model::Add_Group_Members(int id, std::vector<Member> members) {
    if (!keep_group_members) return 1;
    if (!members_ok(id, members)) return 0;
    int g = Find_Group(id);
    if (g < 0) {
        return Add_Group(id, default_group_name(id, verbose).data(), std::move(members));
    }
    try {
        std::vector<Member> &list = groups[g].members;
        list.insert(list.end(), members.begin(), members.end());
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return 0;
    }
    return 1;
}

// Stores the range itself instead of one member per id, so a long range costs little memory;
// Listed_Members expands it. An empty range succeeds without creating a group.
int Mesh_Model::Add_Group_Range(int id, const Member_Range &range) {
    if (!keep_group_members || range.last < range.first) return 1;
    // A step below 1 would keep the loop in Listed_Members from ever reaching the end of the
    // range.
    if (range.step < 1) {
        std::fprintf(stderr, "Error: member range of step %d in group %d.\n", range.step, id);
        return 0;
    }
    // Testing the first id is enough, as a positive step only leads upwards.
    if (range.first < 0) {
        std::fprintf(stderr, "Error: negative member id %d in group %d.\n", range.first, id);
        return 0;
    }
    int g = Find_Group(id);
    if (g < 0) {
        if (!Add_Group(id, default_group_name(id, verbose).data())) return 0;
        g = group_count() - 1;
    }
    // Taken only after a possible Add_Group, which may move the groups to new storage and would
    // leave an earlier reference dangling.
    Group &group = groups[g];
    // A member count stays within the int range.
    if (range.count() > INT_MAX - group.member_count()) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return 0;
    }
    try {
        group.member_ranges.push_back(range);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return 0;
    }
    // Must stay in step with member_ranges, so it changes only once the range has been stored.
    group.range_members += static_cast<int>(range.count());
    return 1;
}

// Single members come first, then the ranges in the order they were added. A range from 10 to 20
// with step 4 yields 10, 14 and 18. A memory shortage reaches the caller as an exception.
std::vector<Member> Listed_Members(const Group &group) {
    std::vector<Member> members = group.members;
    // The wider counter lets the last addition go past INT_MAX without overflow when a range ends
    // near it.
    for (const Member_Range &r : group.member_ranges)
        for (long long id = r.first; id <= r.last; id += r.step)
            members.push_back({r.member_kind, static_cast<int>(id), 0});
    return members;
}

int Mesh_Model::Set_Group_Type(int id, int type) {
    // Trying the last group first finds a group that was just added without a search.
    if (!groups.empty() && groups.back().id == id) {
        groups.back().type = type;
        return 1;
    }
    for (Group &group : groups) {
        if (group.id == id) {
            group.type = type;
            return 1;
        }
    }
    std::fputs("Error: Couldn't find group with given id.\n", stderr);
    return 0;
}

int Mesh_Model::Add_Face_Couple(int couple_kind, int parent_element, int parent_face,
                                int child_count, const int *child_elements,
                                const int *child_faces) {
    // Checked before the loops below, because the couple's child arrays have a fixed size. A
    // couple without children is accepted.
    if (child_count < 0 || child_count > MAX_COUPLE_CHILDREN) {
        std::fprintf(stderr, "Error: face couple with %d children (at most %d allowed).\n",
                     child_count, MAX_COUPLE_CHILDREN);
        return 0;
    }
    if (parent_element < 0) {
        std::fprintf(stderr, "Error: negative element id %d in face couple.\n", parent_element);
        return 0;
    }
    for (int j = 0; j < child_count; ++j) {
        if (child_elements[j] < 0) {
            std::fprintf(stderr, "Error: negative element id %d in face couple.\n",
                         child_elements[j]);
            return 0;
        }
    }
    try {
        Face_Couple couple;
        couple.couple_kind = couple_kind;
        couple.parent_element = parent_element;
        couple.parent_face = parent_face;
        couple.child_count = child_count;
        for (int j = 0; j < child_count; ++j) {
            couple.child_elements[j] = child_elements[j];
            // Face numbers are stored as given, without a range check here; named_slots tests them
            // against the element's kind later.
            couple.child_faces[j] = child_faces[j];
        }
        couples.push_back(couple);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate face couplings.\n", stderr);
        return 0;
    }
    return 1;
}

// Appends one face described by its element and face number. Make_faces_in_order passes -1 as
// second element and fills it in when another element turns out to share the face.
int Mesh_Model::Add_Face(int first_element, int face_number, bool reversed, int second_element) {
    // An index out of range is turned into KIND_INVALID, so that elements is not read outside its
    // bounds.
    const int kind = element_ok_for_face(*this, first_element)
                         ? elements[static_cast<std::size_t>(first_element)].kind
                         : KIND_INVALID;
    if (face_number < 0 || face_number >= Kind_Faces(kind)) {
        std::fprintf(stderr, "Error: invalid face %d of element %d.\n", face_number, first_element);
        return 0;
    }
    try {
        faces.push_back({first_element, second_element});
        face_shapes.push_back(
            Face_Shape_Code(face_number, reversed, FACE_TABLE[kind][face_number].count));
    } catch (const std::bad_alloc &) {
        // The arrays faces and face_shapes run in parallel, one entry each per face. If the second
        // append fails, the first is undone, so that their indices keep matching.
        if (face_shapes.size() < faces.size()) faces.pop_back();
        std::fprintf(stderr, "Error: Couldn't allocate faces (%d currently allocated).\n",
                     static_cast<int>(faces.capacity()));
        return 0;
    }
    return 1;
}

// Gathers a face's scattered data into one value. A face index out of range gives a default
// Face_Data, so callers get no error message.
Face_Data Mesh_Model::Face_At(int face) const {
    Face_Data data;
    if (face < 0 || face >= face_count()) return data;
    data.node_count = Face_Nodes(face, data.nodes.data());
    data.first_element = faces[static_cast<std::size_t>(face)].first_element;
    data.second_element = faces[static_cast<std::size_t>(face)].second_element;
    data.zone = Face_Zone(face);
    return data;
}

// The table grows only when a face is given a couple, so a mesh without couples spends nothing on
// it. A negative face counts as success and stores nothing.
int Mesh_Model::Set_Face_Couple(int face, int couple) {
    if (face < 0) return 1;
    try {
        // Grows at once to the full face count, so that later calls seldom resize. With 100 faces,
        // setting face 7 makes 100 entries, and those not set hold -1 for no couple.
        if (static_cast<std::size_t>(face) >= face_couples_.size())
            face_couples_.resize(std::max(faces.size(), static_cast<std::size_t>(face) + 1), -1);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate face couplings.\n", stderr);
        return 0;
    }
    face_couples_[static_cast<std::size_t>(face)] = couple;
    return 1;
}

// The view is clipped to what element_order holds: with 10 entries, a start of 8 and a total of 5
// give 2 elements. It points into element_order and is valid only until that array is reallocated.
std::span<const int> Mesh_Model::Zone_Elements(const Group &group) const {
    const std::size_t start = static_cast<std::size_t>(std::max(group.element_start, 0));
    if (start >= element_order.size() || group.element_total <= 0) return {};
    return std::span<const int>(element_order)
        .subspan(start, std::min(element_order.size() - start,
                                 static_cast<std::size_t>(group.element_total)));
}

// Follows the same clipping as Zone_Elements, on face_order; a negative start counts as 0 and a
// start past the end gives an empty view.
std::span<const int> Mesh_Model::Zone_Faces(const Group &group) const {
    const std::size_t start = static_cast<std::size_t>(std::max(group.face_start, 0));
    if (start >= face_order.size() || group.face_total <= 0) return {};
    return std::span<const int>(face_order)
        .subspan(start,
                 std::min(face_order.size() - start, static_cast<std::size_t>(group.face_total)));
}

namespace {

// The members of a group of each kind, those of its ranges included.
struct Member_Counts {
    int nodes = 0, elements = 0, ignored = 0;

    // Other member kinds, such as MEMBER_ELEMENT_FACE, are left out, so the three sums need not
    // add up to the group's member count.
    void add(int member_kind, int count) {
        if (member_kind == MEMBER_NODE)
            nodes += count;
        else if (member_kind == MEMBER_ELEMENT)
            elements += count;
        else if (member_kind == MEMBER_IGNORED)
            ignored += count;
    }
};

Member_Counts count_members(const Group &group) {
    Member_Counts counts;
    for (const Member &m : group.members)
        counts.add(m.member_kind, 1);
    for (const Member_Range &r : group.member_ranges)
        counts.add(r.member_kind, static_cast<int>(r.count()));
    return counts;
}

// Step 4 of the check for one group: a group of nodes and elements keeps
// its elements only (surface mode) or nothing; ignored members are reported.
void check_group_members(Group &group, bool surface) {
    // Counted once, before any change, so nodes that are set to MEMBER_IGNORED below are not
    // reported again as unknown items.
    const Member_Counts counts = count_members(group);
    if (counts.nodes != 0 && counts.elements != 0) {
        if (surface) {
            std::fprintf(stderr, "Warning: ignoring %d nodes of %d group items in group %s.\n",
                         counts.nodes, group.member_count(), group.name.c_str());
            // Node members are marked and not erased, so the group's member count stays the same.
            for (Member &m : group.members)
                if (m.member_kind == MEMBER_NODE) m.member_kind = MEMBER_IGNORED;
            for (Member_Range &r : group.member_ranges)
                if (r.member_kind == MEMBER_NODE) r.member_kind = MEMBER_IGNORED;
            group.boundary_elements.clear();
        } else {
            std::fprintf(stderr,
                         "Warning: ignoring group %s which contains both nodes (%d) and "
                         "elements (%d).\n",
                         group.name.c_str(), counts.nodes, counts.elements);
            group.members.clear();
            group.member_ranges.clear();
            // Has to be reset together with member_ranges, or the group would still count members
            // it no longer has.
            group.range_members = 0;
            group.boundary_elements.clear();
        }
    }
    if (counts.ignored != 0)
        std::fprintf(stderr, "Warning: ignoring %d of %d unknown group items in group %s.\n",
                     counts.ignored, group.member_count(), group.name.c_str());
}

} // namespace

// Returns 0 only for a mesh without nodes or without elements of the wanted dimension; the other
// findings are just warnings. Groups may be altered on the way, and they are handled before the
// two failure tests, so their warnings appear even when the check fails.
int Mesh_Model::Check_Mesh(const Run_Options &options) {
    int off_plane = 0;
    for (const Node &node : nodes)
        if (std::fabs(node.z) > 1e-15) ++off_plane;
    if (options.dimension == 2 && off_plane != 0)
        std::fprintf(stderr, "Warning: Mesh contains %d nodes with non-zero z-coordinate.\n",
                     off_plane);

    int per_kind[7] = {};
    int valid = 0;
    // A surface run looks for elements one dimension lower: with dimension 3 it needs triangles or
    // quadrilaterals.
    const int wanted = options.surface ? options.dimension - 1 : options.dimension;
    for (const Element &element : elements) {
        // The bound keeps KIND_INVALID, which is 7, out of the seven counters.
        if (element.kind >= 0 && element.kind <= KIND_HEX) ++per_kind[element.kind];
        if (Kind_Dimension(element.kind) == wanted) ++valid;
    }
    for (int kind = 0; kind <= KIND_HEX; ++kind)
        if (per_kind[kind] != 0)
            std::fprintf(stderr, " %7d %s elements\n", per_kind[kind], kind_names[kind]);
    std::fputs("\n", stderr);

    for (Group &group : groups)
        check_group_members(group, options.surface);

    if (nodes.empty()) {
        std::fputs("Error: no nodes read from input.\n", stderr);
        return 0;
    }
    if (valid == 0) {
        std::fputs("Error: no valid elements read from input.\n", stderr);
        return 0;
    }
    return 1;
}

} // namespace gridport
