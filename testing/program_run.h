// Running a program as a child process for tests: its arguments, standard
// input from a file or a text, standard output and error captured, in a
// chosen folder and environment, ended after a time limit (POSIX only).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv_test {

// The folder of the built programs (KV_BIN_DIR of the environment, or the
// one the build gave).
std::string bin_dir();

struct Run_Options {
    // Standard input: this text when set, else the file stdin_path.
    std::optional<std::string> stdin_text;
    std::string stdin_path = "/dev/null";
    // The working folder ("" keeps this process's).
    std::string cwd;
    // The whole environment as NAME=value texts (none: this process's).
    std::optional<std::vector<std::string>> environment;
    // The program's argv[0] ("" for the program's path).
    std::string argv0;
    // Standard error into the same capture as standard output, interleaved.
    bool errors_into_output = false;
    // A program that runs longer is ended by SIGALRM.
    int timeout_seconds = 60;
};

struct Run_Result {
    int status = -1; // exit status; -1 when it did not exit
    int signal = 0;  // the signal that ended it, or 0
    std::string out; // standard output
    std::string err; // standard error
};

// Runs program (a path, or a name looked up on PATH) with the arguments
// after argv[0].
Run_Result run_program(const std::string &program, const std::vector<std::string> &args,
                       const Run_Options &options = {});

// A program of the bin folder, e.g. "gridport".
inline std::string built_program(const std::string &name) {
    return bin_dir() + "/" + name;
}

} // namespace kv_test
