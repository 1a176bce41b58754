// Opening a converter's input file.
#pragma once

namespace fileio {

// How long a named pipe that has no writer yet is given for one to open it.
constexpr int WRITER_WAIT_MS = 2000;

// Opens a file for reading without blocking for good: a named pipe that no
// program opens for writing within WRITER_WAIT_MS reads as empty (the open
// alone would block until a writer came). A pipe with a writer, even a slow
// one, is read to its end. Returns the descriptor (close-on-exec), or -1
// with errno set.
int open_for_reading(const char *path);

} // namespace fileio
