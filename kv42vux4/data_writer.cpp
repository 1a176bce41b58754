// Writing the unstructured data file: the grid size, one row of cell values
// per live cell in linear cell order, and the two values of every face in
// the face order of the case file.
#include "kv42vux4/data_writer.h"

#include "converters/casefile/number_text.h"
#include "converters/casefile/section_writer.h"
#include "converters/fileio/output_file.h"
#include "kv42vux4/data_file.h"
#include "kv42vux4/mesh_construction.h"

#include <string_view>
#include <vector>

namespace kv42vux4 {

namespace {

// The arrays of the cell rows, in column order.
std::vector<Data_Array> cell_columns(bool three, bool extended) {
    std::vector<Data_Array> columns = {data_252_1, data_253_1, data_254_1};
    if (three) columns.push_back(data_255_1);
    columns.push_back(data_256_2);
    if (extended) {
        columns.push_back(data_258_1);
        columns.push_back(data_259_1);
    }
    return columns;
}

// The cell rows, in linear cell order, under the header of their set.
void write_cell_values(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                       const Data_Set &data) {
    const bool three = mesh.dimensions == 3;
    const std::vector<Data_Array> columns = cell_columns(three, data.extended);
    const int set = three ? (data.extended ? 8 : 7) : (data.extended ? 6 : 5);
    casefile::Section section(out, casefile::section_id::cell_data);
    section.dec(set).dec(-1).dec(1).put("\n");
    char line[256];
    const int k_first = three ? 1 : 0;
    const int k_last = three ? mesh.nk : 0;
    for (int k = k_first; k <= k_last; ++k) {
        for (int j = 1; j <= mesh.nj; ++j) {
            std::int64_t q = mesh.index(1, j, k);
            for (int i = 1; i <= mesh.ni; ++i, ++q) {
                if (mesh.cell_number[static_cast<std::size_t>(q)] == 0) continue;
                std::int64_t n = mesh.linear_index(q);
                char *p = line;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (c > 0) *p++ = ' ';
                    p = casefile::real_text(p, data.value(columns[c], n));
                }
                *p++ = '\n';
                out.put(std::string_view(line, static_cast<std::size_t>(p - line)));
            }
        }
    }
    section.end();
}

// The face values, in the face order of the case file; false when the
// memory for that order cannot be had.
bool write_face_values(fileio::Output_File &out, const Unstructured_Mesh &mesh) {
    const std::vector<std::int32_t> order = faces_in_writing_order(mesh, list_face_zones(mesh));
    if (order.size() != static_cast<std::size_t>(mesh.face_count)) return false;
    // The section is a body list alone, "(51 (", closed by "))" so that the
    // file stays balanced for readers that match parentheses.
    casefile::Section section(out, casefile::section_id::face_data);
    section.open_body();
    char line[64];
    for (std::int32_t face : order) {
        const Face_Record &f = mesh.faces[static_cast<std::size_t>(face - 1)];
        float sign = f.flipped ? -1.0f : 1.0f;
        if (f.c1 != 0 && f.c1 < f.c0) sign = -sign;
        Face_Values v{0.0f, 0.0f};
        if (static_cast<std::size_t>(face) <= mesh.face_values.size())
            v = mesh.face_values[static_cast<std::size_t>(face - 1)];
        // A face value of 0 keeps the sign the product gives it: value 1 is
        // stored negated, so an unflipped face with a first value of 0
        // prints "-0.00000000e+00", exactly as "%15.8e" prints -0.0.
        char *p = casefile::real_text(line, sign * v.value1);
        *p++ = ' ';
        p = casefile::real_text(p, v.value2);
        *p++ = '\n';
        out.put(std::string_view(line, static_cast<std::size_t>(p - line)));
    }
    section.end();
    return true;
}

} // namespace

bool write_data_file(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                     const Data_Set &data) {
    casefile::put_comment(out, "Trellon/VUX data file from KORVEL data file", "\n\n");
    casefile::put_comment(out, "Grid size:");
    casefile::Section(out, casefile::section_id::grid_size)
        .dec(mesh.cell_count)
        .dec(mesh.face_count)
        .dec(mesh.node_count)
        .end("\n\n");
    casefile::put_comment(out, "Trellon/VUX data:", "\n\n");
    write_cell_values(out, mesh, data);
    return write_face_values(out, mesh);
}

} // namespace kv42vux4
