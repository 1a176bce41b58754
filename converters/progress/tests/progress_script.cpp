// progress_script: shows the progress line while it follows the commands on
// its standard input, one a line, for the tests of the line:
//   stage TEXT      the run enters a stage
//   input SIZE      the stage reads an input of SIZE bytes (-1: unknown)
//   at N            the input is read up to byte N
//   read N          N more bytes of the input are read
//   written N       N more bytes are written
//   nodes N         the stage holds N nodes (elements N: elements)
//   say TEXT        the message TEXT and its line end on stderr
//   part TEXT       TEXT on stderr, without a line end
//   exit N          ends the program by exit(N) while the line is shown
// At the end of its input the line ends, and "done" goes to stderr. With the
// argument --standard-output the run counts as one that writes its output
// on standard output.
#include "converters/progress/progress_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Follows one command; false for a line that is none.
bool follow(const std::string &command, const std::string &rest) {
    const long long number = std::atoll(rest.c_str());
    if (command == "stage")
        progress::set_stage(rest);
    else if (command == "input")
        progress::start_input(number);
    else if (command == "at")
        progress::input_at(static_cast<std::uint64_t>(number));
    else if (command == "read")
        progress::input_read(static_cast<std::uint64_t>(number));
    else if (command == "written")
        progress::output_written(static_cast<std::uint64_t>(number));
    else if (command == "nodes")
        progress::set_count(progress::NODES, number);
    else if (command == "elements")
        progress::set_count(progress::ELEMENTS, number);
    else if (command == "say")
        std::fprintf(stderr, "%s\n", rest.c_str());
    else if (command == "part")
        std::fputs(rest.c_str(), stderr);
    else if (command == "exit")
        std::exit(static_cast<int>(number));
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    {
        const bool to_standard_output = argc > 1 && std::strcmp(argv[1], "--standard-output") == 0;
        progress::Run_Line line("progress_script", to_standard_output);
        char text[4096];
        while (std::fgets(text, sizeof text, stdin) != nullptr) {
            std::string command(text, std::strcspn(text, "\n"));
            const std::size_t blank = command.find(' ');
            const std::string rest = blank == std::string::npos ? "" : command.substr(blank + 1);
            if (!follow(command.substr(0, blank), rest)) {
                std::fprintf(stderr, "unknown command: %s\n", command.c_str());
                return 2;
            }
        }
    }
    std::fputs("done\n", stderr);
    return 0;
}
