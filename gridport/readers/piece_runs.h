// Runs of numbers parsed in pieces (parallel_lines.h): only where they are
// long enough to gain from it, each line's numbers all or none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "gridport/readers/parallel_lines.h"

namespace gridport {

// True for a run of values (two bytes each at least: a digit and a blank
// or line end) that can fill a piece: a shorter one is read value by
// value, as pieces would cost it more than they save.
inline bool run_fills_a_piece(std::int64_t values) {
    return 2 * values >= static_cast<std::int64_t>(parallel_lines::window_sizes().piece);
}

// Parses the lines of [begin, end) into piece while take(line, line_end,
// records) adds each line's records (it returns false for a line it
// declines). A line whose records cannot all be held is declined with none
// of them kept, so that the value-by-value reading reads it whole.
template <class Record, class Take>
void parse_whole_lines(const char *begin, const char *end, parallel_lines::Piece<Record> &piece,
                       const Take &take) {
    parallel_lines::parse_lines(
        begin, end, piece,
        [&](const char *line, const char *line_end, parallel_lines::Piece<Record> &to) {
            const std::size_t before = to.records.size();
            try {
                return take(line, line_end, to.records);
            } catch (const std::bad_alloc &) {
                to.records.resize(before);
                return false;
            }
        });
}

} // namespace gridport
