// vsk2kv [-c] sessionfile: converts a spectral-element session (base.rea and,
// when it exists, base.fld) into a case file base.cas and a data file base.dat.
#include "converters/fileio/file_services.h"
#include "converters/fileio/input_open.h"
#include "converters/fileio/input_stream.h"
#include "converters/fileio/output_file.h"
#include "converters/progress/progress_line.h"
#include "korvel_version.h"
#include "vsk2kv/session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace {

bool ends_with(const std::string &s, const char *tail) {
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void usage(const char *program, std::FILE *stream = stderr) {
    std::fprintf(stream, "%s [-c] sessionfile\n", program);
}

// --help and --version: the usage or the version line on standard output;
// the exit status.
int answer_request(const char *program, const char *request) {
    if (std::strcmp(request, "--help") == 0) {
        std::printf("Usage:\n");
        usage(program, stdout);
    } else {
        std::printf("%s\n", korvel::version_line("vsk2kv").c_str());
    }
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(errno));
    return 1;
}

// The leading options (-c sets the scale; --help and --version are answered
// and end the run) and the session name. Returns -1 when the run goes on,
// else its exit status after the message.
int read_command_line(int argc, char **argv, vsk2kv::Session &session, std::string &name) {
    const char *program = argc > 0 && argv[0] != nullptr ? argv[0] : "vsk2kv";
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
            return answer_request(program, argv[i]);
        if (argv[i][1] == 'c') {
            session.scale = 0.01;
            session.pressure_scale = 0.1;
        } else {
            std::fprintf(stderr, "%s: unrecognized argument (%s). Usage:\n", program, argv[i]);
            usage(program);
            return 1;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "%s: not enough arguments. Usage:\n", program);
        usage(program);
        return 1;
    }
    name = argv[i];
    return -1;
}

// Closes a file descriptor at the end of the run.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The files of one session: base + ".rea", ".fld", ".dat" and ".cas".
struct Session_Files {
    std::string session, field, data, cases;
};

int report_write_error(const char *kind, const std::string &path, int error) {
    std::fprintf(stderr, "Error writing %s file %s: %s\n", kind, path.c_str(),
                 std::strerror(error));
    return 1;
}

// Converts the read session and field text into the outputs. They are
// opened only now that reading is done, so that a run that fails earlier
// leaves no temporary file; the field text is converted only when the data
// file could be opened.
int write_outputs(const vsk2kv::Session &session, const Session_Files &files, bool with_field,
                  const std::string &field_text) {
    fileio::Output_File data, case_file;
    int status = 0;
    bool with_data = false;
    if (with_field) {
        if (data.open(files.data)) {
            with_data = true;
        } else {
            std::fprintf(stderr, "Error opening data file\n");
            status = 1;
        }
    }
    if (!case_file.open(files.cases)) {
        std::fprintf(stderr, "File %s cannot be opened\n", files.cases.c_str());
        return -1;
    }
    if (with_data) {
        int dumps = 0;
        progress::set_stage("converting the field file");
        if (!vsk2kv::convert_field_text(session, field_text, files.field, data, &dumps)) return 1;
        // An empty data file would pass for a converted solution.
        if (dumps == 0) {
            std::fprintf(stderr, "Field file %s has no dump\n", files.field.c_str());
            return 1;
        }
    }
    progress::set_stage("writing the case file");
    if (!vsk2kv::write_case(session, case_file)) status = 1;

    // Both files are complete: write them out in full before either replaces
    // its named output, so that a write error leaves both old files in place.
    if (with_data && !data.finish()) return report_write_error("data", files.data, data.error());
    if (!case_file.finish()) return report_write_error("case", files.cases, case_file.error());
    // Both renames as one step: a signal between them would leave a new
    // data file beside an old case file.
    if (!(with_data ? fileio::commit_together({&data, &case_file}) : case_file.commit())) {
        if (with_data && !data.ok()) return report_write_error("data", files.data, data.error());
        return report_write_error("case", files.cases, case_file.error());
    }
    return status;
}

// The progress line's stage: the run reads the open file of that kind now.
void show_reading(const char *kind, int fd) {
    progress::set_stage(std::string("reading the ") + kind);
    progress::start_input(fileio::plain_input_size(fd));
}

// Reads the session file (and the field file, when there is one) and
// converts them; `units` holds the scales of the command line.
int convert(const vsk2kv::Session &units, const Session_Files &files) {
    vsk2kv::Session session = units;
    Descriptor session_file, field_file;
    session_file.fd = fileio::open_for_reading(files.session.c_str());
    if (session_file.fd < 0) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "Cannot find file %s in current directory\n", files.session.c_str());
        return 1;
    }
    field_file.fd = fileio::open_for_reading(files.field.c_str());
    if (field_file.fd < 0 && errno != ENOENT) {
        // The field file is there but cannot be read: its data would be lost.
        std::fprintf(stderr, "Cannot read field file %s: %s\n", files.field.c_str(),
                     std::strerror(errno));
        return 1;
    }
    {
        // The deck is not needed once the session is decoded.
        vsk2kv::Card_Deck deck;
        show_reading("session file", session_file.fd);
        if (!vsk2kv::read_deck(session_file.fd, files.session, deck)) return 1;
        if (!vsk2kv::prepare_session(deck, session)) return 1;
    }
    const bool with_field = field_file.fd >= 0;
    std::string field_text;
    if (with_field) show_reading("field file", field_file.fd);
    if (with_field && !vsk2kv::read_file(field_file.fd, files.field, "field", field_text)) return 1;
    return write_outputs(session, files, with_field, field_text);
}

// The command line; returns the exit status.
int run(int argc, char **argv) {
    vsk2kv::Session units;
    std::string name;
    if (const int status = read_command_line(argc, argv, units, name); status >= 0) return status;
    if (!ends_with(name, ".rea") && !ends_with(name, ".REA")) {
        std::fprintf(stderr, "Read File must end in .rea\n");
        return 1;
    }
    const std::string base = name.substr(0, name.size() - 4);
    const Session_Files files{base + ".rea", base + ".fld", base + ".dat", base + ".cas"};
    // At a terminal, the progress line of the conversion.
    const progress::Run_Line progress_line("vsk2kv", false);
    try {
        return convert(units, files);
    } catch (const std::bad_alloc &) {
        // The session, its text and the outputs are given back by now (the
        // temporary outputs removed): the old files stay as they were.
        std::fprintf(stderr, "Not enough memory to convert session file %s\n",
                     files.session.c_str());
        return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    fileio::set_binary_standard_streams();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("Not enough memory to convert the session\n", stderr);
        return 1;
    }
}
