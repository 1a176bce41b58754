// The program entry of gridport: command line and the run.
#pragma once

#include <cstdio>
#include <iterator>

#include "converters/fileio/output_file.h"
#include "gridport/core/mesh_model.h"
#include "gridport/readers/input.h"

namespace gridport {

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
// prepare stage and the writer. 0 after the message when a step fails, or
// STAGE_ENDS_PROGRAM (core/stages.h) when the step's message ends the run.
int filter_input(const Run_Options &options, Reader_Input &in, fileio::Output_File &out);
// 0 after the message when a read from the input failed or a compressed
// input is damaged (what the reader left of it is expanded first), else 1.
int input_read_whole(Reader_Input &in, const Run_Options &options);
// Completes the output of a successful run (the named file replaces the old
// one only now); 0 after a message when anything could not be written.
int finish_output(fileio::Output_File &out, const Run_Options &options);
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

} // namespace gridport
