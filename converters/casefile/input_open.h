// Opening a converter's input file.
#pragma once

namespace casefile {

// Opens a file for reading without waiting: a named pipe that has no writer
// would otherwise block the open for good, and now reads as empty. The
// descriptor then blocks again, so a pipe that is written is read to its
// end. Returns the descriptor (close-on-exec), or -1 with errno set.
int open_for_reading(const char *path);

} // namespace casefile
