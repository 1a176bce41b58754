// The unstructured case writer (write_unstructured_case, stages.h): output
// names, opening the outputs, the mesh construction, then the case file
// sections (case_sections.h) and in data mode the data file (data_writer.h).
#pragma once

#include <string>

namespace kv42vux4 {

// True when the name has an extension: scanning from its last character back
// to its second, a '.' comes before any directory separator ('\' or '/').
bool output_has_extension(const std::string &name);
// The case file name: the output name, with ".cas" appended when it has no
// extension. An output name of an existing file that is not a regular file
// (a device such as /dev/null, a named pipe) names both outputs unchanged.
std::string case_file_name(const std::string &output_name);
// The data file name: the output name without its extension, and ".dat".
std::string data_file_name(const std::string &output_name);

} // namespace kv42vux4
