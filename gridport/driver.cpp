// The run of gridport: command line, opening the streams, the fixed order
// of the steps, the summary and the exit status.
#include "gridport/driver.h"

#include "gridport/formats.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "converters/fileio/output_file.h"
#include "converters/progress/progress_line.h"
#include "gridport/core/stages.h"
#include "korvel_version.h"

namespace gridport {

namespace {

// word is a leading part of name (an empty word is a leading part of every name).
bool leading_part(const std::string &word, const char *name) {
    std::size_t n = std::strlen(name);
    return word.size() <= n && std::strncmp(word.c_str(), name, word.size()) == 0;
}

std::string upper(const char *text) {
    std::string word(text);
    for (char &c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return word;
}

int match_reader(const char *text) {
    std::string word = upper(text);
    for (int row = 0; row < READER_COUNT; ++row)
        if (leading_part(word, reader_table[row].name)) return row;
    return -1;
}

int match_writer(const char *text) {
    std::string word = upper(text);
    for (int row = 0; row < WRITER_COUNT; ++row)
        if (leading_part(word, writer_table[row].name)) return row;
    return -1;
}

int match_zoning(const char *text) {
    static const struct {
        const char *word;
        int method;
    } methods[] = {{"NONE", ZONING_NONE},
                   {"GROUP", ZONING_GROUP},
                   {"ID", ZONING_ID},
                   {"PRESSURE", ZONING_PRESSURE},
                   {"TEMPERATURE", ZONING_TEMPERATURE}};
    std::string word = upper(text);
    for (const auto &m : methods)
        if (leading_part(word, m.word)) return m.method;
    return -1;
}

int trellon_row() {
    for (int row = 0; row < WRITER_COUNT; ++row)
        if (std::strcmp(writer_table[row].name, "TRELLON") == 0) return row;
    return WRITER_COUNT - 1;
}

} // namespace

namespace {

// A positional argument: the input path in the second-to-last place, the
// input or else the output path in the last; false anywhere else.
bool take_positional(int argc, int i, const char *arg, bool &have_input, Run_Options &options) {
    if (i == argc - 2 || (i == argc - 1 && !have_input)) {
        options.input_path = arg;
        have_input = true;
    } else if (i == argc - 1) {
        options.output_path = arg;
    } else {
        return false;
    }
    return true;
}

// -d2, -d3, or a bare -d and the next argument (consumed) beginning with 2
// or 3.
bool take_dimension(int argc, const char *const *argv, int &i, Run_Options &options) {
    const char *arg = argv[i];
    if (arg[2] == '2' || arg[2] == '3') {
        options.dimension = arg[2] - '0';
    } else if (arg[2] == '\0' && i + 1 < argc && (argv[i + 1][0] == '2' || argv[i + 1][0] == '3')) {
        options.dimension = argv[i + 1][0] - '0';
        ++i;
    } else {
        return false;
    }
    return true;
}

// The words of -g and -n, matched as leading parts without upper-casing.
bool take_group_word(const char *arg, Run_Options &options) {
    const std::string word(arg + 1);
    if (arg[1] == 'g' && leading_part(word, "groupname"))
        options.zoning_method = ZONING_GROUP;
    else if (arg[1] == 'g' && leading_part(word, "groupid"))
        options.zoning_method = ZONING_ID;
    else if (arg[1] == 'n' && leading_part(word, "nogroups"))
        options.zoning_method = ZONING_NONE;
    else if (arg[1] == 'n' && leading_part(word, "nocouples"))
        options.couplings = false;
    else
        return false;
    return true;
}

// -m<tolerance>: merging on, with the tolerance when the text parses.
void take_merge(const char *arg, Run_Options &options) {
    char *stop = nullptr;
    const double tolerance = std::strtod(arg + 2, &stop);
    if (stop != arg + 2) options.merge_tolerance = tolerance;
    options.merge_nodes = true;
}

// An option selected by its second character; false on a syntax error.
bool take_option(int argc, const char *const *argv, int &i, Run_Options &options) {
    const char *arg = argv[i];
    int row = -1;
    switch (arg[1]) {
    case 'd':
        return take_dimension(argc, argv, i, options);
    case 's':
        options.surface = true;
        return true;
    case 'v':
        options.verbose = true;
        return true;
    case 't':
        row = match_reader(arg + 2);
        if (row >= 0) options.reader_index = row;
        return row >= 0;
    case 'o':
        row = match_writer(arg + 2);
        if (row >= 0) options.writer_index = row;
        return row >= 0;
    case 'z':
        row = match_zoning(arg + 2);
        if (row >= 0) options.zoning_method = row;
        return row >= 0;
    case 'g':
    case 'n':
        return take_group_word(arg, options);
    case 'm':
        take_merge(arg, options);
        return true;
    default:
        return false;
    }
}

} // namespace

int parse_command_line(int argc, const char *const *argv, Run_Options &options) {
    options.writer_index = trellon_row();
    options.reader_index = -1;
    bool have_input = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (!take_positional(argc, i, arg, have_input, options))
                return COMMAND_LINE_SYNTAX_ERROR;
        } else if (std::strcmp(arg, "--help") == 0) {
            return COMMAND_LINE_HELP;
        } else if (std::strcmp(arg, "--version") == 0) {
            return COMMAND_LINE_VERSION;
        } else if (!take_option(argc, argv, i, options)) {
            return COMMAND_LINE_SYNTAX_ERROR;
        }
    }
    return COMMAND_LINE_RUN;
}

namespace {

// The usage text after its first line.
void write_usage_lines(std::FILE *stream) {
    std::fprintf(stream, " %s dimension read_format zoning write_format [inputfile [outputfile]]\n",
                 "gridport fe2tl");
    std::fputs("\tdimension: [-d2 | -d3 | -surface]\n", stream);
    std::fputs("\tread_format: [", stream);
    for (int row = 0; row < READER_COUNT - 1; ++row) {
        if (row != 0 && row % 5 == 0) std::fputs("\n\t\t", stream);
        std::fprintf(stream, "-t%s | ", reader_table[row].name);
    }
    std::fprintf(stream, "-t%s]\n", reader_table[READER_COUNT - 1].name);
    std::fputs(" \tzoning: [-zGROUP | -zID | -zPRESSURE | -zTEMPERATURE | -zNONE]\n\t\tdefault is "
               "-zGROUP.\n",
               stream);
    std::fputs("\twrite_format: [", stream);
    for (int row = 0; row < WRITER_COUNT - 1; ++row) {
        if (row != 0 && row % 5 == 0) std::fputs("\n\t\t", stream);
        std::fprintf(stream, "-o%s | ", writer_table[row].name);
    }
    std::fprintf(stream, "-o%s]\n", writer_table[WRITER_COUNT - 1].name);
}

} // namespace

void write_usage(std::FILE *stream) {
    std::fputs("\nError: bad syntax. Usage:\n", stream);
    write_usage_lines(stream);
}

void write_help(std::FILE *stream) {
    std::fputs("Usage:\n", stream);
    write_usage_lines(stream);
}

void write_version(std::FILE *stream) {
    std::fprintf(stream, "%s\n", korvel::version_line("gridport").c_str());
}

const char *zoning_method_name(int method) {
    switch (method) {
    case ZONING_NONE:
        return "no zoning";
    case ZONING_GROUP:
        return "zone by groups";
    case ZONING_ID:
        return "zone by property IDs";
    case ZONING_PRESSURE:
        return "zone by pressures";
    case ZONING_TEMPERATURE:
        return "zone by temperatures";
    default:
        return "unspecified";
    }
}

void write_summary(std::FILE *stream, const Mesh_Model &model) {
    if (model.couple_count() > 0)
        std::fprintf(stream, "\nRead %d nodes, %d elements, %d groups, %d coupled face sets.\n",
                     model.node_count(), model.element_count(), model.group_count(),
                     model.couple_count());
    else
        std::fprintf(stream, "\nRead %d nodes, %d elements, %d groups.\n", model.node_count(),
                     model.element_count(), model.group_count());
}

int filter_input(const Run_Options &options, Reader_Input &in, fileio::Output_File &out) {
    const Reader_Row &reader = reader_table[options.reader_index];
    const Writer_Row &writer = writer_table[options.writer_index];
    std::fprintf(stderr, "\n%s file to %s file\n", reader.name, writer.name);

    Mesh_Model model(options);
    progress::set_stage(std::string("reading the ") + reader.name + " file");
    progress::start_input(in.size());
    int ok = run_reader(in, model, options);
    if (!input_read_whole(in, options)) ok = 0;
    write_summary(stderr, model);
    if (!ok) return 0;
    progress::set_stage("checking the mesh");
    if (!model.Check_Mesh(options)) return 0;
    progress::set_stage(options.merge_nodes ? "fixing references, merging nodes"
                                            : "fixing references");
    if (!Fix_References(model, options)) return 0;
    Release_Freed_Memory();
    progress::set_stage(std::string("preparing the ") + writer.name + " file");
    const int prepared = writer.prepare(model, options);
    if (prepared != 1) return prepared;
    progress::set_stage(std::string("writing the ") + writer.name + " file");
    if (!writer.write(out, model, options, reader.name)) return 0;
    return 1;
}

int default_zoning_method(int reader_index) {
    const int mask = reader_table[reader_index].zoning_mask;
    if (mask & ZONING_GROUP) return ZONING_GROUP;
    if (mask & ZONING_ID) return ZONING_ID;
    return ZONING_NONE;
}

int run_reader(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    const Reader_Row &reader = reader_table[options.reader_index];
    return reader.read(in, model, options);
}

int input_read_whole(Reader_Input &in, const Run_Options &options) {
    in.check_compressed_rest();
    if (!in.read_failed()) return 1;
    const char *name = options.input_path.empty() ? "standard input" : options.input_path.c_str();
    if (!in.damage().empty())
        std::fprintf(stderr, "Error: compressed input '%s' is damaged (%s).\n", name,
                     in.damage().c_str());
    else
        std::fprintf(stderr, "Error: couldn't read input file '%s': %s.\n", name,
                     std::strerror(in.read_errno()));
    return 0;
}

int finish_output(fileio::Output_File &out, const Run_Options &options) {
    if (out.commit()) return 1;
    std::fprintf(stderr, "Error: couldn't write output file '%s': %s.\n",
                 options.output_path.empty() ? "standard output" : options.output_path.c_str(),
                 std::strerror(out.error()));
    return 0;
}

namespace {

// Writes the usage or the version that the command line asked for on
// standard output; RUN_FAILED after a message when it could not be written.
int answer_request(int request) {
    if (request == COMMAND_LINE_HELP)
        write_help(stdout);
    else
        write_version(stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return RUN_ANSWERED;
    std::fprintf(stderr, "Error: couldn't write standard output: %s.\n", std::strerror(errno));
    return RUN_FAILED;
}

int start_run(int argc, const char *const *argv, Run_Options &options) {
    const int request = parse_command_line(argc, argv, options);
    if (request == COMMAND_LINE_SYNTAX_ERROR) {
        write_usage(stderr);
        return RUN_FAILED;
    }
    if (request != COMMAND_LINE_RUN) return answer_request(request);
    if (options.reader_index < 0) {
        std::fputs("\nUnspecified input file format. Please specify the format\n", stderr);
        std::fputs("using the -tFORMAT argument.\n", stderr);
        write_usage(stderr);
        return RUN_FAILED;
    }
    if (options.zoning_method == ZONING_UNSPECIFIED)
        options.zoning_method = default_zoning_method(options.reader_index);
    if (options.verbose)
        std::fprintf(stderr, "\n Zoning method: %s\n", zoning_method_name(options.zoning_method));
    return RUN_GOES_ON;
}

int open_input(Reader_Input &in, const Run_Options &options) {
    const Reader_Row &reader = reader_table[options.reader_index];
    if (options.input_path.empty()) {
        in.open_stdin();
    } else if (!in.open(options.input_path) && !in.open(options.input_path + reader.extension)) {
        std::fprintf(stderr, "\n Error: couldn't open input file '%s'.\n",
                     options.input_path.c_str());
        return 0;
    }
    return 1;
}

} // namespace

int begin_run(int argc, const char *const *argv, Run_Options &options, Reader_Input &in) {
    static char error_buffer[64];
    std::setvbuf(stdout, nullptr, _IOFBF, 65536);
    std::setvbuf(stderr, error_buffer, _IOLBF, sizeof error_buffer);
    const int start = start_run(argc, argv, options);
    if (start != RUN_GOES_ON) return start;
    return open_input(in, options) ? RUN_GOES_ON : RUN_FAILED;
}

int status_of_start(int start) {
    return start == RUN_ANSWERED ? 0 : 1;
}

int run_gridport(int argc, const char *const *argv) {
    Run_Options options;
    Reader_Input in;
    const int start = begin_run(argc, argv, options, in);
    if (start != RUN_GOES_ON) return status_of_start(start);
    // From here on the run may take long: at a terminal, the progress line.
    const progress::Run_Line progress_line("gridport", options.output_path.empty());

    fileio::Output_File out;
    if (options.output_path.empty()) {
        out.open_stdout();
    } else if (!out.open(options.output_path)) {
        std::fprintf(stderr, "\n Error: couldn't open Trellon file '%s'.\n",
                     options.output_path.c_str());
        return 1;
    }

    int ok = 0;
    try {
        ok = filter_input(options, in, out);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: out of memory.\n", stderr);
        ok = 0;
    }
    if (ok == STAGE_ENDS_PROGRAM) {
        out.abandon();
        return 1;
    }
    if (ok) ok = finish_output(out, options);
    if (!ok) {
        out.abandon();
        std::fputs("Error: couldn't filter input file.\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace gridport
