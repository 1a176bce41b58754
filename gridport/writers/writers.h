// The write operations of the writer table and the stages they need first.
#pragma once

#include <ctime>

#include "converters/fileio/output_file.h"
#include "gridport/core/mesh_model.h"

namespace gridport {

// Writes the Trellon case file of a model prepared by
// Prepare_Faces_And_Zones to out. read_format_name is the reader row's name,
// used in the title. 1 on success, 0 on failure (after its message).
int Write_Trellon(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                  const char *read_format_name);

// The stage before the VEDRA writer: its verbose line, then the zones
// without faces (Prepare_Zones).
int Prepare_Vedra(Mesh_Model &model, const Run_Options &options);

// Writes a model prepared by Prepare_Vedra as a VEDRA neutral file, dated
// with the local time now. read_format_name is the reader row's name, used
// in the title. 1 on success.
int Write_Vedra(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                const char *read_format_name);
// The same with the date and time of the title given.
int Write_Vedra_Dated(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                      const char *read_format_name, const std::tm &when);

} // namespace gridport
