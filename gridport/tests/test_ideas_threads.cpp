// The I-DEAS reader on one thread and on several: node and element records
// of two and more lines parsed in pieces give the same model, the same
// messages in the same order and the same result, with the first error in
// file order reported at its own line, whether the input is given bytes or
// a file read through the buffer. The pieces cut the records at any line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridport/tests/reader_threads.h"

using namespace gridport;

namespace {

using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::with_line;

// ---- inputs ----

const std::string DELIMITER = "    -1\n";

std::string data_set_start(int number) {
    return DELIMITER + gp_test::text_format("%6d\n", number);
}

std::string node_record(int label, double x, double y, double z) {
    return gp_test::text_format("%10d%10d%10d%10d\n%25.16E%25.16E%25.16E\n", label, 1, 1, 11, x, y,
                                z);
}

constexpr int NODES = 2000;

std::string node_records(unsigned seed) {
    Numbers n(seed);
    std::string text;
    for (int k = 1; k <= NODES; ++k)
        text += node_record(k, n.next(1000) / 7.0, -(n.next(1000) / 3.0), k * 0.5);
    return text;
}

bool is_beam(int type) {
    return type == 21 || type == 24;
}

// An element record: its first line, the beam line of a beam type, then
// its labels eight a line.
std::string element_record(int label, int type, const std::vector<int> &labels) {
    std::string text = gp_test::text_format("%10d%10d%10d%10d%10d%10d\n", label, type, 1, 1, 7,
                                            static_cast<int>(labels.size()));
    if (is_beam(type)) text += gp_test::text_format("%10d%10d%10d\n", 0, 0, 0);
    for (std::size_t k = 0; k < labels.size(); ++k)
        text += gp_test::text_format("%10d", labels[k]) +
                (k % 8 == 7 || k + 1 == labels.size() ? "\n" : "");
    return text;
}

// Types with their label counts, kinds and corner labels (positions from
// 0): records of two, three and four lines.
struct Type {
    int type, count, kind;
    std::vector<int> corners;
};
const Type TYPES[] = {{91, 3, KIND_TRI, {0, 1, 2}},
                      {111, 4, KIND_TET, {0, 1, 2, 3}},
                      {115, 8, KIND_HEX, {0, 1, 2, 3, 4, 5, 6, 7}},
                      {116, 20, KIND_HEX, {0, 2, 4, 6, 12, 14, 16, 18}},
                      {118, 10, KIND_TET, {0, 2, 4, 9}},
                      {112, 6, KIND_WEDGE, {0, 1, 2, 3, 4, 5}},
                      {136, 2, KIND_LINE, {0, 1}},
                      {94, 4, KIND_QUAD, {0, 1, 2, 3}},
                      {21, 2, KIND_LINE, {0, 1}},
                      {24, 3, KIND_LINE, {0, 2}},
                      {92, 6, KIND_TRI, {0, 2, 4}},
                      {95, 8, KIND_QUAD, {0, 2, 4, 6}}};

constexpr int ELEMENTS = 1500;

// The element records with labels from 1, the line (from 1 in the
// records) where each starts, their types and the elements they give.
struct Written_Elements {
    std::string text;
    std::vector<int> first_lines;
    std::vector<int> types;
    std::vector<gp_reader::Element_Row> rows;
};

Written_Elements element_records(unsigned seed) {
    Numbers n(seed);
    Written_Elements written;
    int line = 1;
    for (int k = 1; k <= ELEMENTS; ++k) {
        const Type t = TYPES[n.next(sizeof TYPES / sizeof TYPES[0])];
        std::vector<int> labels;
        const int base = 1 + static_cast<int>(n.next(NODES - 30));
        for (int j = 0; j < t.count; ++j)
            labels.push_back(base + j);
        written.text += element_record(k, t.type, labels);
        written.first_lines.push_back(line);
        written.types.push_back(t.type);
        std::vector<int> corners;
        for (int c : t.corners)
            corners.push_back(labels[static_cast<std::size_t>(c)]);
        written.rows.push_back({k, t.kind, corners});
        line += 1 + (is_beam(t.type) ? 1 : 0) + (t.count + 7) / 8;
    }
    return written;
}

// The inputs are made on first use, by the test that reads them.
const std::string &nodes() {
    static const std::string text = node_records(1);
    return text;
}
const Written_Elements &elements() {
    static const Written_Elements written = element_records(2);
    return written;
}

std::string group() {
    return data_set_start(2467) +
           gp_test::text_format("%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 0, 0, 0, 0, 0, 0, 3) +
           "inlet\n" +
           gp_test::text_format("%10d%10d%10d%10d%10d%10d%10d%10d\n", 8, 1, 0, 0, 8, 2, 0, 0) +
           gp_test::text_format("%10d%10d%10d%10d\n", 8, 3, 0, 0) + DELIMITER;
}

// A universal file of the given node and element records, with a data set
// passed over before them and a group after them.
std::string mesh_file(const std::string &node_text, const std::string &element_text) {
    return data_set_start(164) + "METER\n" + DELIMITER + data_set_start(2411) + node_text +
           DELIMITER + data_set_start(2412) + element_text + DELIMITER + group();
}

const std::string &mesh() {
    static const std::string text = mesh_file(nodes(), elements().text);
    return text;
}

// The lines before the first node line, and before the first element line.
constexpr int NODE_LINES_AFTER = 6;
constexpr int ELEMENT_LINES_AFTER = NODE_LINES_AFTER + 2 * NODES + 3;

// The file line of the first line of element k (from 1).
int element_line(int k) {
    return ELEMENT_LINES_AFTER + elements().first_lines[static_cast<std::size_t>(k - 1)];
}

// The line in the element records (from 1) of element k's first line.
int record_line(int k) {
    return elements().first_lines[static_cast<std::size_t>(k - 1)];
}

std::string first_lines(const std::string &text, int lines) {
    std::size_t end = 0;
    for (int k = 0; k < lines; ++k)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// Element k's record replaced by the given one (of as many lines).
std::string with_element(int k, const std::string &record,
                         const std::string &records = elements().text) {
    std::string text = records;
    const int lines = record_line(k + 1) - record_line(k);
    for (int j = 1; j < lines; ++j)
        text = with_line(text, record_line(k) + 1, "");
    return with_line(text, record_line(k), record);
}

// The first beam element at or after element k.
int beam_from(int k) {
    while (!is_beam(elements().types[static_cast<std::size_t>(k - 1)]))
        ++k;
    return k;
}

// ---- cases ----

class Ideas_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Ideas_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("IDEAS", GetParam());
}

std::string unrecognized(int line, int type, int count) {
    return "Error at line " + std::to_string(line) + ": Unrecognized element type (" +
           std::to_string(type) + ", " + std::to_string(count) + " nodes).\n";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Ideas_Threads,
    ::testing::Values(
        Input_Case{"nodes_elements_and_a_group", mesh, 1, ""},
        Input_Case{"carriage_returns", [] { return gp_threads::with_carriage_returns(mesh()); }, 1,
                   ""},
        // Second lines that start as a delimiter does are read as records.
        Input_Case{"record_lines_that_look_like_delimiters",
                   [] {
                       return mesh_file(
                           with_line(nodes(), 2 * 700, "    -1.5\n"),
                           with_element(900, first_lines(element_record(900, 91, {9, 9, 9}), 1) +
                                                 "    -1             2         3\n"));
                   },
                   0, "Error: element 900 refers to negative node id -1.\n"},
        // A beam line is read as one, whatever it holds.
        Input_Case{"beam_line_that_looks_like_a_delimiter",
                   [] {
                       return mesh_file(
                           nodes(),
                           with_line(elements().text, record_line(beam_from(600)) + 1, "    -1\n"));
                   },
                   1, ""},
        Input_Case{"input_ending_after_a_beam_line",
                   [] {
                       return data_set_start(2411) + nodes() + DELIMITER + data_set_start(2412) +
                              first_lines(elements().text, record_line(beam_from(1000)) + 1);
                   },
                   1, ""},
        Input_Case{"long_lines_and_nul_bytes",
                   [] {
                       return mesh_file(
                           with_line(with_line(nodes(), 1601, std::string("      1501\0 1\n", 14)),
                                     1001, std::string(300, ' ') + "\n"),
                           elements().text);
                   },
                   1, ""},
        // The first error in file order wins, whichever piece it is in.
        Input_Case{"node_errors_in_several_pieces",
                   [] {
                       return mesh_file(with_line(with_line(nodes(), 2 * 1500 - 1, "        -7\n"),
                                                  2 * 600 - 1, "        -5\n"),
                                        elements().text);
                   },
                   0, "Error: negative node id -5.\n"},
        Input_Case{"element_errors_in_several_pieces",
                   [] {
                       return mesh_file(
                           nodes(),
                           with_line(with_element(1300, element_record(1300, 999, {1})),
                                     record_line(700) + 1,
                                     gp_test::text_format("%10d%10d%10d%10d\n", 1, -3, 4, 5)));
                   },
                   0, "Error: element 700 refers to negative node id"},
        Input_Case{
            "unknown_type_after_its_labels",
            [] {
                return mesh_file(nodes(), with_element(1100, element_record(1100, 999, {1, 2, 3})));
            },
            0, [] { return unrecognized(element_line(1100) + 1, 999, 3); }},
        Input_Case{"too_many_labels_at_the_first_line",
                   [] {
                       return mesh_file(
                           nodes(),
                           with_element(800, element_record(800, 115, std::vector<int>(24, 5))));
                   },
                   0, [] { return unrecognized(element_line(800), 115, 24); }},
        Input_Case{"input_ending_inside_records",
                   [] {
                       return data_set_start(2411) + nodes() + DELIMITER + data_set_start(2412) +
                              first_lines(elements().text, record_line(1201) - 1) +
                              gp_test::text_format("%10d%10d%10d%10d%10d%10d\n%10d%10d\n", 1201,
                                                   116, 1, 1, 7, 20, 1, 2);
                   },
                   1, ""},
        Input_Case{"node_cut_off_after_its_first_line",
                   [] {
                       return data_set_start(2411) + nodes() +
                              gp_test::text_format("%10d\n", NODES + 1);
                   },
                   1, ""}),
    [](const ::testing::TestParamInfo<Input_Case> &info) { return std::string(info.param.name); });

// Records of every type, beams and second-order boundary elements among
// them, cut by the pieces at any line, give the elements written.
TEST(Ideas_Threads_Records, EveryTypeCutAnywhereGivesTheElementsWritten) {
    const gp_threads::Outcome outcome = gp_threads::expect_same_for_any_threads("IDEAS", mesh());
    EXPECT_EQ(outcome.elements, elements().rows);
    const gp_threads::Outcome cut = gp_threads::expect_same_for_any_threads(
        "IDEAS", data_set_start(2411) + nodes() + DELIMITER + data_set_start(2412) +
                     first_lines(elements().text, record_line(beam_from(1000)) + 1));
    EXPECT_EQ(cut.elements.size(), static_cast<std::size_t>(beam_from(1000) - 1));
}

// The records of elements ks (in descending order) with every label the
// same: degenerate elements of their own types, wedges among them.
std::string with_degenerate(const std::vector<int> &ks) {
    std::string text = elements().text;
    for (int k : ks) {
        const int type = elements().types[static_cast<std::size_t>(k - 1)];
        int count = 0;
        for (const Type &t : TYPES)
            if (t.type == type) count = t.count;
        text = with_element(k, element_record(k, type, std::vector<int>(count, 5 + k)), text);
    }
    return text;
}

// Degenerate elements in several pieces, some at a piece's first line or
// its last: the warnings (and the verbose wedge conversions) of one record
// at a time, in file order.
TEST(Ideas_Threads_Records, DegenerateElementsWarnInFileOrder) {
    const std::string text = mesh_file(nodes(), with_degenerate({1499, 1200, 901, 900, 301}));
    for (bool verbose : {false, true}) {
        Run_Options options;
        options.verbose = verbose;
        const gp_threads::Outcome outcome =
            gp_threads::expect_same_for_any_threads("IDEAS", text, options);
        EXPECT_EQ(outcome.result, 1);
        const std::size_t first = outcome.messages.find(" element 301: ");
        ASSERT_NE(first, std::string::npos) << outcome.messages;
        EXPECT_EQ(outcome.messages.rfind("Warning: degenerate ", first), 0u) << outcome.messages;
        EXPECT_LT(first, outcome.messages.find(" element 1499: ")) << outcome.messages;
    }
}

} // namespace
