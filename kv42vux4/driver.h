// The converter's driver: command line, file names, form detection, opening
// the input files and running the stages in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kv42vux4/record_layer.h"
#include "kv42vux4/structured_model.h"

namespace kv42vux4 {

// What a command line asks for.
enum Command_Line_Request {
    command_line_usage = 0,   // print the usage on the error stream and stop
    command_line_run = 1,     // a conversion
    command_line_help = 2,    // --help: the usage on standard output, status 0
    command_line_version = 3, // --version: the name and version, status 0
};

// Fills the options from the arguments (without the program name). --help
// and --version are taken where an option is, and end the parse.
Command_Line_Request parse_command_line(const std::vector<std::string> &arguments,
                                        Run_Options &options);

// The eight lines of the usage text on the error stream.
void print_usage();

// The usage (--help) or the version line (--version) on standard output.
// Returns the exit status: 0, or 1 after a message when it could not be
// written.
int answer_request(Command_Line_Request request);

// The name with the extension appended when it has none: the upper-case one
// when the name's last part has no lower-case letter, else the lower-case one.
std::string add_default_extension(const std::string &name, const std::string &upper_extension,
                                  const std::string &lower_extension);

// The case or grid file that an input name stands for: the name as given,
// else with its default extension (add_default_extension with ".CAS" and
// ".cas"), else the compressed form (".gz" appended) of the one or the
// other, in that order; the name with its extension when none exists.
std::string input_case_name(const std::string &input_name);

// The data file of a run: the data name given, or, when it is blank, the
// case file's name without its extension (a compressed case file's without
// its ".gz" first); with its default extension (".DAT", ".dat"), or the
// compressed form of that when only that exists.
std::string input_data_name(const std::string &data_name, const std::string &case_file_name);

// The form that the first bytes of an input show (at most four are looked
// at): 1 formatted, 0 unformatted, -1 unknown (empty).
int form_of_first_bytes(const unsigned char *bytes, std::size_t got);

// 1 formatted, 0 unformatted, -1 when the file cannot be opened or is empty.
int detect_form(const std::string &name);

// Opens an old input once, read-only, and reads it in the form its first
// bytes show, which is stored in `form`; named pipes and process
// substitutions work like files. Returns 0, or the open status after the
// open-error lines.
int open_found_form(Record_Reader &reader, const std::string &name, int channel, int &form);

// Opens `name` on the reader. Status: 0 old, -1 scratch, 2 unknown, other new
// (only old files are read by this program). Returns 0 when the file is open
// and at its start, else the status after its message lines.
int open_input_file(Record_Reader &reader, const std::string &name, int channel, int form,
                    int status, bool read_only);

// True when the case read holds a mesh that can be converted: a grid of at
// least 3 by 3 cells with its tables, and node coordinates. Else false after
// the error line.
bool mesh_is_convertible(const Structured_Model &model);

// Runs one conversion; returns the exit status.
int run_converter(const std::vector<std::string> &arguments);

} // namespace kv42vux4
