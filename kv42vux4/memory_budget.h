// The memory a conversion may ask for before it allocates its tables.
#pragma once

#include <cstdint>

namespace kv42vux4 {

// Bytes the machine has available now, within the limits of the process and
// of its control group.
std::int64_t available_memory();

} // namespace kv42vux4
