// Large buffers in huge pages, mapped by several threads.
#include "vsk2kv/large_buffers.h"

#include "vsk2kv/parallel_pieces.h"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vsk2kv {

void prepare_large_room(const void *data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    // Only whole 2 MiB pages inside the buffer are handled: the start is rounded up and the end
    // down, so 6 MiB from address 3 MiB covers 4 to 8 MiB, two pages.
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge_page - 1);
    // With no whole page inside, end can lie below first, and the unsigned difference would wrap.
    if (end <= first) return;
    const std::size_t pages = (end - first) / huge_page;
    ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
    // Pieces are counted in whole huge pages, so no two threads map the same one.
    std::vector<Piece> pieces = split_into_pieces(pages, 4);
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        ::madvise(reinterpret_cast<void *>(first + pieces[p].begin * huge_page),
                  (pieces[p].end - pieces[p].begin) * huge_page, MADV_POPULATE_WRITE);
    });
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace vsk2kv
