// The program entry of gridport: command line, format tables, the run.
#pragma once

#include <cstdio>

#include "casefile.h"
#include "mesh_model.h"
#include "readers.h"

using Write_Operation = int (*)(casefile::Output_File &, Mesh_Model &, const Run_Options &,
                                const char *read_format_name);

struct Reader_Row {
    const char *name;
    const char *extension;
    int zoning_mask;
    Read_Operation read;
};

struct Writer_Row {
    const char *name;
    Write_Operation write;
};

constexpr int READER_COUNT = 16;
constexpr int WRITER_COUNT = 2;
extern const Reader_Row reader_table[READER_COUNT];
extern const Writer_Row writer_table[WRITER_COUNT];

// Fills options from the arguments; 0 on a syntax error (nothing written).
int parse_command_line(int argc, const char *const *argv, Run_Options &options);
// The usage text of a syntax error.
void write_usage(std::FILE *stream);
// Name of a zoning method in the verbose line.
const char *zoning_method_name(int method);
// The line after reading: the model's counts (and its face couples, if any).
void write_summary(std::FILE *stream, const Mesh_Model &model);
// Completes the output of a successful run (the named file replaces the old
// one only now); 0 after a message when anything could not be written.
int finish_output(casefile::Output_File &out, const Run_Options &options);
// One whole run; returns the exit status.
int run_gridport(int argc, const char *const *argv);
