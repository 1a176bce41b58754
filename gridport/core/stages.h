// The steps of a run after reading: reference fixing, and the writers.
#pragma once

#include "casefile.h"
#include "mesh_model.h"

// Turns file ids into indices, optionally merging coincident nodes.
// 1 on success, 0 on failure (after its message).
int Fix_References(Mesh_Model &model, const Run_Options &options);

// Prepares faces and zones and writes the Trellon case file to out.
// read_format_name is the reader row's name, used in the title.
// 1 on success, 0 on failure (after its message).
int Write_Trellon(casefile::Output_File &out, Mesh_Model &model, const Run_Options &options,
                  const char *read_format_name);
