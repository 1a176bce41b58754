// The VEDRA neutral file: the geometry codes shared by its reader and its
// writer, and the writer (the VEDRA7 row of the writer table).
#pragma once

#include <ctime>

#include "converters/fileio/output_file.h"
#include "mesh_model.h"

// Geometry codes of the file's element groups, by element kind (-1 for
// kind 7, which the file cannot hold).
inline constexpr int VEDRA_GEOMETRY[KIND_INVALID + 1] = {0, 2, 1, 5, 6, 4, 3, -1};

// The element kind of a geometry code; -1 for a code the file does not use.
int Vedra_Kind(int geometry_code);

// The stage before the writer: its verbose line, then the zones without
// faces (Prepare_Zones).
int Prepare_Vedra(Mesh_Model &model, const Run_Options &options);

// Writes a model prepared by Prepare_Vedra as a VEDRA neutral file, dated
// with the local time now. read_format_name is the reader row's name, used
// in the title. 1 on success.
int Write_Vedra(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                const char *read_format_name);
// The same with the date and time of the title given.
int Write_Vedra_Dated(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                      const char *read_format_name, const std::tm &when);
