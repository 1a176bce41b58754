// Pre-faulting the pages of a large reserve, a piece of pages per task.
#include "converters/parallel/touched_memory.h"

#include "converters/parallel/piece_runner.h"

#include <algorithm>

namespace parallel {

void Touch_Memory(unsigned char *storage, std::size_t bytes) {
    constexpr std::size_t page = 4096; // the smallest page size in use
    constexpr std::size_t piece_bytes = 1 << 21;
    for_each_piece((bytes + piece_bytes - 1) / piece_bytes, [&](std::size_t piece) {
        const std::size_t end = std::min(bytes, (piece + 1) * piece_bytes);
        for (std::size_t at = piece * piece_bytes; at < end; at += page)
            storage[at] = 0;
    });
}

} // namespace parallel
