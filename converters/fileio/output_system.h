// The system calls of the output file, one implementation per system
// (output_system_posix.cpp, output_system_win32.cpp): how a target is
// examined and opened, how its temporary file is made, synced, renamed over
// it and removed. Used by output_file.cpp and temporary_files.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fileio::system {

enum class Target_Kind {
    absent,       // nothing of that name yet: made through a temporary file
    regular_file, // replaced through a temporary file
    other,        // a device, a pipe, a terminal, a folder: opened directly
};

struct Target {
    Target_Kind kind = Target_Kind::absent;
    unsigned mode = 0; // the permission bits of an existing regular file (POSIX)
};

// The name an output path finally leads to, symbolic links followed, also
// a dangling one (to the name it points at). False with errno's value in
// `error` for a loop of links.
bool follow_links(const std::string &path, std::string &resolved, int &error);

Target examine_target(const std::string &path);

// Opens a target that is not a regular file for writing as it is. A named
// pipe is given READER_WAIT_MS for a reader to open it. Returns the
// descriptor, or -1 with `error` set.
int open_directly(const std::string &path, int &error);

// Makes the temporary file of target in the target's folder, with the
// permissions the target has (or a new file would get); its name goes to
// `name`. Returns the descriptor, or -1 with `error` set.
int create_temporary(const std::string &target, const Target &state, std::string &name, int &error);

// Writes all bytes; false with `error` set when a write fails.
bool write_all(int fd, const char *data, std::size_t size, int &error);

// Asks the system to start writing a finished range of a file to disk (a
// hint; Linux only).
void start_writeback(int fd, std::uint64_t offset, std::uint64_t length);

// Waits until the file is on disk; a file that cannot be synced (a pipe) is
// not a failure.
bool sync_file(int fd, int &error);

bool close_file(int fd, int &error);

// Renames the temporary file over the target, replacing it.
bool replace_target(const std::string &temporary, const std::string &target, int &error);

// Removes a file; safe in a signal handler.
void remove_file(const char *path);

// Makes the renames into the folders of these paths durable (each folder
// once); false with `error` set and the index of the path in `failed` when
// a folder could not be written to disk.
bool sync_folders_of(const std::vector<std::string> &paths, int &error, std::size_t &failed);

} // namespace fileio::system
