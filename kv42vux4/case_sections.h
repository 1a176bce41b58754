// The sections of the unstructured case file: title, dimension, the face
// zones, the cell zones, the nodes and the periodic node pairs of a built
// mesh.
#pragma once

#include <cstdint>

namespace fileio {
class Output_File;
}

namespace kv42vux4 {

struct Structured_Model;
struct Unstructured_Mesh;

// "%x" of a non-negative number into p (casefile::format_hex of its 32-bit
// pattern); returns the end of the text.
char *hex_text(char *p, std::int32_t value);

// Writes the case file sections of a built mesh on `out` and the zone lines
// on the error stream; false (nothing more written) when the memory for the
// face order cannot be had. write_unstructured_case (stages.h) runs the whole
// writer.
bool write_case_sections(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                         const Structured_Model &model);

} // namespace kv42vux4
