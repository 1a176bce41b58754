// Work on consecutive pieces of a range, on a few threads at once: each
// piece writes only what belongs to its own items, so the result is the same
// for any number of threads. The pieces are run by parallel::for_each_piece.
#pragma once

#include "converters/parallel/piece_runner.h"

#include <cstddef>
#include <vector>

namespace vsk2kv {

struct Piece {
    std::size_t begin, end; // items [begin, end)
};

// Splits items [0, count) into consecutive pieces of about min_items or
// more each (one piece, perhaps empty, when count is smaller than twice
// that), a few per working thread (so that a thread held up by another
// process does not hold up the pass).
std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items);

} // namespace vsk2kv
