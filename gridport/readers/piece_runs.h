// Runs of numbers parsed in pieces (parallel_lines.h) only where they are
// long enough to gain from it.
#pragma once

#include <cstdint>

#include "gridport/readers/parallel_lines.h"

namespace gridport {

// True for a run of values (two bytes each at least: a digit and a blank
// or line end) that can fill a piece: a shorter one is read value by
// value, as pieces would cost it more than they save.
inline bool run_fills_a_piece(std::int64_t values) {
    return 2 * values >= static_cast<std::int64_t>(parallel_lines::window_sizes().piece);
}

} // namespace gridport
