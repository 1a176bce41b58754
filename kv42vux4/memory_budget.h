// The memory a conversion may ask for before it allocates its tables.
#pragma once

#include <cstdint>

namespace kv42vux4 {

// The converters' shared rule (fileio::available_memory and
// fileio::limit_available_memory in memory_limit.h), under the names the
// stages of this converter use.
std::int64_t available_memory();
void limit_available_memory(std::int64_t bytes);

} // namespace kv42vux4
