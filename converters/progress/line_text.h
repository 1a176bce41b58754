// The text of the progress line: what a run is doing and how far it got, cut
// to the width of the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace progress {

// The counts a stage may show after its text, in this order.
enum Count { NODES = 0, ELEMENTS = 1, COUNT_KINDS = 2 };

// input_size of a stage that reads no input, and of an input whose size is
// not known (a pipe).
constexpr std::int64_t NO_INPUT = -2;
constexpr std::int64_t UNKNOWN_SIZE = -1;
// A count that the stage has not set.
constexpr std::int64_t NOT_COUNTED = -1;

// What the line shows at one moment.
struct Line_Figures {
    std::string program;
    std::string stage;
    std::int64_t input_size = NO_INPUT; // or UNKNOWN_SIZE, or the bytes of the input
    std::int64_t input_done = 0;        // bytes of the input read
    std::int64_t output_done = 0;       // bytes written in this stage
    std::int64_t counts[COUNT_KINDS] = {NOT_COUNTED, NOT_COUNTED};
    std::int64_t seconds = 0; // since the run began
};

// "gridport: reading the ANSYS file: 43% of 265.8 MB, 412345 nodes [3 s]":
// the program, the stage, then what is known of the input, the output and
// the counts, and the seconds. At most columns - 1 characters, so that the
// cursor never moves to the next line.
std::string line_text(const Line_Figures &figures, std::size_t columns);

// Bytes as "0.4 MB", "265.8 MB" or "12.3 GB".
std::string byte_text(std::int64_t bytes);

} // namespace progress
