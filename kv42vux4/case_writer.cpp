// The unstructured case writer stage: output names, opening the outputs,
// the mesh construction, then the case file and, in data mode, the data
// file, each replacing its target only when both are complete.
#include "kv42vux4/case_writer.h"

#include "converters/fileio/file_services.h"
#include "converters/fileio/output_file.h"
#include "kv42vux4/case_sections.h"
#include "kv42vux4/data_file.h"
#include "kv42vux4/data_writer.h"
#include "kv42vux4/memory_budget.h"
#include "kv42vux4/mesh_construction.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/stages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace kv42vux4 {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Position of the extension's '.', or npos.
std::size_t extension_dot(const std::string &name) {
    for (std::size_t n = name.size(); n > 1; --n) {
        char c = name[n - 1];
        if (c == '.') return n - 1;
        if (is_separator(c)) return std::string::npos;
    }
    return std::string::npos;
}

// A message on the error stream, printf-style.
void message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void message(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof text) {
        print_text(std::string_view(text, static_cast<std::size_t>(n)));
        return;
    }
    std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    long_text.resize(static_cast<std::size_t>(n));
    print_text(long_text);
}

// Reports a failed output: the case file's first block (which holds the
// title comment) could not be written; or a later write of it, any write
// of the data file, the flush or the rename failed, which names the output
// as it was given (`name`, "-" for standard output) and the reason.
void report_write_error(const fileio::Output_File &out, const std::string &what,
                        const std::string &name) {
    if (what == "case file" && out.bytes_written() == 0) {
        message("Error: write error %s.\n", "couldn't write comment");
    } else {
        std::string text =
            "couldn't write " + what + " " + (name == "-" ? "to standard output" : name);
        text += " (";
        text += std::strerror(out.error());
        text += ")";
        message("Error: write error %s.\n", text.c_str());
    }
}

// An existing file that is neither a regular file nor a folder: a device
// such as /dev/null, a named pipe or a terminal. It is written as named.
bool names_special_file(const std::string &name) {
    return fileio::is_special_file(name);
}

// True when the two names are the same regular file: the same text, or two
// names of one existing file (through a link). Both outputs may go to one
// device.
bool same_file(const std::string &a, const std::string &b) {
    if (a == b) return !names_special_file(a);
    return fileio::same_regular_file(a, b);
}

} // namespace

bool output_has_extension(const std::string &name) {
    return extension_dot(name) != std::string::npos;
}

std::string case_file_name(const std::string &output_name) {
    if (output_has_extension(output_name) || names_special_file(output_name)) return output_name;
    return output_name + ".cas";
}

std::string data_file_name(const std::string &output_name) {
    if (names_special_file(output_name)) return output_name;
    std::size_t dot = extension_dot(output_name);
    return (dot == std::string::npos ? output_name : output_name.substr(0, dot)) + ".dat";
}

namespace {

// The output files of a run and what goes where.
struct Outputs {
    bool data_mode = false;
    bool to_stdout = false;
    bool write_case = true; // with a data file going to standard output, no case file is written
    std::string case_name, data_name;
    fileio::Output_File case_out, data_out;
};

void name_outputs(const Run_Options &options, bool data_mode, Outputs &outputs) {
    const std::string output_name(trim_right(options.output_name));
    outputs.data_mode = data_mode;
    outputs.to_stdout = output_name == "-" || output_name.empty();
    outputs.case_name = outputs.to_stdout ? std::string("-") : case_file_name(output_name);
    outputs.data_name = outputs.to_stdout ? std::string("-") : data_file_name(output_name);
    outputs.write_case = !(data_mode && outputs.to_stdout);
}

// Opens both outputs before anything is written; each replaces its target
// only when the whole run has succeeded. False after the message when one
// cannot be opened, or when both names are one file: an output name ending
// in ".dat" names the case file and the data file alike, and the data file
// would replace the case file just written.
bool open_outputs(Outputs &outputs) {
    if (outputs.data_mode && !outputs.to_stdout &&
        same_file(outputs.case_name, outputs.data_name)) {
        message("Error: output case file and data file are the same file %s.\n",
                outputs.data_name.c_str());
        return false;
    }
    if (outputs.to_stdout) {
        if (outputs.write_case) outputs.case_out.open_stdout();
    } else if (!outputs.case_out.open(outputs.case_name)) {
        message("Error: output case file %s couldn't be opened.\n", outputs.case_name.c_str());
        return false;
    }
    if (!outputs.data_mode) return true;
    if (outputs.to_stdout) {
        outputs.data_out.open_stdout();
    } else if (!outputs.data_out.open(outputs.data_name)) {
        message("Error: output data file %s couldn't be opened.\n", outputs.data_name.c_str());
        return false;
    }
    return true;
}

// The mesh tables, allocated when they fit beside the reader's tables,
// which are in memory already.
bool allocate_mesh_tables(Unstructured_Mesh &mesh, const Structured_Model &model, bool data_mode) {
    const std::int64_t needed =
        mesh_table_bytes(model.dimensions, model.ni, model.nj, model.nk, data_mode);
    return needed >= 0 && needed <= available_memory() &&
           allocate_mesh(mesh, model.dimensions, model.ni, model.nj, model.nk, data_mode);
}

void report_conducting_walls_without_temperature(const Structured_Model &model) {
    if (model.temperature_active) return;
    bool conducting = false;
    for (int n = 0; n < 72; ++n)
        conducting = conducting || model.conducting[static_cast<std::size_t>(n)];
    if (conducting)
        message(" Temperature equation is not active (conducting walls are treated as walls).\n");
}

// "Writing Trellon/VUX case file NAME ...", or without the name for
// standard output.
void report_writing(const char *what, bool to_stdout, const std::string &name) {
    if (to_stdout)
        message("Writing Trellon/VUX %s file ...\n", what);
    else
        message("Writing Trellon/VUX %s file %s ...\n", what, name.c_str());
}

// Writes the case file and, in data mode, the data file of a built mesh.
// The case file is completed (flushed, synced and closed) but replaces its
// target only after the data file is completed too: when either cannot be
// finished, neither old file is replaced (the temporary files are removed
// when the outputs go). Returns the exit status.
int write_outputs(Outputs &outputs, const Unstructured_Mesh &mesh, const Structured_Model &model,
                  const Data_Set *data) {
    if (outputs.write_case && !write_case_sections(outputs.case_out, mesh, model)) {
        message("Error: couldn't allocate mesh memory.\n");
        return 1;
    }
    if (outputs.write_case && !outputs.case_out.finish()) {
        report_write_error(outputs.case_out, "case file", outputs.case_name);
        return 1;
    }
    if (outputs.data_mode) {
        report_writing("data", outputs.to_stdout, outputs.data_name);
        if (!write_data_file(outputs.data_out, mesh, *data)) {
            message("Error: couldn't allocate mesh memory.\n");
            return 1;
        }
        if (!outputs.data_out.finish()) {
            report_write_error(outputs.data_out, "data file", outputs.data_name);
            return 1;
        }
    }
    // Both renames as one step: a signal between them would leave a new
    // data file beside an old case file.
    if (!fileio::commit_together({&outputs.case_out, &outputs.data_out})) {
        if (!outputs.case_out.ok())
            report_write_error(outputs.case_out, "case file", outputs.case_name);
        else
            report_write_error(outputs.data_out, "data file", outputs.data_name);
        return 1;
    }
    return 0;
}

// The writer's steps (see write_unstructured_case), which may run out of
// memory anywhere: the outputs and the mesh are then given up by their
// destructors.
int build_and_write(const Run_Options &options, const Structured_Model &model, Data_Set *data) {
    const bool data_mode = data != nullptr;
    Outputs outputs;
    name_outputs(options, data_mode, outputs);
    if (!open_outputs(outputs)) return 1;

    Unstructured_Mesh mesh;
    if (!allocate_mesh_tables(mesh, model, data_mode)) {
        message("Error: couldn't allocate mesh memory.\n");
        return 1;
    }
    report_conducting_walls_without_temperature(model);
    if (data_mode && !take_over_data(*data)) {
        message("Error: couldn't allocate mesh memory.\n");
        return 1;
    }
    if (outputs.write_case) report_writing("case", outputs.to_stdout, outputs.case_name);

    load_cells(mesh, model);
    build_mesh(mesh, data_mode, data);
    return write_outputs(outputs, mesh, model, data);
}

} // namespace

int write_unstructured_case(const Run_Options &options, const Structured_Model &model,
                            Data_Set *data) {
    try {
        return build_and_write(options, model, data);
    } catch (const std::bad_alloc &) {
        // The mesh, the text buffers and the temporary outputs are given
        // back by now: no old output is replaced.
        message("Error: couldn't allocate mesh memory.\n");
        return 1;
    }
}

} // namespace kv42vux4
