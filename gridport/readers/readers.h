// The read operations of the reader table. Each reads the whole input into
// the model and returns 1, or 0 after its own messages.
#pragma once

#include "gridport/core/mesh_model.h"
#include "gridport/readers/input.h"

namespace gridport {

using Read_Operation = int (*)(Reader_Input &, Mesh_Model &, const Run_Options &);

// One declaration per built reader; its row in the reader table (gridport/formats.h)
// names it. A reader whose definition does not match its declaration fails
// to build (-Wmissing-declarations).
int read_ansys(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_pelvan(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_vedra(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_hyper(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_oiv(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_proe(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_stl(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_ktl(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_tecplot(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_ideas(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_nastran(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_patran(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_cfx(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_plot3d_binary(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_plot3d_formatted(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_star16(Reader_Input &in, Mesh_Model &model, const Run_Options &options);

} // namespace gridport
