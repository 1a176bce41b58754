// The Trellon case-file writer: zone type names and the sections of the file.
#pragma once

#include "converters/fileio/output_file.h"
#include "gridport/core/mesh_model.h"

namespace gridport {

// The type word of a zone type code, or nullptr for a code without one.
const char *Zone_Type_Word(int type);

// The type word of a group's zone type. A group index outside the model or a
// type code without a word writes its message and ends the program (status 1).
const char *Boundary_Type_Name(const Mesh_Model &model, int group);

// Writes the sections of a prepared model (faces built, zones linked, cells
// numbered): title, dimension, nodes, faces, cells and zone names.
void Write_Trellon_Sections(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                            const char *read_format_name);

// Appends "-<zone id>" to a zone name, shortening the name first when the
// result would not fit the 255-character name field.
void Append_Zone_Suffix(std::string &name, int zone_id);

// Makes the names of non-empty zones unique by appending the zone id to the
// later of two equal names.
void Make_Zone_Names_Unique(Mesh_Model &model);

} // namespace gridport
