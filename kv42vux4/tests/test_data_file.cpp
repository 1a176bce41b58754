// The data file: reading the version-4 sections in both forms, the messages
// of the reader, taking the data over, and the unstructured data file
// (cell rows, face values and their signs, golden files).
#include "converters/fileio/output_file.h"
#include "kv42vux4/data_file.h"
#include "kv42vux4/data_writer.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/tests/write_cli_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace kv42vux4 {
namespace {

using namespace test;
using fixtures::Case_Description;

// A value of array a (1-based position in its section) of section s at cell n.
float sample(int section, int position, std::int64_t n) {
    // Sums of eighths and halves at this size are exact in a float, so the tests can compare with
    // ==. Example: section 252, position 5, cell 11 gives 252 + 0.625 + 5.5 = 258.125. Positions
    // four apart overlap between neighbouring cells (252/5 at cell 0 equals 252/1 at cell 1,
    // 252.625), so a test needs the cell as well as the value.
    return static_cast<float>(section) + 0.125f * static_cast<float>(position) +
           0.5f * static_cast<float>(n);
}

// Element n belongs to the cell with linear index n, counted from 0, while the position counts
// from 1.
std::vector<float> sample_array(int section, int position, std::int64_t cells) {
    std::vector<float> v;
    for (std::int64_t n = 0; n < cells; ++n)
        v.push_back(sample(section, position, n));
    return v;
}

// The position passed to sample_array starts at 1, so the first array of section 252 begins with
// 252.125. Each array gets one value for every cell.
fixtures::Section arrays_section(int id, int count, std::int64_t cells) {
    std::vector<std::vector<float>> arrays;
    for (int a = 1; a <= count; ++a)
        arrays.push_back(sample_array(id, a, cells));
    return fixtures::real_arrays(id, "SOLUTION " + std::to_string(id), arrays);
}

// The id is a parameter because the tests give the grid size under more than one section number.
fixtures::Section grid_size_section(int id, int ni, int nj, int nk) {
    return fixtures::section(id, "GRID SIZE", {fixtures::integer_statement({ni, nj, nk, 0})});
}

// A data file for a grid of ni x nj x nk cells with the solution sections
// listed (each with its number of arrays).
Case_Description data_file(int ni, int nj, int nk, const std::vector<int> &sections) {
    // Number of arrays in each solution section. An id that is not listed makes arrays.at() throw,
    // so a new section has to be added here before a test can ask for it.
    static const std::map<int, int> arrays = {{252, 5}, {253, 3}, {254, 3}, {255, 3},
                                              {256, 2}, {258, 1}, {259, 1}, {283, 3}};
    // The cast comes first so that the whole product is formed in 64 bits.
    std::int64_t cells = static_cast<std::int64_t>(ni) * nj * nk;
    Case_Description d;
    // Tests change this description by index: section 0 is the file information, section 1 the
    // grid size, and the solution sections follow from index 2 in the order asked for. Changing
    // that order would make them alter the wrong section.
    d.sections.push_back(fixtures::file_information("DATA"));
    d.sections.push_back(grid_size_section(212, ni, nj, nk));
    for (int id : sections)
        d.sections.push_back(arrays_section(id, arrays.at(id), cells));
    return d;
}

// A model with nothing but its dimensions and extents, which gives the reader a grid to compare
// the file's grid size with. The dimension follows from nk: 4 x 3 x 1 is two-dimensional, 4 x 3 x
// 2 three-dimensional.
Structured_Model grid_of(int ni, int nj, int nk) {
    Structured_Model m;
    m.dimensions = nk > 1 ? 3 : 2;
    m.ni = ni;
    m.nj = nj;
    m.nk = nk;
    return m;
}

// What one read leaves behind. Status 0 means the file was read to its end; after a stop the data
// still holds the arrays read before it.
struct Read_Result {
    int status = 0;
    std::string messages;
    Data_Set data;
};

// Renders the description in the given form and reads it from memory, without a file on disk. The
// name run.dat serves for the messages, as in the wrong-marker case below. A missing data set is
// recorded as a failure but does not stop the helper, since ASSERT macros cannot be used in a
// function that returns a value.
Read_Result read_data(const Case_Description &d, Form form, const Structured_Model &m) {
    Read_Result r;
    Record_Reader reader;
    reader.open_memory(fixtures::render(d, form), form, data_file_channel);
    set_message_capture(&r.messages);
    Data_Set_Pointer data;
    // The capture points into the local result, so it is set just before the read and taken away
    // right after it; messages of later code must not go to a string that may be gone.
    r.status = read_data_file("run.dat", reader, m, data);
    set_message_capture(nullptr);
    EXPECT_TRUE(data != nullptr);
    if (data) r.data = *data;
    return r;
}

// The parameter is the form, so each test of this suite runs once on text and once on binary
// records and has to give the same values and messages in both.
class data_file_reader : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(both_forms, data_file_reader, ::testing::Values(formatted, unformatted),
                         [](const auto &info) { return std::string(form_name(info.param)); });

// Reads sets of sections for 12 cells and checks that each flag follows the presence of its
// section and that every array listed below holds its own values, or zeros when its section is
// absent.
TEST_P(data_file_reader, sections_fill_their_arrays_and_flags) {
    struct Case {
        const char *name;
        std::vector<int> sections;
    };
    // Section 283 has no flag or array checked here; what is checked is that it passes without a
    // message. In the set without 256, array 256/2 must still read as 0, because the default of
    // 300 is put in later by take_over_data, not by the reader.
    const Case cases[] = {
        {"two-dimensional set", {252, 253, 254, 256}},
        {"extended set", {252, 253, 254, 255, 256, 258, 259, 283}},
        {"without 256", {252, 253, 254}},
    };
    const Structured_Model m = grid_of(4, 3, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Read_Result r = read_data(data_file(4, 3, 1, c.sections), GetParam(), m);
        EXPECT_EQ(r.status, 0) << r.messages;
        // A normal read is silent, so an empty text also shows that no section was skipped as
        // unrecognized.
        EXPECT_EQ(r.messages, "");
        auto has = [&](int id) {
            return std::find(c.sections.begin(), c.sections.end(), id) != c.sections.end();
        };
        EXPECT_EQ(r.data.has_252, has(252));
        EXPECT_EQ(r.data.has_253, has(253));
        EXPECT_EQ(r.data.has_254, has(254));
        EXPECT_EQ(r.data.has_255, has(255));
        EXPECT_EQ(r.data.has_256, has(256));
        EXPECT_EQ(r.data.has_258, has(258));
        EXPECT_EQ(r.data.has_259, has(259));
        struct Kept {
            Data_Array array;
            int section, position;
        };
        // Pairs each stored array with its section and 1-based position in the file. An array
        // stored from the wrong position shows up as a difference of at least 0.125 at the same
        // cell.
        const Kept kept[] = {
            {data_252_1, 252, 1}, {data_252_3, 252, 3}, {data_252_4, 252, 4}, {data_252_5, 252, 5},
            {data_253_1, 253, 1}, {data_253_3, 253, 3}, {data_254_1, 254, 1}, {data_254_3, 254, 3},
            {data_255_1, 255, 1}, {data_255_3, 255, 3}, {data_256_2, 256, 2}, {data_258_1, 258, 1},
            {data_259_1, 259, 1},
        };
        for (const Kept &k : kept) {
            for (std::int64_t n = 0; n < 12; ++n) {
                // For a section that is not in the file, value() has to give 0 for every cell.
                float expected = has(k.section) ? sample(k.section, k.position, n) : 0.0f;
                EXPECT_EQ(r.data.value(k.array, n), expected)
                    << k.section << "/" << k.position << " cell " << n;
            }
        }
    }
}

// Each file here departs from a readable one in a single way. The test fixes the exact messages,
// whether the read counts as done, and that section 252 survives a stop that comes after it.
TEST_P(data_file_reader, messages_and_stops) {
    const Structured_Model m = grid_of(4, 3, 1);
    // Puts extra sections before index at: 1 is just after the file information, 2 just after the
    // grid size. Both are ahead of section 252, so finding 252 afterwards proves that the read
    // went on past them.
    auto with = [&](std::vector<fixtures::Section> extra, std::size_t at) {
        Case_Description d = data_file(4, 3, 1, {252});
        d.sections.insert(d.sections.begin() + static_cast<long>(at), extra.begin(), extra.end());
        return d;
    };
    struct Case {
        const char *name;
        Case_Description file;
        std::string messages;
        bool done;    // status 0
        bool has_252; // the arrays before the stop are kept
    };
    // The marker in capitals is refused, and the message shows the lower-case marker.
    Case_Description wrong_marker = data_file(4, 3, 1, {252});
    wrong_marker.marker = "#!KORVEL.1";
    Case_Description case_type = data_file(4, 3, 1, {252});
    case_type.sections[0] = fixtures::file_information("CASE");
    // The first grid size agrees with the model, so 252 is read; the second gives nk = 2 where the
    // model has 1 and ends the read. Section 252 remains in the data.
    Case_Description mismatch = data_file(4, 3, 1, {252});
    mismatch.sections.push_back(grid_size_section(9, 4, 3, 2));
    mismatch.sections.push_back(arrays_section(253, 3, 12));
    // The bytes stop after section 252, so the reader fails when it looks for the next section
    // header.
    Case_Description no_end = data_file(4, 3, 1, {252});
    no_end.end_of_file = false;
    // Index 2 is section 252. Its arrays are complete and only the end marker is left out, so its
    // flag must be set although the read stops there.
    Case_Description no_marker = data_file(4, 3, 1, {252, 253});
    no_marker.sections[2].end_marker = false;
    // Array 1 is complete with 12 values, array 2 has 5 of its 12 and array 3 is absent, so the
    // read fails inside the section, after one whole array.
    Case_Description short_arrays = data_file(4, 3, 1, {});
    short_arrays.sections.push_back(
        fixtures::real_arrays(253, "SHORT", {sample_array(253, 1, 12), sample_array(253, 2, 5)}));
    // An unknown section and message lines leave the status at 0; the other cases stop the read.
    // The second message line starts with # to show that such a line is printed as text and does
    // not end the section.
    const std::vector<Case> cases = {
        {"unknown section skipped",
         with({fixtures::section(400, "SOMETHING ELSE", {fixtures::integer_statement({1, 2})})}, 2),
         "SKIPPING UNRECOGNIZED SECTION:    ID=   400\n"
         "                               LABEL=SOMETHING ELSE\n",
         true, true},
        {"message lines printed",
         with({fixtures::message_section({"FIRST MESSAGE", "# NOT THE END"})}, 1),
         "FIRST MESSAGE\n# NOT THE END\n", true, true},
        {"wrong marker", wrong_marker,
         "FILE MARKER #!korvel.1       NOT FOUND.\nrun.dat IS NOT A VALID CASE OR GRID FILE.\n",
         false, false},
        {"not a data file", case_type, "FILE IS NOT A DATA FILE\n", false, false},
        {"grid size does not match", mismatch, "GRID SIZE OF DATA FILE DOES NOT MATCH\n", false,
         true},
        {"no end-of-file section", no_end, "ERROR READING DATA FILE SECTION HEADER\n", false, true},
        {"missing end marker", no_marker, "END-OF-SECTION MARKER NOT FOUND.\n", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Read_Result r = read_data(c.file, GetParam(), m);
        // Only zero or not zero is compared; the stops may have different numbers.
        EXPECT_EQ(r.status == 0, c.done) << r.status;
        EXPECT_EQ(r.messages, c.messages);
        EXPECT_EQ(r.data.has_252, c.has_252);
        if (c.has_252) {
            // The last value of the last array, 258.125, shows that the section was kept to its
            // end.
            EXPECT_EQ(r.data.value(data_252_5, 11), sample(252, 5, 11));
        }
    }
    // A section whose arrays are cut short: the general error lines.
    Read_Result r = read_data(short_arrays, GetParam(), m);
    // With 0 as the start position, rfind() tests whether the messages begin with this text; what
    // follows these lines is left open.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.messages.rfind("ERROR OCCURRED READING DATA FILE\nSECTION:    ID=   253\n"
                               "         LABEL=SHORT\n",
                               0),
              0u)
        << r.messages;
    // The complete first array is kept although its section failed: 253 + 0.125 + 5.5 = 258.625.
    EXPECT_EQ(r.data.value(data_253_1, 11), sample(253, 1, 11));
}

// take_over_data fills 256/2 with 300 when the file had no section 256 and leaves values that were
// read alone. The extended set follows has_258 here; has_259 is not touched by this test.
TEST(data_file_take_over, default_of_256_and_the_extended_set) {
    struct Case {
        bool has_256, has_258;
        float value;
        bool extended;
    };
    for (Case c : {Case{false, false, 300.0f, false}, Case{true, false, 7.0f, false},
                   Case{false, true, 300.0f, true}}) {
        Data_Set d;
        d.cells = 6;
        d.has_256 = c.has_256;
        d.has_258 = c.has_258;
        // The arrays are one element longer than the number of cells, hence 7 elements for 6
        // cells; the second 7 is the value. Without section 256 the array stays empty and
        // take_over_data has to supply the values.
        if (c.has_256) d.arrays[data_256_2].assign(7, 7.0f);
        ASSERT_TRUE(take_over_data(d));
        for (std::int64_t n = 0; n < 6; ++n)
            EXPECT_EQ(d.value(data_256_2, n), c.value);
        EXPECT_EQ(d.extended, c.extended);
    }
}

// ---- Writing --------------------------------------------------------------

std::string write_to_text(const Unstructured_Mesh &mesh, const Data_Set &data) {
    // The text is read back only after commit() has finished the file. The checks are EXPECT
    // because the function returns a value.
    Work_Folder folder;
    fileio::Output_File out;
    EXPECT_TRUE(out.open(folder / "out.dat"));
    EXPECT_TRUE(write_data_file(out, mesh, data));
    EXPECT_TRUE(out.commit());
    return read_file(folder / "out.dat");
}

// A newline at the very end adds no empty line, so back() is the last line with text, which the
// tests use to find the closing brackets.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Width 15 with 8 decimals leaves one column for the sign: 300 gives " 3.00000000e+02" and -300
// fills that column with the minus.
std::string e15(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%15.8e", v);
    return text;
}

// Checks the layout of the whole data file for the four combinations of two or three dimensions
// with or without the extended set: header lines, grid counts, one row for each live cell, then
// one line for each face.
TEST(data_file_writer, cell_rows_and_their_set_numbers) {
    struct Case {
        bool three, extended;
        int set;
        std::vector<Data_Array> columns;
    };
    // The set number is 5, plus 1 for the extended set, plus 2 for three dimensions. Array 255/1
    // is a column only in three dimensions, 258/1 and 259/1 only in the extended set, and the
    // order of the columns is part of the check.
    const Case cases[] = {
        {false, false, 5, {data_252_1, data_253_1, data_254_1, data_256_2}},
        {false, true, 6, {data_252_1, data_253_1, data_254_1, data_256_2, data_258_1, data_259_1}},
        {true, false, 7, {data_252_1, data_253_1, data_254_1, data_255_1, data_256_2}},
        {true,
         true,
         8,
         {data_252_1, data_253_1, data_254_1, data_255_1, data_256_2, data_258_1, data_259_1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        Structured_Model m = c.three ? picture_grid({{"WWWW", "WWWW", "WWWW"},
                                                     {"WWWW", "W..W", "WWWW"},
                                                     {"WWWW", "W.1W", "WWWW"},
                                                     {"WWWW", "WWWW", "WWWW"}},
                                                    true)
                                     : picture_grid_2d({"WWWW", "W1.W", "W..W", "WWWW"});
        // Every value names its source: the hundreds give the array index and the rest the cell,
        // so array 3 at cell 5 holds 305. This works while a grid has fewer than 100 cells; these
        // have 16 and 48.
        Data_Set data;
        data.cells = m.cell_count();
        for (int a = 0; a < data_array_count; ++a) {
            data.arrays[static_cast<std::size_t>(a)].resize(static_cast<std::size_t>(data.cells) +
                                                            1);
            for (std::int64_t n = 0; n <= data.cells; ++n)
                data.arrays[static_cast<std::size_t>(a)][static_cast<std::size_t>(n)] =
                    static_cast<float>(100 * a) + static_cast<float>(n);
        }
        // Without this flag take_over_data would put 300 over the values just filled in for 256/2.
        data.has_256 = true;
        data.has_258 = c.extended;
        // Has to come before the mesh is built and the file written, since it settles the extended
        // flag and the 256/2 values that the rows depend on.
        ASSERT_TRUE(take_over_data(data));
        Unstructured_Mesh mesh = build(m, &data);
        std::vector<std::string> lines = lines_of(write_to_text(mesh, data));
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[0], "(0 \"Trellon/VUX data file from KORVEL data file\")");
        EXPECT_EQ(lines[2], "(0 \"Grid size:\")");
        // The counts stand in the order cells, faces, nodes.
        EXPECT_EQ(lines[3], "(33 (" + std::to_string(mesh.cell_count) + " " +
                                std::to_string(mesh.face_count) + " " +
                                std::to_string(mesh.node_count) + "))");
        EXPECT_EQ(lines[5], "(0 \"Trellon/VUX data:\")");
        EXPECT_EQ(lines[7], "(28 (" + std::to_string(c.set) + " -1 1)");
        // One row per live cell in linear order (not cell-number order).
        std::size_t row = 8;
        for (std::int64_t n = 0; n < m.cell_count(); ++n) {
            if (!is_live_cell(m, n)) continue;
            std::string expected;
            for (Data_Array a : c.columns) {
                if (!expected.empty()) expected += ' ';
                // The sum is formed in float, as the stored value was, and only widened to double
                // for printing.
                expected += e15(static_cast<float>(100 * a) + static_cast<float>(n));
            }
            ASSERT_LT(row, lines.size());
            EXPECT_EQ(lines[row++], expected) << "cell " << n;
        }
        ASSERT_LT(row + 1, lines.size());
        EXPECT_EQ(lines[row], ")");
        EXPECT_EQ(lines[row + 1], "(51 (");
        // At this point row is the number of lines before the closing bracket of the cell rows.
        // Beyond it come that bracket, the "(51 (" line and the final "))", three lines in all,
        // and the remainder must be one line for each face.
        EXPECT_EQ(static_cast<std::int64_t>(lines.size() - row - 3), mesh.face_count);
        EXPECT_EQ(lines.back(), "))");
    }
}

// Each face line holds two values taken from one slot: faces across i use 253/3 and 252/3, faces
// across j use 254/3 and 252/4. The slot is that of the cell on the high side of the face, (j - 1)
// * 4 + (i - 1) in this grid, so the high i face of (3,2) reads slot (4,2) = 7. The first value is
// negated, and negated again when the face was flipped or has c1 < c0.
TEST(data_file_writer, face_values_carry_the_sign_of_their_orientation) {
    // The ring of walls around two fluid cells; its faces in written order
    // are: the low i, low j faces of (2,2), the low j and high i faces of
    // (3,2), the high j faces of (2,2) and (3,2) (wall), then the face
    // between the two cells (interior). The high faces towards walls were
    // flipped; the interior face has c1 < c0.
    Structured_Model m = picture_grid_2d({"WWWW", "W..W", "WWWW"});
    Data_Set data;
    data.cells = m.cell_count();
    // The thousands tell the array and the rest the slot: 2009 can only be array 254/3 at slot 9.
    auto fill = [&](Data_Array a, float base) {
        data.arrays[a].resize(static_cast<std::size_t>(data.cells) + 1);
        for (std::size_t n = 0; n < data.arrays[a].size(); ++n)
            data.arrays[a][n] = base + static_cast<float>(n);
    };
    fill(data_253_3, 1000.0f);
    fill(data_254_3, 2000.0f);
    fill(data_252_3, 3000.0f);
    fill(data_252_4, 4000.0f);
    ASSERT_TRUE(take_over_data(data));
    Unstructured_Mesh mesh = build(m, &data);
    std::vector<std::string> lines = lines_of(write_to_text(mesh, data));
    auto pair = [](double a, double b) { return e15(a) + " " + e15(b); };
    const std::vector<std::string> expected = {
        "(51 (",
        pair(-1005, 3005), // low i of (2,2), slot (2,2) = 5
        pair(-2005, 4005), // low j of (2,2)
        pair(-2006, 4006), // low j of (3,2), slot (3,2) = 6
        pair(1007, 3007),  // high i of (3,2), slot (4,2) = 7, flipped
        pair(2009, 4009),  // high j of (2,2), slot (2,3) = 9, flipped
        pair(2010, 4010),  // high j of (3,2), slot (3,3) = 10, flipped
        pair(1006, 3006),  // interior, slot (3,2) = 6, c1 < c0
        "))",
    };
    // Guards the step back from the end below: with fewer lines than expected the iterator would
    // leave the vector.
    ASSERT_GE(lines.size(), expected.size());
    // The face lines close the file, so they are taken from the end and the test does not depend
    // on the number of lines before them.
    std::vector<std::string> tail(lines.end() - static_cast<long>(expected.size()), lines.end());
    EXPECT_EQ(tail, expected);
}

// Compares text because -0.0 == 0.0 holds for numbers; only the printed sign can show how often a
// zero was negated.
TEST(data_file_writer, zero_values_keep_the_sign_printf_gives_them) {
    // No face values at all: value 1 is minus 0, so a face kept as built
    // prints "-0.00000000e+00" while a flipped face, or one whose c1 < c0,
    // prints the sign reversed once: " 0.00000000e+00". A cell value of -0
    // read from the data file is printed as it is.
    Structured_Model m = picture_grid_2d({"WWWW", "W..W", "WWWW"});
    Data_Set data;
    data.cells = m.cell_count();
    // The one array given values. The others stay empty and have to be written as zeros, except
    // 256/2, which take_over_data sets to 300.
    data.arrays[data_252_1].assign(static_cast<std::size_t>(data.cells) + 1, 0.0f);
    data.arrays[data_252_1][5] = -0.0f; // cell (2,2)
    ASSERT_TRUE(take_over_data(data));
    Unstructured_Mesh mesh = build(m, &data);
    std::vector<std::string> lines = lines_of(write_to_text(mesh, data));
    const std::string minus = "-0.00000000e+00", plus = " 0.00000000e+00";
    // The columns are 252/1, 253/1, 254/1 and 256/2. The first row is cell 5 with its stored -0,
    // the second cell 6 with a plain 0.
    const std::string rows[] = {minus + " " + plus + " " + plus + " " + e15(300.0),
                                plus + " " + plus + " " + plus + " " + e15(300.0)};
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[8], rows[0]);
    EXPECT_EQ(lines[9], rows[1]);
    const std::vector<std::string> expected = {
        "(51 (",
        minus + " " + plus, // low i of (2,2): kept
        minus + " " + plus, // low j of (2,2): kept
        minus + " " + plus, // low j of (3,2): kept
        plus + " " + plus,  // high i of (3,2): flipped
        plus + " " + plus,  // high j of (2,2): flipped
        plus + " " + plus,  // high j of (3,2): flipped
        plus + " " + plus,  // interior face, c1 < c0
        "))",
    };
    ASSERT_GE(lines.size(), expected.size());
    std::vector<std::string> tail(lines.end() - static_cast<long>(expected.size()), lines.end());
    EXPECT_EQ(tail, expected);
    // The same text as printf of the computed values.
    EXPECT_EQ(e15(-0.0), minus);
    EXPECT_EQ(e15(-1.0 * -0.0), plus);
}

// ---- Golden data files through the program --------------------------------

struct Data_Golden {
    // Goes into the names of the golden files and of the test, so it must be unique and hold only
    // letters, digits and underscores.
    const char *name;
    Picture_Case picture;
    // Solution sections of the data file, in the order in which they are written to it.
    std::vector<int> sections;
};

void PrintTo(const Data_Golden &c, std::ostream *os) {
    *os << c.name;
}

// Each golden case is paired with each form by Combine below.
class data_file_golden : public ::testing::TestWithParam<std::tuple<Data_Golden, Form>> {};

// Runs the program on a case and its data file and compares the output and the error text with
// golden files. The golden names do not contain the form, so text and binary input must give
// identical results.
TEST_P(data_file_golden, data_file_and_messages) {
    const auto &[c, form] = GetParam();
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", picture_case(c.picture), form));
    const auto &layers = c.picture.layers;
    // In a picture a character is a step in i, a string a step in j and a layer a step in k. The
    // extents come from the first layer and its first string, so all strings must be equally long;
    // the data file has to get the same extents as the case or its grid size is refused.
    int nk = c.picture.three ? static_cast<int>(layers.size()) : 1;
    int nj = static_cast<int>(layers[0].size()), ni = static_cast<int>(layers[0][0].size());
    Case_Description d = data_file(ni, nj, nk, c.sections);
    // Placed between the file information and the grid size, so the golden error text also covers
    // the lines about a skipped section.
    d.sections.insert(d.sections.begin() + 1,
                      fixtures::section(400, "UNUSED", {fixtures::integer_statement({1})}));
    ASSERT_TRUE(fixtures::write_file(folder / "case.dat", d, form));
    // The -d at the end has no name after it, so the data file is derived from the case name:
    // case.cas leads to case.dat.
    Program_Run r = run_program(folder, {"case.cas", "out", "-d"});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_golden(std::string(c.name) + ".dat", read_file(folder / "out.dat"));
    expect_golden(std::string(c.name) + ".dat.err", r.err);
    // The case file is the same as without the data file.
    Program_Run plain = run_program(folder, {"case.cas", "plain"});
    EXPECT_EQ(read_file(folder / "out.cas"), read_file(folder / "plain.cas"));
}

TEST(data_file_program, a_data_file_of_another_grid_still_gives_both_outputs) {
    // The arrays read before the grid-size section are written; the others
    // are 0 (256/2 is 300). The reported error ends the run with status 1.
    Work_Folder folder;
    Picture_Case ring{{{"WWWW", "W..W", "WWWW"}}, false, false, false};
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", picture_case(ring), formatted));
    Case_Description d;
    d.sections.push_back(fixtures::file_information("DATA"));
    // Section 252 stands ahead of the grid size on purpose: its 12 values for each array fit the 4
    // x 3 case and are read before the mismatch (nk = 2 for 1) is found. Section 253 comes after
    // it and must not reach the output.
    d.sections.push_back(arrays_section(252, 5, 12));
    d.sections.push_back(grid_size_section(212, 4, 3, 2));
    d.sections.push_back(arrays_section(253, 3, 12));
    ASSERT_TRUE(fixtures::write_file(folder / "case.dat", d, formatted));
    Program_Run r = run_program(folder, {"-d", "case.dat", "case.cas", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("GRID SIZE OF DATA FILE DOES NOT MATCH\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Writing Trellon/VUX data file out.dat ...\n"), std::string::npos);
    std::vector<std::string> lines = lines_of(read_file(folder / "out.dat"));
    ASSERT_GE(lines.size(), 10u);
    // Set 5, as the grid is two-dimensional and no section 258 was read.
    EXPECT_EQ(lines[7], "(28 (5 -1 1)");
    // Cells (2,2) and (3,2): linear indices 5 and 6.
    for (int row = 0; row < 2; ++row) {
        // Row 0 starts with 252 + 0.125 + 2.5 = 254.625 and row 1 with 255.125.
        std::int64_t n = 5 + row;
        EXPECT_EQ(lines[static_cast<std::size_t>(8 + row)],
                  e15(sample(252, 1, n)) + " " + e15(0.0) + " " + e15(0.0) + " " + e15(300.0));
    }
}

// The pictures are 8 x 6 cells in one layer and 5 x 4 x 4 cells. The four cases together produce
// the cell row sets 5, 6, 7 and 8.
std::vector<Data_Golden> data_goldens() {
    const std::vector<std::vector<std::string>> channel = {{
        "WPPWWWWW",
        "I......O",
        "I..HH..O",
        "C......C",
        "C.1....C",
        "SSSSSSSS",
    }};
    const std::vector<std::vector<std::string>> box = {
        {"SSSSS", "SSSSS", "SSSSS", "SSSSS"},
        {"WWWWW", "I...O", "I.H.O", "VVVVV"},
        {"WWWWW", "I...O", "I..1O", "VVVVV"},
        {"WWWWW", "WWWWW", "WWWWW", "WWWWW"},
    };
    // The first and last cases have no section 256, so their golden files hold the default of 300
    // in that column; the other two carry values from the file.
    return {
        {"channel_2d_basic", {channel, false, true, false}, {252, 253, 254}},
        {"channel_2d_extended", {channel, false, false, false}, {252, 253, 254, 256, 258, 259}},
        {"box_3d_right", {box, true, true, false}, {252, 253, 254, 255, 256, 283}},
        {"box_3d_left_extended", {box, true, false, true}, {252, 253, 254, 255, 258, 259}},
    };
}

// Four cases in two forms make eight tests.
INSTANTIATE_TEST_SUITE_P(small_cases, data_file_golden,
                         ::testing::Combine(::testing::ValuesIn(data_goldens()),
                                            ::testing::Values(formatted, unformatted)),
                         [](const auto &info) {
                             // The form is part of the test name because both forms of a case
                             // share its name and test names must differ.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    form_name(std::get<1>(info.param));
                         });

} // namespace
} // namespace kv42vux4
