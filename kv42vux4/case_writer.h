// The unstructured case writer: output names, opening the outputs, the
// mesh construction and the case file sections, and in data mode the data
// file.
#pragma once

#include <string>

namespace fileio {
class Output_File;
}

namespace kv42vux4 {

struct Structured_Model;
struct Unstructured_Mesh;
struct Data_Set;

// True when the name has an extension: scanning from its last character back
// to its second, a '.' comes before any directory separator ('\' or '/').
bool output_has_extension(const std::string &name);
// The case file name: the output name, with ".cas" appended when it has no
// extension. An output name of an existing file that is not a regular file
// (a device such as /dev/null, a named pipe) names both outputs unchanged.
std::string case_file_name(const std::string &output_name);
// The data file name: the output name without its extension, and ".dat".
std::string data_file_name(const std::string &output_name);

// "%x" of a non-negative number into p (casefile::format_hex of its 32-bit
// pattern); returns the end of the text.
char *hex_text(char *p, std::int32_t value);

// "%15.8e" of a single-precision value (as printf prints it after the
// promotion to double) into p, which needs room for 16 characters; returns
// the end of the text. Most values take a short exact path; values whose
// rounding that path cannot decide go through casefile::format_e.
char *real_text(char *p, float value);

// Writes the case file sections of a built mesh on `out` and the zone lines
// on the error stream; false (nothing more written) when the memory for the
// face order cannot be had. write_unstructured_case (stages.h) runs the whole
// writer.
bool write_case_sections(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                         const Structured_Model &model);

} // namespace kv42vux4
