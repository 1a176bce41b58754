// The read operations of the reader table and the VEDRA neutral file writer.
// Each reads the whole input into the model and returns 1, or 0 after its
// own messages.
#pragma once

#include "casefile.h"
#include "input.h"
#include "mesh_model.h"

using Read_Operation = int (*)(Reader_Input &, Mesh_Model &, const Run_Options &);

int read_ansys(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_cfx(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_vedra(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_pelvan(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_hyper(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_ideas(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_nastran(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_oiv(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_patran(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_plot3d_binary(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_plot3d_formatted(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_proe(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_star16(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_stl(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_ktl(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
int read_tecplot(Reader_Input &in, Mesh_Model &model, const Run_Options &options);

// The VEDRA neutral file writer (writer row VEDRA7).
int Write_Vedra(casefile::Output_File &out, Mesh_Model &model, const Run_Options &options,
                const char *read_format_name);
