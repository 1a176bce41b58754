// The converter's driver: the command line, the names and forms of the
// input files, opening them, and the stages in their order.
#include "kv42vux4/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "converters/fileio/file_services.h"
#include "converters/fileio/input_open.h"
#include "converters/fileio/input_stream.h"
#include "converters/fileio/memory_limit.h"
#include "converters/progress/progress_line.h"
#include "korvel_version.h"
#include "kv42vux4/case_reader.h"
#include "kv42vux4/data_file.h"
#include "kv42vux4/memory_budget.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/stages.h"

namespace kv42vux4 {

namespace {

// Directory separators: '\' as in the case files' own names, and '/' for
// the names of this system.
bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// A directory of that name is not a case file: the name then gets its
// default extension like a name that does not exist.
bool file_exists(const std::string &name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string trimmed(const std::string &name) {
    return std::string(trim_right(name));
}

// The name without its extension, when its last '.' comes after its last
// directory separator.
std::string without_extension(const std::string &name) {
    for (std::size_t i = name.size(); i-- > 0;) {
        if (is_separator(name[i])) break;
        if (name[i] == '.') return name.substr(0, i);
    }
    return name;
}

} // namespace

Command_Line_Request parse_command_line(const std::vector<std::string> &arguments,
                                        Run_Options &options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (!argument.empty() && argument[0] == '-') {
            if (argument == "--help") return command_line_help;
            if (argument == "--version") return command_line_version;
            if (argument != "-d") return command_line_usage;
            options.data_flag = true;
            if (i + 1 < arguments.size()) options.data_name = arguments[++i];
            continue;
        }
        if (!options.input_name.empty() && options.input_name[0] == '-')
            options.input_name = argument;
        else if (!options.output_name.empty() && options.output_name[0] == '-')
            options.output_name = argument;
        else
            return command_line_usage;
    }
    return command_line_run;
}

namespace {

// The usage text, a line each (on the error stream after a wrong command
// line, on standard output for --help).
constexpr const char *usage_lines[] = {
    "",
    "Convert a Korvel/V4 case file and optional data file"
    " or Blokra grid file to Korvel/VUX 4.",
    "",
    "Usage: kv42vux4 [-d datafile] [infile [outfile]]",
    "",
    " -d datafile Read and write a data file in addition to"
    " the case file.",
    " infile  Input case filename. Default is standard input.",
    " outfile Output filename. Default is standard output.",
};

} // namespace

void print_usage() {
    for (const char *line : usage_lines)
        print_line(line);
}

int answer_request(Command_Line_Request request) {
    if (request == command_line_help) {
        for (const char *line : usage_lines)
            std::printf("%s\n", line);
    } else {
        std::printf("%s\n", korvel::version_line("kv42vux4").c_str());
    }
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    print_line(std::string("Error: couldn't write to standard output (") + std::strerror(errno) +
               ").");
    return 1;
}

std::string add_default_extension(const std::string &name, const std::string &upper_extension,
                                  const std::string &lower_extension) {
    const std::string base = trimmed(name);
    std::size_t part = 0;
    for (std::size_t i = base.size(); i-- > 0;) {
        if (base[i] == '.') return base;
        if (is_separator(base[i])) {
            part = i + 1;
            break;
        }
    }
    bool lower = false;
    for (std::size_t i = part; i < base.size(); ++i)
        if (base[i] >= 'a' && base[i] <= 'z') lower = true;
    return base + (lower ? lower_extension : upper_extension);
}

namespace {

// An old input opened once, with the form its first bytes show (the
// expanded bytes of a compressed input). A plain regular file is then read
// through the record layer from its start, a compressed input (file or
// stream) straight from its stream; any other input (a named pipe, a
// process substitution such as <(cat case.cas)) can be read only once, so
// it is taken into memory whole.
struct Opened_Input {
    std::unique_ptr<fileio::Input_Stream> stream; // the input, while open
    bool regular = false;                         // a plain regular file
    std::string bytes;                            // the whole input when it is a plain stream
    int form = -1; // stays -1 when the input cannot be opened or read
    int error = 0;
    bool out_of_memory = false; // a stream longer than the memory may hold
};

// Reads a stream to its end within the memory the process may use; stops
// with ENOMEM as soon as what was read passes it, or the memory for it
// cannot be had.
int read_whole_stream(fileio::Input_Stream &stream, std::string &bytes) {
    const std::uint64_t limit = fileio::stream_memory_limit();
    try {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            ssize_t got = stream.read(buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return errno;
            if (got == 0) return 0;
            if (bytes.size() + static_cast<std::uint64_t>(got) > limit) return ENOMEM;
            bytes.append(buffer.data(), static_cast<std::size_t>(got));
            progress::input_read(static_cast<std::uint64_t>(got));
        }
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
}

void open_once(const std::string &path, Opened_Input &input) {
    // Without waiting: a named pipe that no program writes to reads as empty.
    const int fd = fileio::open_for_reading(path.c_str());
    if (fd < 0) {
        input.error = errno != 0 ? errno : EIO;
        return;
    }
    input.stream = std::make_unique<fileio::Input_Stream>();
    input.stream->open(fd, true);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        input.error = errno;
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        input.error = EISDIR;
        return;
    }
    unsigned char first[4];
    const std::size_t got = input.stream->peek(first, sizeof first);
    input.regular = input.stream->plain_file() >= 0;
    if (!input.regular && !input.stream->compressed()) {
        input.error = read_whole_stream(*input.stream, input.bytes);
        if (input.error != 0) {
            input.out_of_memory = input.error == ENOMEM;
            std::string().swap(input.bytes);
            return;
        }
    }
    input.form = form_of_first_bytes(first, got);
}

// Hands the opened input to the reader, positioned at its start.
int attach(Record_Reader &reader, Opened_Input &input, const std::string &path, Form form,
           int channel) {
    if (input.error != 0) return input.error;
    if (input.stream->compressed()) {
        reader.open_stream(std::move(input.stream), form, channel);
        return 0;
    }
    if (!input.regular) {
        reader.open_memory(std::move(input.bytes), form, channel);
        return 0;
    }
    // The same file through its open descriptor, even when the name has
    // been replaced meanwhile (where the system has a name for it).
    const std::string own = fileio::name_of_open_file(input.stream->plain_file());
    int result = own.empty() ? ENOENT : reader.open(own, form, channel);
    if (result != 0) result = reader.open(path, form, channel);
    return result;
}

void print_open_error(const std::string &path, int channel, int form, int status, int result) {
    const char *form_word = form != 0 ? "FORMATTED" : "UNFORMATTED";
    const char *status_word = status == 0    ? "OLD"
                              : status == -1 ? "SCRATCH"
                              : status == 2  ? "UNKNOWN"
                                             : "NEW";
    print_line("ERROR DETECTED WHILE OPENING FILE:");
    print_line("       NAME = " + path);
    print_line("       UNIT = " + right_aligned(channel, 8));
    print_line(std::string("       FORM = ") + form_word);
    print_line(std::string("     STATUS = ") + status_word);
    print_line("     IOSTAT = " + right_aligned(result, 8));
}

// An input that could not be opened: the open-error lines, or the memory
// message for a stream longer than the memory may hold.
void report_open_failure(const Opened_Input &input, const std::string &path, int channel, int form,
                         int status, int result) {
    if (input.out_of_memory)
        print_line("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.");
    else
        print_open_error(path, channel, form, status, result);
}

} // namespace

int detect_form(const std::string &name) {
    Opened_Input input;
    open_once(trimmed(name), input);
    return input.form;
}

int open_found_form(Record_Reader &reader, const std::string &name, int channel, int &form) {
    reader.close();
    const std::string path = trimmed(name);
    Opened_Input input;
    open_once(path, input);
    form = input.form;
    int result = attach(reader, input, path, form != 0 ? formatted : unformatted, channel);
    if (result != 0) report_open_failure(input, path, channel, form, 0, result);
    return result;
}

int open_input_file(Record_Reader &reader, const std::string &name, int channel, int form,
                    int status, bool read_only) {
    reader.close();
    const std::string path = trimmed(name);
    const Form reader_form = form != 0 ? formatted : unformatted;
    if (status == 0) {
        Opened_Input input;
        open_once(path, input);
        int found = input.form;
        if ((found == 0 || found == 1) && found != form) {
            print_line(form == 1
                           ? "FILE WAS SPECIFIED AS FORMATTED, BUT APPEARS TO BE UNFORMATTED."
                           : "FILE WAS SPECIFIED AS UNFORMATTED, BUT APPEARS TO BE FORMATTED.");
            print_line("READ COMMAND ABORTED.");
            return 1;
        }
        int result = attach(reader, input, path, reader_form, channel);
        if (result != 0) report_open_failure(input, path, channel, form, status, result);
        return result;
    }
    int result = 0;
    if (status == -1) {
        // A scratch file has no name of its own: a temporary file removed at once.
        const char *directory = std::getenv("TMPDIR");
        std::string pattern = std::string(directory != nullptr && *directory ? directory : "/tmp") +
                              "/kv42vux4-XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            result = errno;
        } else {
            ::close(fd);
            result = reader.open(pattern, reader_form, channel);
            ::unlink(pattern.c_str());
        }
    } else {
        if (status != 0) {
            // New (must not exist) and unknown (created when missing) files.
            result = fileio::make_file(path.c_str(), status != 2, !read_only);
        }
        if (result == 0) result = reader.open(path, reader_form, channel);
    }
    if (result != 0) print_open_error(path, channel, form, status, result);
    return result;
}

int form_of_first_bytes(const unsigned char *bytes, std::size_t got) {
    if (got == 0 || bytes[0] == 255) return -1;
    if (got < 4) return 0;
    const int b = static_cast<signed char>(bytes[3]);
    return (b >= 7 && b <= 13) || b >= 32 ? 1 : 0;
}

bool mesh_is_convertible(const Structured_Model &model) {
    if (model.ni < 3 || model.nj < 3 || !model.allocated) {
        print_line("ERROR:  INVALID MESH");
        return false;
    }
    if (!model.coordinates_read) {
        print_line("ERROR:  NO GRID COORDINATES (SECTION 8 OR 9) IN FILE.");
        return false;
    }
    return true;
}

namespace {

bool ends_compressed(const std::string &name) {
    const std::size_t n = name.size();
    return n >= 3 && name[n - 3] == '.' && (name[n - 2] == 'g' || name[n - 2] == 'G') &&
           (name[n - 1] == 'z' || name[n - 1] == 'Z');
}

// The name, or its compressed form (the name and ".gz") when only that
// exists.
std::string found_form(const std::string &name) {
    if (!file_exists(name) && file_exists(name + ".gz")) return name + ".gz";
    return name;
}

} // namespace

std::string input_case_name(const std::string &input_name) {
    const std::string name = trimmed(input_name);
    if (file_exists(name)) return name;
    const std::string with_extension = add_default_extension(name, ".CAS", ".cas");
    if (file_exists(with_extension)) return with_extension;
    if (file_exists(name + ".gz")) return name + ".gz";
    return found_form(with_extension);
}

std::string input_data_name(const std::string &data_name, const std::string &case_file_name) {
    std::string name = trimmed(data_name);
    if (name.empty()) {
        name = case_file_name;
        if (ends_compressed(name)) name.resize(name.size() - 3);
        name = without_extension(name);
    }
    return found_form(add_default_extension(name, ".DAT", ".dat"));
}

namespace {

// The progress line's stage: the run reads the input of that name ("-" for
// standard input) now.
void show_reading(const char *what, const std::string &name) {
    progress::set_stage(std::string("reading the ") + what);
    progress::start_input(name == "-" ? fileio::plain_input_size(STDIN_FILENO)
                                      : fileio::plain_input_size(name.c_str()));
}

// Opens the case or grid file of the input name (standard input for "-")
// and sets its name and form; false after the message.
bool open_case_file(Run_Options &options, Record_Reader &reader) {
    if (options.input_name == "-") {
        show_reading("case file", options.input_name);
        reader.open_standard_input();
        // Standard input is named by the input name itself ("-").
        options.case_file_name = options.input_name;
        options.form = formatted;
        return true;
    }
    const std::string name = input_case_name(options.input_name);
    show_reading("case file", name);
    if (open_found_form(reader, name, case_file_channel, options.form) != 0) {
        print_line("ERROR OPENING INPUT CASE FILE:  " + name);
        reader.close();
        return false;
    }
    options.case_file_name = name;
    return true;
}

// After the statements of a reader: false after the damage line when a
// compressed input is damaged (what the statements left of it is expanded
// first, so that damage after them counts as well). Nothing read from it
// is converted then.
bool compressed_input_sound(Record_Reader &reader, const std::string &name) {
    reader.check_rest();
    std::string damage = reader.damage();
    if (damage.empty()) return true;
    for (char &c : damage)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    print_line("ERROR: COMPRESSED INPUT IS DAMAGED (" + damage + "):  " + name);
    return false;
}

// Reads the data file that goes with the case read and writes both;
// returns the exit status, given the case reading's.
int convert_with_data(Run_Options &options, const Structured_Model &model, int exit_status) {
    if (trimmed(options.data_name).empty() && options.input_name == "-") {
        print_usage();
        return 1;
    }
    const std::string data_name = input_data_name(options.data_name, options.case_file_name);
    options.data_name = data_name;
    Record_Reader data_reader;
    show_reading("data file", data_name);
    if (open_found_form(data_reader, data_name, data_file_channel, options.data_form) != 0) {
        print_line("ERROR OPENING INPUT DATA FILE:  " + data_name);
        data_reader.close();
        return 1;
    }
    print_line("READING DATA FILE " + data_name);
    Data_Set_Pointer data;
    const int data_status = read_data_file(data_name, data_reader, model, data);
    const bool data_sound = compressed_input_sound(data_reader, data_name);
    data_reader.close();
    // Without the memory for the data there is none for the writer either:
    // nothing is written.
    if (data_status == status_no_memory_for_data || !data_sound) return 1;
    if (data_status != 0) exit_status = 1;
    progress::set_stage("writing the case and data files");
    if (write_unstructured_case(options, model, data.get()) != 0) exit_status = 1;
    return exit_status;
}

// The stages of one conversion in their order; returns the exit status.
int run_stages(const std::vector<std::string> &arguments) {
    Run_Options options;
    const Command_Line_Request request = parse_command_line(arguments, options);
    if (request == command_line_usage) {
        print_usage();
        return 1;
    }
    if (request != command_line_run) return answer_request(request);
    // At a terminal, the progress line of the run.
    const std::string output_name = trimmed(options.output_name);
    const progress::Run_Line progress_line("kv42vux4", output_name.empty() || output_name == "-");
    int exit_status = 0;

    Record_Reader case_reader;
    if (!open_case_file(options, case_reader)) return 1;
    Structured_Model model;
    if (read_case_file(options.case_file_name, case_reader, model) != status_done) exit_status = 1;
    const bool case_sound = compressed_input_sound(case_reader, options.case_file_name);
    case_reader.close();
    if (!case_sound || !mesh_is_convertible(model)) return 1;

    if (options.data_flag) return convert_with_data(options, model, exit_status);
    progress::set_stage("writing the case file");
    if (write_unstructured_case(options, model, nullptr) != 0) exit_status = 1;
    return exit_status;
}

} // namespace

int run_converter(const std::vector<std::string> &arguments) {
    try {
        return run_stages(arguments);
    } catch (const std::bad_alloc &) {
        // Whatever ran out (a buffer of a reader, a message text), the
        // stages' own memory is given back by now; the line is written
        // without asking for more.
        print_text("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.\n");
        return 1;
    }
}

} // namespace kv42vux4
