// The memory a conversion may take: the converters' shared rule.
#include "kv42vux4/memory_budget.h"

#include "converters/fileio/memory_limit.h"

namespace kv42vux4 {

void limit_available_memory(std::int64_t bytes) {
    fileio::limit_available_memory(bytes);
}

std::int64_t available_memory() {
    return fileio::available_memory();
}

} // namespace kv42vux4
