// Work on consecutive pieces of a range, on a few threads at once: each
// piece writes only what belongs to its own items, so the result is the same
// for any number of threads; and the text of large sections formatted so.
#pragma once

#include "converters/casefile/ordered_text.h"
#include "converters/parallel/piece_runner.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace vsk2kv {

struct Piece {
    std::size_t begin, end; // items [begin, end)
};

// Splits items [0, count) into consecutive pieces of at least min_items each
// (one piece when count is smaller), one per working thread.
std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items);

// Writes the text of items [0, count) of a large section, about item_bytes
// each, in pieces formatted on several threads and written in order;
// put(item, text) appends the text of one item and only reads shared data.
template <typename Put>
void put_in_pieces(fileio::Output_File &out, std::size_t count, std::size_t item_bytes,
                   const Put &put) {
    const std::size_t per_piece = parallel::items_per_piece(item_bytes);
    casefile::put_pieces_in_order(out, (count + per_piece - 1) / per_piece,
                                  [&](std::size_t piece, casefile::Text_Buffer &text) {
                                      const std::size_t end =
                                          std::min(count, (piece + 1) * per_piece);
                                      for (std::size_t i = piece * per_piece; i < end; ++i)
                                          put(i, text);
                                  });
}

} // namespace vsk2kv
