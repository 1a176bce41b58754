// The memory a conversion may take: the converters' shared rule.
#include "memory_budget.h"

#include "memory_limit.h"

namespace kv42vux4 {

void limit_available_memory(std::int64_t bytes) {
    casefile::limit_available_memory(bytes);
}

std::int64_t available_memory() {
    return casefile::available_memory();
}

} // namespace kv42vux4
