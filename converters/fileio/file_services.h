// Small file services of the converters whose form differs between the
// systems (file_services_posix.cpp, file_services_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace fileio {

// Puts standard input and output in binary mode, so that no line end is
// translated and a 0x1A byte is read like any other (Windows; POSIX
// streams are binary already). Standard error stays as it is. Called first
// thing by every converter.
void set_binary_standard_streams();

// Reads up to size bytes at offset; several threads may read one
// descriptor at once. The position of the descriptor stays where it was on
// POSIX systems and moves to the end of what was read on Windows, so a
// caller that reads on by position sets it itself. Returns the bytes read
// (0 at the end) or -1 with errno set.
long long read_at(int fd, void *buffer, std::size_t size, long long offset);

// A name that opens the file an open descriptor reads, even after the
// file's own name was replaced ("/dev/fd/N"); empty where the system has
// no such name (Windows).
std::string name_of_open_file(int fd);

// Opens a file for reading as it is, in binary mode and not inherited, with
// no rule for pipes (see open_for_reading). Returns the descriptor, or -1
// with errno set.
int open_read_only(const char *path);

// Makes sure a file of that name exists: a new empty file is made, an
// existing one is left as it is unless must_be_new (then EEXIST); it must
// be writable when `writable`. Returns 0, or the errno value of the failure.
int make_file(const char *path, bool must_be_new, bool writable);

// An existing file that is neither a regular file nor a folder: a device
// (/dev/null, NUL), a named pipe, a terminal.
bool is_special_file(const std::string &path);

// True when both names lead to one existing regular file (two names of
// it, through a link or a second hard link).
bool same_regular_file(const std::string &a, const std::string &b);

} // namespace fileio
