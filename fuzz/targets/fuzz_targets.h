// The fuzz targets: one entry function per input parser, called with one
// input by the fuzzing engine (fuzz_main.cpp) and by the replay test of the
// kept inputs (replay_test.cpp). Every entry runs its input through the
// parser and the stages after it, writing any output to /dev/null, and
// returns 0; a fault shows as a sanitizer report, a crash, a hang or a
// memory blow-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv_fuzz {

using Entry = std::function<int(const std::uint8_t *data, std::size_t size)>;

struct Target {
    std::string name; // also the folder name of its corpus and its kept inputs
    Entry entry;
    // Where its seed inputs are found: file patterns relative to the source
    // tree, separated by blanks ("**" for any folders; letter case ignored).
    std::string seeds;
};

// The target of every input parser. The gridport targets are the rows of the
// reader table that have a read operation, named "gridport_<format>", so a
// reader added to the table gets its target without any change here.
const std::vector<Target> &all_targets();
// The target of that name, or null.
const Target *find_target(const std::string &name);

// ---- gridport

// The reader rows that have a read operation, in table order.
struct Gridport_Format {
    std::string name;
    std::string extension; // the row's default extension, such as ".ans"
};
std::vector<Gridport_Format> gridport_formats();
// Reads the input with the named reader row and runs the rest of the
// pipeline (mesh check, reference fixing, each writer row that has a write
// operation with its prepare stage) into /dev/null, with and without node
// merging.
int gridport_input(const std::string &format, const std::uint8_t *data, std::size_t size);

// ---- kv42vux4: the case file (each form) and the data file of a fixed case,
// converted into /dev/null.
int kv42vux4_case_text(const std::uint8_t *data, std::size_t size);
int kv42vux4_case_binary(const std::uint8_t *data, std::size_t size);
int kv42vux4_data_file(const std::uint8_t *data, std::size_t size);

// ---- vsk2kv: the session file, and the field file of a fixed session,
// converted into /dev/null.
int vsk2kv_session(const std::uint8_t *data, std::size_t size);
int vsk2kv_field(const std::uint8_t *data, std::size_t size);

// ---- kvlaunch, against the fake platform with an installed tree.
// The command line: product name on the first line, one argument a line.
int kvlaunch_command_line(const std::uint8_t *data, std::size_t size);
// Link files: the input holds up to three link files separated by NUL
// bytes, placed where the launcher looks for the front end.
int kvlaunch_link_files(const std::uint8_t *data, std::size_t size);
// A host file (-cnf=) of the node launches that write process-group files
// (nmpi and vmpi).
int kvlaunch_host_file(const std::uint8_t *data, std::size_t size);

// The folder of a sample file of the source tree (the samples/ folder).
std::string sample_path(const std::string &relative);
// Reads a whole file; empty when it cannot be read.
std::string read_whole_file(const std::string &path);

} // namespace kv_fuzz
