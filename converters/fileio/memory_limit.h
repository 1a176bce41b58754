// The memory a converter may use: what it checks a large allocation, or an
// input read into memory whole, against before it asks for the memory.
#pragma once

#include <cstdint>

namespace fileio {

// Bytes the process may still take: the machine's physical and currently
// available memory, within the limits of the process (address space, data)
// and of its control group.
std::int64_t available_memory();

// Caps what available_memory() reports for the rest of the process at
// `bytes`, for a process that runs many conversions within a memory limit of
// its own (the fuzzing engine's). A cap is only ever lowered.
void limit_available_memory(std::int64_t bytes);

// The most bytes of an input of unknown size (a pipe, a device) that may be
// read into memory whole: half the memory available, since the buffer that
// holds it doubles as it fills. A reader takes it once, before it starts,
// since what it reads lowers what is available. (A regular file is checked
// against available_memory() itself: its size is known before anything is
// read.)
std::uint64_t stream_memory_limit();

} // namespace fileio
