// Consecutive pieces of a range worked on by a few threads.
#include "vsk2kv/parallel_pieces.h"

#include "converters/parallel/thread_count.h"

#include <algorithm>

namespace vsk2kv {

std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items) {
    // The clamp to one comes before the cast, since a negative count would become a huge unsigned
    // number.
    const std::size_t threads =
        static_cast<std::size_t>(std::max(1, parallel::formatting_threads()));
    const parallel::Pieces pieces(
        count, parallel::grain_for_parts(count, parallel::parts_for_threads(threads), min_items));
    std::vector<Piece> result;
    result.reserve(std::max<std::size_t>(pieces.size(), 1));
    for (std::size_t i = 0; i < pieces.size(); ++i)
        result.push_back({pieces[i].begin, pieces[i].end});
    // An empty range still gives one piece, {0, 0}, so callers find at least one entry; the
    // reserve above has room for it.
    if (result.empty()) result.push_back({0, 0});
    return result;
}

} // namespace vsk2kv
