// Work on consecutive pieces of a range, on a few threads at once: each
// piece writes only what belongs to its own items, so the result is the same
// for any number of threads; and the text of large sections formatted so.
#pragma once

#include "converters/casefile/ordered_text.h"
#include "converters/parallel/piece_runner.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace vsk2kv {

struct Piece {
    std::size_t begin, end; // items [begin, end)
};

// Splits items [0, count) into consecutive pieces of about min_items or
// more each (one piece, perhaps empty, when count is smaller than twice
// that), at most one per working thread.
std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items);

// Writes the text of items [0, count) of a large section, about item_bytes
// each, in pieces formatted on several threads and written in order;
// put(item, text) appends the text of one item and only reads shared data.
template <typename Put>
void put_in_pieces(fileio::Output_File &out, std::size_t count, std::size_t item_bytes,
                   const Put &put) {
    casefile::put_ranges_in_order(
        out, count, parallel::items_per_piece(item_bytes),
        [&](std::size_t begin, std::size_t end, casefile::Text_Buffer &text) {
            for (std::size_t i = begin; i < end; ++i)
                put(i, text);
        });
}

} // namespace vsk2kv
