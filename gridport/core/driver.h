// The program entry of gridport: command line, format tables, the run.
#pragma once

#include <cstdio>
#include <iterator>

#include "casefile.h"
#include "mesh_model.h"
#include "readers.h"
#include "stages.h"
#include "vedra.h"

using Write_Operation = int (*)(casefile::Output_File &, Mesh_Model &, const Run_Options &,
                                const char *read_format_name);

// Zoning masks of the reader table: the zoning methods a format can carry,
// built from the Zoning_Method bits. The first of GROUP and ID in the mask
// is the method used when the command line names none.
constexpr int ZONING_MASK_NONE = ZONING_NONE;
constexpr int ZONING_MASK_GROUP = ZONING_GROUP;
constexpr int ZONING_MASK_ID = ZONING_ID;
constexpr int ZONING_MASK_ALL = ZONING_GROUP | ZONING_ID | ZONING_PRESSURE | ZONING_TEMPERATURE;

// A row of the reader table.
struct Reader_Row {
    const char *name;
    const char *extension; // tried after the input path when it cannot be opened
    int zoning_mask;       // ZONING_MASK_*
    Read_Operation read;
};

// The model stage a writer needs, run by the driver before it (stages.h).
using Prepare_Stage = int (*)(Mesh_Model &, const Run_Options &);

// A row of the writer table: the stage that prepares the model, then the
// writer.
struct Writer_Row {
    const char *name;
    Prepare_Stage prepare;
    Write_Operation write;
};

// The reader table, in the order of the usage text. -t matches a leading
// part of a name, so the first matching row wins.
inline constexpr Reader_Row reader_table[] = {
    {"ANSYS", ".ans", ZONING_MASK_GROUP, read_ansys},
    {"CFX", ".geo", ZONING_MASK_GROUP, read_cfx},
    {"VEDRA7", ".VDNEUT", ZONING_MASK_GROUP, read_vedra},
    {"PELVAN", ".neu", ZONING_MASK_GROUP, read_pelvan},
    {"HYPER", ".hma", ZONING_MASK_GROUP, read_hyper},
    {"IDEAS", ".unv", ZONING_MASK_GROUP, read_ideas},
    {"NASTRAN", ".nas", ZONING_MASK_ID, read_nastran},
    {"OIV", ".oiv", ZONING_MASK_GROUP, read_oiv},
    {"PATRAN", ".neu", ZONING_MASK_ALL, read_patran},
    {"PLOT3DB", ".unf", ZONING_MASK_NONE, read_plot3d_binary},
    {"PLOT3DF", ".unf", ZONING_MASK_NONE, read_plot3d_formatted},
    {"PROE", ".fnf", ZONING_MASK_NONE, read_proe},
    {"STAR16", ".16", ZONING_MASK_GROUP, read_star16},
    {"STL", ".stl", ZONING_MASK_NONE, read_stl},
    {"KTL", ".ktl", ZONING_MASK_GROUP, read_ktl},
    {"TECPLOT", ".tec", ZONING_MASK_NONE, read_tecplot},
};

// The writer table; TRELLON is the default.
inline constexpr Writer_Row writer_table[] = {
    {"VEDRA7", Prepare_Vedra, Write_Vedra},
    {"TRELLON", Prepare_Faces_And_Zones, Write_Trellon},
};

constexpr int READER_COUNT = static_cast<int>(std::size(reader_table));
constexpr int WRITER_COUNT = static_cast<int>(std::size(writer_table));

// What a command line asks for.
enum Command_Line_Request {
    COMMAND_LINE_SYNTAX_ERROR = 0, // the usage text on the error stream, status 1
    COMMAND_LINE_RUN = 1,          // a conversion
    COMMAND_LINE_HELP = 2,         // --help: the usage on standard output, status 0
    COMMAND_LINE_VERSION = 3,      // --version: the name and version, status 0
};

// Fills options from the arguments (nothing written) and returns a
// Command_Line_Request; the arguments after --help or --version are not
// looked at.
int parse_command_line(int argc, const char *const *argv, Run_Options &options);
// The usage text of a syntax error.
void write_usage(std::FILE *stream);
// The usage asked for by --help: the usage text without its error line.
void write_help(std::FILE *stream);
// The line asked for by --version.
void write_version(std::FILE *stream);
// Name of a zoning method in the verbose line.
const char *zoning_method_name(int method);
// The line after reading: the model's counts (and its face couples, if any).
void write_summary(std::FILE *stream, const Mesh_Model &model);
// The zoning method of a run whose command line names none: the first of
// GROUP and ID in the reader row's mask, else NONE.
int default_zoning_method(int reader_index);
// Runs the read operation of the chosen reader row on a fresh model; its
// return value.
int run_reader(Reader_Input &in, Mesh_Model &model, const Run_Options &options);
// Reads the input with the chosen reader row and runs every later step up to
// the chosen writer on out (which is left for the caller to commit or
// abandon): the summary, the mesh check, reference fixing, the writer's
// prepare stage and the writer. 0 after the message when a step fails.
int filter_input(const Run_Options &options, Reader_Input &in, casefile::Output_File &out);
// 0 after the message when a read from the input failed, else 1.
int input_read_whole(const Reader_Input &in, const Run_Options &options);
// Completes the output of a successful run (the named file replaces the old
// one only now); 0 after a message when anything could not be written.
int finish_output(casefile::Output_File &out, const Run_Options &options);
// The start of a run: sets up the output streams' buffering, parses the
// command line (the usage text on a syntax error or when no -t names the
// input format), decides the zoning method the command line left open from
// the reader's mask, writes the verbose zoning line and opens the input
// (standard input, the named file, or the named file with the reader's
// default extension). A Run_Start.
enum Run_Start {
    RUN_FAILED = 0,   // after the message: the run ends here with status 1
    RUN_GOES_ON = 1,  // the input is open
    RUN_ANSWERED = 2, // the usage or the version was asked for and written: status 0
};
int begin_run(int argc, const char *const *argv, Run_Options &options, Reader_Input &in);
// The exit status of a run that begin_run ended (RUN_FAILED or RUN_ANSWERED).
int status_of_start(int start);
// One whole run; returns the exit status.
int run_gridport(int argc, const char *const *argv);
