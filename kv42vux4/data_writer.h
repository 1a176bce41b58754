// The unstructured data file: the solution values of a data set on the
// cells and faces of the mesh built from it.
#pragma once

namespace fileio {
class Output_File;
}

namespace kv42vux4 {

struct Unstructured_Mesh;
struct Data_Set;

// Writes the unstructured data file for the mesh built in data mode; false
// when the memory for the face order cannot be had.
bool write_data_file(fileio::Output_File &out, const Unstructured_Mesh &mesh, const Data_Set &data);

} // namespace kv42vux4
