// The memory a conversion may ask for before it allocates its tables.
#pragma once

#include <cstdint>

namespace kv42vux4 {

// Bytes the machine has available now, within the limits of the process and
// of its control group.
std::int64_t available_memory();

// Caps what available_memory() reports for the rest of the process at
// `bytes`, for a process that runs many conversions within a memory limit of
// its own (the fuzzing engine's). A cap is only ever lowered.
void limit_available_memory(std::int64_t bytes);

} // namespace kv42vux4
