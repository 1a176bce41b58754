// The text of the progress line: the figures it shows and its cut to the
// terminal's width.
#include "converters/progress/line_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using progress::Line_Figures;

struct Text_Case {
    const char *name;
    Line_Figures figures;
    std::size_t columns;
    const char *text;
};

void PrintTo(const Text_Case &c, std::ostream *os) {
    *os << c.name;
}

Line_Figures stage(const char *text, std::int64_t seconds = 0) {
    Line_Figures f;
    f.program = "gridport";
    f.stage = text;
    f.seconds = seconds;
    return f;
}

Line_Figures reading(std::int64_t size, std::int64_t done) {
    Line_Figures f = stage("reading the ANSYS file", 2);
    f.input_size = size;
    f.input_done = done;
    return f;
}

Line_Figures counted(std::int64_t nodes, std::int64_t elements) {
    Line_Figures f = reading(265769668, 114000000);
    f.counts[progress::NODES] = nodes;
    f.counts[progress::ELEMENTS] = elements;
    return f;
}

Line_Figures writing(std::int64_t bytes) {
    Line_Figures f = stage("writing the TRELLON file", 41);
    f.output_done = bytes;
    return f;
}

const Text_Case text_cases[] = {
    {"stage_alone", stage("making faces", 3), 200, "gridport: making faces [3 s]"},
    {"share_of_a_known_size", reading(265769668, 114000000), 200,
     "gridport: reading the ANSYS file: 42% of 265.8 MB [2 s]"},
    {"share_at_the_start", reading(265769668, 0), 200,
     "gridport: reading the ANSYS file: 0% of 265.8 MB [2 s]"},
    {"share_never_past_all", reading(1000, 5000), 200,
     "gridport: reading the ANSYS file: 100% of 0.0 MB [2 s]"},
    {"bytes_of_an_unknown_size", reading(progress::UNKNOWN_SIZE, 12500000), 200,
     "gridport: reading the ANSYS file: 12.5 MB read [2 s]"},
    {"bytes_of_an_empty_file", reading(0, 0), 200,
     "gridport: reading the ANSYS file: 0.0 MB read [2 s]"},
    {"both_counts", counted(412345, 17), 200,
     "gridport: reading the ANSYS file: 42% of 265.8 MB, 412345 nodes, 17 elements [2 s]"},
    {"a_count_of_zero_is_shown", counted(412345, 0), 200,
     "gridport: reading the ANSYS file: 42% of 265.8 MB, 412345 nodes, 0 elements [2 s]"},
    {"a_count_not_set_is_not", counted(progress::NOT_COUNTED, 9), 200,
     "gridport: reading the ANSYS file: 42% of 265.8 MB, 9 elements [2 s]"},
    {"bytes_written", writing(130249999), 200,
     "gridport: writing the TRELLON file: 130.2 MB written [41 s]"},
    {"nothing_written_yet", writing(0), 200, "gridport: writing the TRELLON file [41 s]"},
    {"gigabytes", writing(12345678901), 200,
     "gridport: writing the TRELLON file: 12.3 GB written [41 s]"},
    {"cut_before_the_last_column", reading(265769668, 114000000), 30,
     "gridport: reading the ANSYS f"},
    {"exactly_one_column_short", stage("making faces", 3), 29, "gridport: making faces [3 s]"},
    {"one_column_is_none", stage("making faces", 3), 1, ""},
};

class Line_Text : public ::testing::TestWithParam<Text_Case> {};

TEST_P(Line_Text, shows_the_figures_within_the_width) {
    const Text_Case &c = GetParam();
    EXPECT_EQ(progress::line_text(c.figures, c.columns), c.text);
}

INSTANTIATE_TEST_SUITE_P(each_case, Line_Text, ::testing::ValuesIn(text_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
