// Consecutive pieces of a range worked on by a few threads.
#include "vsk2kv/parallel_pieces.h"

#include "converters/parallel/thread_count.h"

#include <algorithm>

namespace vsk2kv {

namespace {

// The threads that work at once.
std::size_t working_threads() {
    return static_cast<std::size_t>(std::max(1, parallel::formatting_threads()));
}

} // namespace

std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items) {
    const std::size_t threads = working_threads();
    const std::size_t pieces =
        std::max<std::size_t>(1, std::min(threads, count / std::max<std::size_t>(1, min_items)));
    std::vector<Piece> result;
    result.reserve(pieces);
    for (std::size_t i = 0; i < pieces; ++i)
        result.push_back({count * i / pieces, count * (i + 1) / pieces});
    return result;
}

} // namespace vsk2kv
