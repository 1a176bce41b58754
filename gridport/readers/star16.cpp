// Reader of STAR16 binary geometry files: a fixed sequence of length-framed
// records, of which the vertices, the cells with their cell tables, the
// boundary faces with their regions, the cell table names and types and the
// coupled cell faces are read; all other records are skipped.
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "gridport/readers/readers.h"

namespace gridport {

namespace {

// Walks a STAR16 file forward in one pass, with the number of records to read or skip worked out
// from counts met earlier. The header sizes the lists of cells, vertices, boundary faces and
// regions, which go into the model in file order. Cell table numbers serve as group ids, and
// region groups take ids above the largest one in use, so regions are numbered only after the
// cells are in. Star_Counts carries the region base and the later counts on to the cell tables and
// couples. A step that fails returns 0 and ends the read.
constexpr int SUPPORTED_VERSION = 2300;

// The counts are 64-bit so that adding 1 to the regions, or rounding up to whole records, cannot
// overflow.
struct Star_Header {
    std::int64_t vertices = 0;   // NV
    std::int64_t cells = 0;      // NC
    std::int64_t boundaries = 0; // NB
    std::int64_t regions = 0;    // NR
    std::int64_t n22 = 0, n23 = 0;
};

// Here count is the next free place while the nodes are copied in; places not filled stay 0.
struct Star_Shape {
    int kind = KIND_INVALID;
    int count = 0;
    int nodes[MAX_ELEMENT_NODES] = {};
};

// A face as read, held until the region types are in and the base of the region ids is set.
struct Star_Boundary {
    int vertex[4];
    int region;
};

// Records a list of count items with per_record items per record takes.
std::int64_t record_count(std::int64_t count, int per_record) {
    // Rounds up: 901 items at 900 per record give (901 + 899) / 900 = 2 records. A negative count
    // gives 0, so nothing is skipped.
    return count <= 0 ? 0 : (count + per_record - 1) / per_record;
}

// Only begins the records; the payload of each is passed over when the next one begins, so the
// last one is still open on return. A record of length 0 counts as a failure.
int skip_records(Reader_Input &in, std::int64_t count) {
    for (std::int64_t r = 0; r < count; ++r)
        if (!begin_record(in)) return 0;
    return 1;
}

// Stops at the first value that cannot be read; the caller's array must have room for count
// values.
int read_values(Reader_Input &in, int *values, int count) {
    for (int k = 0; k < count; ++k)
        if (!read_record_int(in, values[k])) return 0;
    return 1;
}

// Reads item `index` of a list stored per_record items to a record: begins
// the next record before items 0, per_record, 2·per_record, ...
int begin_item(Reader_Input &in, std::int64_t index, int per_record) {
    // With 100 items per record, items 0, 100 and 200 begin a record and the others continue the
    // open one.
    if (index % per_record != 0) return 1;
    return begin_record(in) != 0;
}

// star_cell_shape: the kind and the model's nodes of a cell from its eight
// vertex numbers V1..V8 (v[0]..v[7]).
Star_Shape star_cell_shape(const int v[8]) {
    auto shape = [&](int kind, std::initializer_list<int> positions) {
        Star_Shape s;
        s.kind = kind;
        for (int p : positions)
            s.nodes[s.count++] = v[p];
        return s;
    };
    // The order of the tests matters: from here on V7 equals V8, and the later shapes are told
    // apart by further repeated or zero vertices.
    if (v[6] != v[7]) return shape(KIND_HEX, {0, 1, 2, 3, 4, 5, 6, 7});
    // 1 2 3 3 5 5 5 5 gives the tetrahedron 1 2 3 5. It must come before the wedge, whose test it
    // also meets.
    if (v[2] == v[3] && v[4] == v[7]) return shape(KIND_TET, {0, 1, 2, 4});
    if (v[2] == v[3]) return shape(KIND_WEDGE, {0, 1, 2, 4, 5, 6});
    // The quadrilateral 1 2 3 4 0 0 0 0 also has V5 equal to V8; the test against 0 keeps it from
    // becoming a pyramid.
    if (v[4] == v[7] && v[7] != 0) return shape(KIND_PYRAMID, {0, 1, 2, 3, 4});
    if (v[3] != 0 && v[4] == 0) return shape(KIND_QUAD, {0, 1, 2, 3});
    if (v[2] != 0) return shape(KIND_TRI, {0, 1, 2});
    return Star_Shape{};
}

// The model's face number of a face digit; -1 for digits that name no face.
int star_face(int digit) {
    // Digit 3 gives face 4 and digit 4 gives face 5; digit 0 gives face 0, just as digit 1 does.
    static constexpr int faces[10] = {0, 0, 1, 4, 5, 3, 2, -1, -1, -1};
    return digit >= 0 && digit <= 9 ? faces[digit] : -1;
}

int read_header(Reader_Input &in, Star_Header &h, const Run_Options &options) {
    // FU_Next_Record prints nothing for a record of length 0, so this message is the only one in
    // that case.
    if (!in.FU_Next_Record()) return in.FU_Error("can't read initial record size");
    int v[23];
    if (!read_values(in, v, 23)) return 0;
    h.vertices = v[0];
    h.cells = v[1];
    h.boundaries = v[11];
    // Regions are counted from 0, so a stored 5 means the six regions 0 to 5.
    h.regions = std::int64_t{v[14]} + 1;
    h.n22 = v[21];
    h.n23 = v[22];
    // Printed before the check, so that a refused version is shown too.
    if (options.verbose) std::fprintf(stderr, " Version %g\n", v[5] * 0.001);
    if (v[5] != SUPPORTED_VERSION)
        return in.FU_Error("invalid version number (supported versions are 2.2 & 2.3)");

    char title[81] = {};
    if (!begin_record(in) || !in.FU_Read_String(80, title)) return 0;
    int last = 0;
    // Looks backwards for the last visible character, so trailing blanks are cut: "ABC" and 77
    // blanks give last = 2 and the terminator at 3. If none is found, only the first character
    // stays.
    for (int p = 78; p >= 1; --p) {
        const unsigned char c = static_cast<unsigned char>(title[p]);
        if (c > ' ' && c < 127) {
            last = p;
            break;
        }
    }
    title[last + 1] = '\0';
    if (options.verbose) {
        std::fprintf(stderr, "\n%s\n", title);
        std::fprintf(stderr, "  %d nodes, %d elements, %d regions, %d bounds\n", v[0], v[1],
                     static_cast<int>(h.regions), v[11]);
    }
    return skip_records(in, 9);
}

int add_cell_table_membership(Mesh_Model &model, int ct, int i, const Run_Options &options) {
    const Element &e = model.elements.back();
    const int d = Kind_Dimension(e.kind);
    // In a volume run a hexahedron gives 3 and is a cell of the run: it joins no group here. In
    // surface mode a triangle gives 2 + 1 = 3, and since 2 < 3 it joins as an element.
    if (d + (options.surface ? 1 : 0) == options.dimension) {
        if (d < options.dimension && model.Add_Group_Member(ct, MEMBER_ELEMENT, i) == 0) return 0;
        return 1;
    }
    const int count = Kind_Nodes(e.kind);
    // Kind and nodes are copied, so the loop does not lean on the reference into the model while
    // groups are being changed.
    const int kind = e.kind;
    const std::array<int, MAX_ELEMENT_NODES> nodes = e.nodes;
    for (int k = 0; k < count; ++k)
        if (model.Add_Group_Member(ct, MEMBER_NODE, nodes[static_cast<std::size_t>(k)]) == 0)
            return 0;
    // A shell of a volume run: a boundary element, which claims its face.
    if (!Is_Boundary_Kind(kind, options)) return 1;
    // The element was added just before this call, so the last index is its own.
    return model.Add_Boundary_Element(ct, model.element_count() - 1) != 0;
}

int read_elements(Reader_Input &in, Mesh_Model &model, std::int64_t cell_count,
                  const Run_Options &options) {
    // The id is the cell's place in the file counted from 0, and skipped cells use up their number
    // too. read_couples relies on this when it turns cell numbers into ids.
    for (std::int64_t i = 0; i < cell_count; ++i) {
        if (!begin_item(in, i, 100)) return 0;
        // Eight vertex numbers and then the cell table number, where 0 means no group.
        int v[9];
        if (!read_values(in, v, 9)) return 0;
        if (v[0] <= 0) continue;
        Star_Shape s = star_cell_shape(v);
        const int id = static_cast<int>(i);
        if (s.kind == KIND_INVALID) {
            std::fprintf(stderr, "\nInvalid element type (element %d)\n", id + 1);
            std::fprintf(stderr, "  Nodes: [%4d, %4d, %4d, %4d, %4d, %4d, %4d, %4d]\n", v[0], v[1],
                         v[2], v[3], v[4], v[5], v[6], v[7]);
            continue;
        }
        if (!model.Add_Element(id, s.kind, s.nodes)) return 0;
        if (v[8] != 0 && !add_cell_table_membership(model, v[8], id, options)) return 0;
    }
    return 1;
}

int read_vertices(Reader_Input &in, Mesh_Model &model, std::int64_t vertex_count) {
    for (std::int64_t i = 0; i < vertex_count; ++i) {
        if (!begin_item(in, i, 300)) return 0;
        double xyz[3];
        for (double &c : xyz)
            if (!read_record_float(in, c)) return 0;
        // Node ids count from 1, unlike element ids, because the cells name their vertices that
        // way and use 0 for an absent one.
        if (!model.Add_Node(static_cast<int>(i + 1), xyz[0], xyz[1], xyz[2])) return 0;
    }
    return 1;
}

// Used for the verbose line only; its cases must match those of region_zone_type, or the type
// printed would differ from the one set.
const char *region_word(int type) {
    switch (type) {
    case 1:
        return "inlet";
    case 2:
        return "outflow";
    case 3:
        return "symmetry";
    case 8:
        return "poutlet";
    default:
        return "wall";
    }
}

int region_zone_type(int type) {
    switch (type) {
    case 1:
        return ZONE_VELOCITY_INLET;
    case 2:
        return ZONE_OUTFLOW;
    case 3:
        return ZONE_SYMMETRY;
    case 8:
        return ZONE_PRESSURE_OUTLET;
    default:
        return ZONE_WALL;
    }
}

// Boundary faces (step 6), the skipped region record (7) and the region
// types (8); the faces' vertices join the group of their region.
int read_regions(Reader_Input &in, Mesh_Model &model, const Star_Header &h,
                 const Run_Options &options, int &base) {
    std::vector<Star_Boundary> bounds;
    for (std::int64_t b = 0; b < h.boundaries; ++b) {
        if (!begin_item(in, b, 150)) return 0;
        // The sixth value is not used but must be read to reach the next face.
        int v[6];
        if (!read_values(in, v, 6)) return 0;
        bounds.push_back({{v[0], v[1], v[2], v[3]}, v[4]});
    }
    if (!skip_records(in, record_count(h.regions, 16))) return 0;
    std::vector<int> region_types;
    for (std::int64_t r = 0; r < h.regions; ++r) {
        if (!begin_item(in, r, 900)) return 0;
        int type;
        if (!read_record_int(in, type)) return 0;
        region_types.push_back(type);
    }

    // If the largest group id so far is 7, the base is 8: region 0 becomes group 8 and region 2
    // group 10, clear of the cell table groups.
    base = model.largest_group_id + 1;
    for (const Star_Boundary &b : bounds) {
        if (b.vertex[0] <= 0) continue;
        // The sum wraps as the file's int arithmetic does (a region number
        // near the int range names a group id of its own, never a crash).
        const int group =
            static_cast<int>(static_cast<unsigned>(b.region) + static_cast<unsigned>(base));
        for (int n : b.vertex)
            if (model.Add_Group_Member(group, MEMBER_NODE, n) == 0) return 0;
    }
    for (std::int64_t r = 0; r < h.regions; ++r) {
        // The sum is 64-bit because r is, so an id too large for int is noticed here and ends the
        // loop.
        if (r + base > INT32_MAX) break;
        const int id = static_cast<int>(r + base);
        const int g = model.Find_Group(id);
        // A region without any boundary face has made no group, so there is nothing to name.
        if (g < 0) continue;
        char name[32];
        std::snprintf(name, sizeof name, "region-%03d", static_cast<int>(r));
        model.groups[static_cast<std::size_t>(g)].name = name;
        const int type = region_types[static_cast<std::size_t>(r)];
        if (options.verbose)
            std::fprintf(stderr, "\n setting %s group %d (ID %d) type to %s.", name, g, id,
                         region_word(type));
        if (!model.Set_Group_Type(id, region_zone_type(type))) return 0;
    }
    return 1;
}

struct Star_Counts {
    int region_base = 1;          // the first region group's id
    std::int64_t cell_tables = 0; // NCT
    // Item counts that read_bounds turns into numbers of records to skip.
    std::int64_t a = 0, b = 0, c = 0;
    std::int64_t coupled_parents = 0; // NCP
};

// Steps 9 to 19: skipped records whose counts come from the records read
// on the way, and the record of the cell table and couple counts.
int skip_to_cell_tables(Reader_Input &in, const Star_Header &h, Star_Counts &counts) {
    if (!skip_records(in, 1)) return 0;
    // Sized for the longest record read here and reused for the shorter ones. Values of a record
    // beyond those read are passed over when the next record begins.
    int v[133];
    if (!begin_record(in) || !read_values(in, v, 133)) return 0;
    // One more record follows only when the last of the 133 values is positive.
    if (v[132] > 0 && !skip_records(in, 1)) return 0;
    if (!begin_record(in) || !read_values(in, v, 100)) return 0;
    int nonzero = 0;
    // Each nonzero value after the first stands for two records to skip: three of them give 6.
    for (int k = 1; k < 100; ++k)
        if (v[k] != 0) ++nonzero;
    if (!skip_records(in, 2 * nonzero) || !skip_records(in, 2)) return 0;
    if (!begin_record(in) || !read_values(in, v, 6)) return 0;
    int largest = 0;
    for (int k = 0; k < 6; ++k)
        if (v[k] > largest) largest = v[k];
    // The largest of the six values sizes the list: 151 gives two records of 150.
    if (!skip_records(in, record_count(largest, 150)) || !skip_records(in, 2)) return 0;
    // The entries stand in file order, and a list with a count of 0 takes no record.
    const std::int64_t skipped[7] = {record_count(h.cells, 900),      record_count(h.vertices, 900),
                                     record_count(h.boundaries, 900), record_count(h.n22, 900),
                                     record_count(h.n23, 900),        record_count(h.n22, 8),
                                     record_count(h.n23, 31)};
    for (std::int64_t n : skipped)
        if (!skip_records(in, n)) return 0;
    if (!begin_record(in) || !read_values(in, v, 13)) return 0;
    counts.cell_tables = v[0];
    counts.a = v[4];
    counts.b = v[5];
    counts.coupled_parents = v[7];
    counts.c = v[12];
    return 1;
}

void name_cell_table_group(Mesh_Model &model, int r, int g, const char chars[4],
                           const Run_Options &options) {
    int length = 0;
    // The name ends at the first blank or unprintable byte. Bytes from 128 up end it as well,
    // whether char is signed (negative) or not (above 126).
    while (length < 4 && chars[length] > ' ' && chars[length] < 127)
        ++length;
    if (length == 0) return;
    char name[32];
    // The length is passed along because chars has no terminator. "AIR " in table 3 gives "AIR3".
    std::snprintf(name, sizeof name, "%.*s%d", length, chars, r);
    model.groups[static_cast<std::size_t>(g)].name = name;
    if (options.verbose) std::fprintf(stderr, "\n Setting group %d name to \"%s\"", r, name);
}

// Steps 20 and 21: the cell tables' types and names for the groups their
// cells made.
int read_cell_tables(Reader_Input &in, Mesh_Model &model, const Star_Counts &counts,
                     const Run_Options &options) {
    std::vector<int> types;
    std::vector<char> marked;
    for (std::int64_t t = 0; t < counts.cell_tables; ++t) {
        if (!begin_item(in, t, 90)) return 0;
        int v[10];
        if (!read_values(in, v, 10)) return 0;
        types.push_back(v[0]);
        // Only groups made by cells: region groups have ids from the base on.
        marked.push_back(t + 1 < counts.region_base &&
                         model.Find_Group(static_cast<int>(t + 1)) >= 0);
    }
    // The names of all tables share one record, four bytes each.
    if (!begin_record(in)) return 0;
    for (std::int64_t t = 0; t < counts.cell_tables; ++t) {
        int word;
        // Read for tables without a group too, or the later names would shift to the wrong tables.
        if (!read_record_int(in, word)) return 0;
        const int r = static_cast<int>(t + 1);
        const int g = marked[static_cast<std::size_t>(t)] ? model.Find_Group(r) : -1;
        if (g < 0) continue;
        const unsigned u = static_cast<unsigned>(word);
        // The lowest byte comes first, which restores the order of the characters in the
        // little-endian file.
        const char chars[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                               static_cast<char>((u >> 16) & 0xff),
                               static_cast<char>((u >> 24) & 0xff)};
        name_cell_table_group(model, r, g, chars, options);
        const int type = types[static_cast<std::size_t>(t)];
        // Other types leave the group's type as it is.
        if (type == 2) {
            if (options.verbose) std::fprintf(stderr, " setting group %d type to solid.\n", r);
            if (!model.Set_Group_Type(r, ZONE_SOLID)) return 0;
        } else if (type == 3) {
            if (options.verbose) std::fprintf(stderr, " setting group %d type to wall.\n", r);
            if (!model.Set_Group_Type(r, ZONE_WALL)) return 0;
        }
    }
    return 1;
}

// read_bounds: steps 6 to 23.
int read_bounds(Reader_Input &in, Mesh_Model &model, const Star_Header &h,
                const Run_Options &options, Star_Counts &counts) {
    // The order is fixed: this call sets the region base that read_cell_tables needs, and
    // skip_to_cell_tables sets the number of tables.
    if (!read_regions(in, model, h, options, counts.region_base)) return 0;
    if (!skip_to_cell_tables(in, h, counts)) return 0;
    if (!read_cell_tables(in, model, counts, options)) return 0;
    const std::int64_t skipped[4] = {record_count(counts.c, 180), record_count(counts.a, 450),
                                     record_count(counts.b, 100), 1};
    for (std::int64_t n : skipped)
        if (!skip_records(in, n)) return 0;
    return 1;
}

// Step 24: the coupled parent faces and their children.
int read_couples(Reader_Input &in, Mesh_Model &model, const Star_Counts &counts,
                 const Run_Options &options) {
    int most_children = 0;
    for (std::int64_t p = 0; p < counts.coupled_parents; ++p) {
        if (!begin_item(in, p, 17)) return 0;
        int v[51];
        if (!read_values(in, v, 51)) return 0;
        if (v[0] < 1) continue;
        int elements[MAX_COUPLE_CHILDREN], faces[MAX_COUPLE_CHILDREN];
        int children = 0;
        // The list of children ends at the first value that is not positive.
        while (children < MAX_COUPLE_CHILDREN && v[1 + children] > 0) {
            // The last digit names the face and the rest the cell: 1234 is cell 123, so element id
            // 122, and digit 4, so face 5.
            elements[children] = v[1 + children] / 10 - 1;
            faces[children] = star_face(v[1 + children] % 10);
            ++children;
        }
        if (children == 0) continue;
        if (children > most_children) most_children = children;
        if (!model.Add_Face_Couple(COUPLE_NONCONFORMAL, v[0] / 10 - 1, star_face(v[0] % 10),
                                   children, elements, faces))
            return 0;
    }
    if (options.verbose && most_children > 0)
        std::fprintf(stderr, "\n  %d parent faces read (maximum of %d children per parent)",
                     static_cast<int>(counts.coupled_parents), most_children);
    return 1;
}

} // namespace

int read_star16(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Star_Header h;
    if (!read_header(in, h, options)) return 0;
    if (!read_elements(in, model, h.cells, options)) return 0;
    if (!read_vertices(in, model, h.vertices)) return 0;
    Star_Counts counts;
    if (!read_bounds(in, model, h, options, counts)) return 0;
    // The couples come last, so a run without couplings can leave them unread.
    if (options.couplings && !read_couples(in, model, counts, options)) return 0;
    return 1;
}

} // namespace gridport
