// The record layer: fixed layouts of the formatted form, length-framed
// records of the unformatted form, and the section framing built on them.
#include <gtest/gtest.h>

#include <cstring>

#include "kv42vux4/record_layer.h"
#include "kv42vux4/tests/fixture_writer.h"

using namespace kv42vux4;

namespace {

// Frames a payload as one unformatted record: a four-byte length, the bytes, the same length
// again. words({1, 2}) gives 8 payload bytes and so a record of 16. Both lengths match here, so a
// broken record has to be put together from words() directly.
std::string record(const std::string &payload) {
    std::string out;
    // Bytes go out lowest first, whatever the machine's own order: 12 becomes 0c 00 00 00.
    auto word = [&](std::uint32_t w) {
        for (int b = 0; b < 4; ++b)
            out += static_cast<char>((w >> (8 * b)) & 0xff);
    };
    word(static_cast<std::uint32_t>(payload.size()));
    out += payload;
    word(static_cast<std::uint32_t>(payload.size()));
    return out;
}

// The cast to unsigned gives a negative number its two's complement bytes: -8 becomes f8 ff ff ff.
// No length is added, so the result can serve as a payload or as a bare length word.
std::string words(std::initializer_list<std::int32_t> values) {
    std::string out;
    for (std::int32_t v : values)
        for (int b = 0; b < 4; ++b)
            out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xff);
    return out;
}

// Copies the bits of the float without converting its value, then lets words() put them in the
// byte order of the file.
std::string real_word(float v) {
    std::uint32_t w;
    std::memcpy(&w, &v, 4);
    return words({static_cast<std::int32_t>(w)});
}

} // namespace

// ---------------------------------------------------------------------------
// Formatted fields.

struct Integer_Field_Case {
    const char *line;
    Layout layout;
    std::vector<std::int32_t> expected; // empty: the statement fails
    // The number of values asked for. A good case lists exactly as many in expected, since the
    // whole vector is compared.
    int count;
};

// Printing through a std::string quotes and escapes the line, so a carriage return or leading
// blanks can be seen in a failure message.
void PrintTo(const Integer_Field_Case &c, std::ostream *os) {
    *os << testing::PrintToString(std::string(c.line));
}

class Formatted_Integers : public ::testing::TestWithParam<Integer_Field_Case> {};

TEST_P(Formatted_Integers, ReadsFieldsByColumns) {
    const Integer_Field_Case &c = GetParam();
    Record_Reader r;
    r.open_memory(c.line, formatted, 10);
    // The filling of -99 shows an entry the reader left untouched. A filling of 0 would hide it,
    // as 0 is also the value of a blank field.
    std::vector<std::int32_t> got(static_cast<std::size_t>(c.count), -99);
    int status = r.read_statement(c.layout, {integers(got.data(), c.count)});
    if (c.expected.empty()) {
        EXPECT_EQ(status, status_bad_field);
    } else {
        ASSERT_EQ(status, status_done);
        EXPECT_EQ(got, c.expected);
    }
}

// Integer fields are 8 columns wide and cell fields 4, with no separator. In the second case
// columns 1 to 8 hold a 1 and a 2 and give 12, columns 9 to 16 are blank and give 0, and the short
// third field gives 7. Of the eleven nines the first eight form the value; the rest belong to a
// field that was not asked for. In the last case the carriage return is column 8 and must not
// count as a bad character.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Formatted_Integers,
    ::testing::Values(
        Integer_Field_Case{"       1       2      -3\n", Layout::integer_lines, {1, 2, -3}, 3},
        // Blanks inside a field are ignored; an all-blank field is 0.
        Integer_Field_Case{"   1 2          +7\n", Layout::integer_lines, {12, 0, 7}, 3},
        // A line shorter than the layout reads as blank fields.
        Integer_Field_Case{"       5\n", Layout::integer_lines, {5, 0, 0}, 3},
        Integer_Field_Case{"   1   2  74 167\n", Layout::cell_lines, {1, 2, 74, 167}, 4},
        Integer_Field_Case{"  12   x\n", Layout::integer_lines, {}, 1},
        Integer_Field_Case{"     1.5\n", Layout::integer_lines, {}, 1},
        Integer_Field_Case{"       -\n", Layout::integer_lines, {}, 1},
        Integer_Field_Case{"99999999999\n", Layout::integer_lines, {99999999}, 1},
        Integer_Field_Case{"     12\r\n", Layout::integer_lines, {12}, 1}));

struct Real_Field_Case {
    const char *field; // 15 columns
    float expected;
    // False when the field must be refused; expected is then not looked at.
    bool good;
};

void PrintTo(const Real_Field_Case &c, std::ostream *os) {
    *os << '"' << c.field << '"';
}

class Formatted_Reals : public ::testing::TestWithParam<Real_Field_Case> {};

TEST_P(Formatted_Reals, ReadsExponentForms) {
    const Real_Field_Case &c = GetParam();
    Record_Reader r;
    r.open_memory(std::string(c.field) + "\n", formatted, 10);
    float got = -99.0f;
    int status = r.read_statement(Layout::real_lines, {reals(&got, 1)});
    // A refused field is judged by its status alone. What the target holds after the failure is
    // not checked.
    if (!c.good) {
        EXPECT_EQ(status, status_bad_field);
        return;
    }
    ASSERT_EQ(status, status_done);
    EXPECT_FLOAT_EQ(got, c.expected);
}

// An exponent may begin with e, E or D, or with its sign alone: 1.5-03 is 0.0015 and 5-02 is 0.05.
// Blanks inside a field are dropped, so 1 . 2 5 is 1.25. The two ends of the range differ: 1.0e-99
// is too small and becomes 0 with a good status, while 1.0e+99 is too large and fails. An exponent
// letter without digits fails too, as does nan.
INSTANTIATE_TEST_SUITE_P(Fields, Formatted_Reals,
                         ::testing::Values(Real_Field_Case{" 1.50000000e+00", 1.5f, true},
                                           Real_Field_Case{"-2.50000000E-01", -0.25f, true},
                                           Real_Field_Case{"  1.0D+02      ", 100.0f, true},
                                           Real_Field_Case{"       1.5-03  ", 1.5e-3f, true},
                                           Real_Field_Case{"   1 . 2 5     ", 1.25f, true},
                                           Real_Field_Case{"            42.", 42.0f, true},
                                           // Without a point a field is read at its
                                           // face value (no implied decimals).
                                           Real_Field_Case{"             42", 42.0f, true},
                                           Real_Field_Case{"         -42E+1", -420.0f, true},
                                           Real_Field_Case{"          5-02 ", 0.05f, true},
                                           Real_Field_Case{"               ", 0.0f, true},
                                           Real_Field_Case{"  1.0e-99      ", 0.0f, true},
                                           Real_Field_Case{"  1.0e+99      ", 0.0f, false},
                                           Real_Field_Case{"   abc         ", 0.0f, false},
                                           Real_Field_Case{"   1.0e        ", 0.0f, false},
                                           Real_Field_Case{"   nan         ", 0.0f, false}));

// A real field is rounded once, to the nearest single-precision value (ties
// to even), also among the subnormal numbers and next to the largest value:
// the bits must match exactly, not only within a few units.
class Formatted_Real_Rounding : public ::testing::TestWithParam<Real_Field_Case> {};

// EXPECT_FLOAT_EQ accepts values up to four units in the last place apart, so the bits are
// compared as integers here. This also tells 0 from -0.
TEST_P(Formatted_Real_Rounding, NearestSinglePrecisionValue) {
    const Real_Field_Case &c = GetParam();
    Record_Reader r;
    r.open_memory(std::string(c.field) + "\n", formatted, 10);
    float got = -99.0f;
    ASSERT_EQ(r.read_statement(Layout::real_lines, {reals(&got, 1)}), status_done) << c.field;
    std::uint32_t got_bits, want_bits;
    std::memcpy(&got_bits, &got, 4);
    std::memcpy(&want_bits, &c.expected, 4);
    EXPECT_EQ(got_bits, want_bits) << c.field << " read as " << got;
}

// Above 2^24 single-precision values are 2 apart. 16777217 lies halfway between 16777216 and
// 16777218 and goes to the first, whose last bit is even; 16777219 goes up to 16777220, written
// 0x1.000004p+24. Above 2^25 the spacing is 4, so 33554433 is simply nearest to 2^25.
INSTANTIATE_TEST_SUITE_P(
    Fields, Formatted_Real_Rounding,
    ::testing::Values(Real_Field_Case{" 0.53888539E-01", 0x1.b97476p-5f, true},
                      Real_Field_Case{" -0.6372651E+31", -0x1.41bc96p+102f, true},
                      // Subnormal numbers and the smallest of them.
                      Real_Field_Case{"-0.73537990E-40", -0x1.99fcp-134f, true},
                      Real_Field_Case{" 0.61401419E-40", 0x1.5654p-134f, true},
                      Real_Field_Case{"  0.1000000E-37", 0x1.b38fb8p-127f, true},
                      Real_Field_Case{" 0.11754942E-37", 0x1.fffffcp-127f, true},
                      Real_Field_Case{"  0.1401298E-44", 0x1p-149f, true},
                      // Just below half the smallest subnormal: rounds to 0.
                      Real_Field_Case{"  0.7006492E-45", 0.0f, true},
                      Real_Field_Case{"  0.3402823E+39", 0x1.fffffap+127f, true},
                      // Halfway between two values: the even one.
                      Real_Field_Case{" 0.16777217E+08", 0x1p+24f, true},
                      Real_Field_Case{" 0.16777219E+08", 0x1.000004p+24f, true},
                      Real_Field_Case{" 0.33554433E+08", 0x1p+25f, true}));

TEST(FormattedStatement, ContinuesOnFurtherLinesAsTheLayoutRepeats) {
    // 12 integers of the 10-per-line layout take two lines; the next
    // statement starts on the third line.
    std::string text =
        "       1       2       3       4       5       6       7       8       9      10\n"
        "      11      12\n"
        "      99\n";
    Record_Reader r;
    r.open_memory(text, formatted, 10);
    std::vector<std::int32_t> v(12);
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(v.data(), 12)}), status_done);
    EXPECT_EQ(v.front(), 1);
    EXPECT_EQ(v.back(), 12);
    std::int32_t next = 0;
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(&next, 1)}), status_done);
    EXPECT_EQ(next, 99);
    // The three lines are used up, so a further read reports the end of the file and does not pass
    // for a blank field of 0.
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers(&next, 1)}), status_end_of_file);
}

// A statement starts on a new line and gives up the rest of its last one: once the 1 is read, the
// 2 and 3 beside it are lost, and the next statement gets the 4.
TEST(FormattedStatement, ValuesLeftOnALineAreNotReadByTheNextStatement) {
    Record_Reader r;
    r.open_memory("       1       2       3\n       4\n", formatted, 10);
    std::int32_t a = 0, b = 0;
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(&a, 1)}), status_done);
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(&b, 1)}), status_done);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 4);
}

// A statement without values passes over a line without looking at its characters. Blocks whose
// length comes from a count depend on this when the count is 0.
TEST(FormattedStatement, ZeroValuesStillTakeOneLine) {
    Record_Reader r;
    r.open_memory("garbage that is not read\n       8\n", formatted, 10);
    ASSERT_EQ(r.read_statement(Layout::real_lines, {reals_dropped(0)}), status_done);
    std::int32_t v = 0;
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(&v, 1)}), status_done);
    EXPECT_EQ(v, 8);
}

TEST(FormattedStatement, DroppedValuesAreCheckedButNotStored) {
    Record_Reader r;
    r.open_memory("       1       2       3\n", formatted, 10);
    std::int32_t kept[3] = {-1, -1, -1};
    // Three values are read and two stored, so the -1 in the third place must survive. This lets a
    // caller keep the part that fits its table and still finish the statement.
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers_kept(kept, 3, 2)}), status_done);
    EXPECT_EQ(kept[0], 1);
    EXPECT_EQ(kept[1], 2);
    EXPECT_EQ(kept[2], -1);
    // Opening again replaces the earlier text and position, so one reader can serve several inputs
    // in turn.
    r.open_memory("       1       x\n", formatted, 10);
    // Dropped values still have to be well formed: the x in the second field fails the statement
    // although nothing would be stored.
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers_dropped(2)}), status_bad_field);
}

// Logical fields are 4 columns wide. A leading point is passed over and the first letter decides,
// so .TRU is true. The sixth field is blank and reads as false.
TEST(FormattedStatement, LogicalLinesAcceptAPointAndEitherCase) {
    Record_Reader r;
    r.open_memory("   T   F.TRU   f   t    \n", formatted, 10);
    std::int32_t v[6];
    ASSERT_EQ(r.read_statement(Layout::logical_lines, {logicals(v, 6)}), status_done);
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 6), (std::vector<std::int32_t>{1, 0, 1, 0, 1, 0}));
    r.open_memory("   X\n", formatted, 10);
    EXPECT_EQ(r.read_statement(Layout::logical_lines, {logicals(v, 1)}), status_bad_field);
}

// The last argument of texts is the width: CASE is padded to 8 characters and the long title is
// cut to 6. The rest of the title line is given up, so the next read begins at the '#'.
TEST(FormattedStatement, TextTakesTheFirstCharactersBlankPadded) {
    Record_Reader r;
    r.open_memory("CASE\nA LONG TITLE THAT GOES ON\n#rest\n", formatted, 10);
    std::string a, b;
    ASSERT_EQ(r.read_statement(Layout::text_line, {texts(&a, 1, 8)}), status_done);
    EXPECT_EQ(a, "CASE    ");
    ASSERT_EQ(r.read_statement(Layout::text_line, {texts(&b, 1, 6)}), status_done);
    EXPECT_EQ(b, "A LONG");
    char c = 0;
    ASSERT_EQ(r.read_first_character(c), status_done);
    EXPECT_EQ(c, '#');
}

// The id fills columns 1 to 6 and the label starts at column 8, padded to 70 characters: 16 for
// FILE INFORMATION and 54 blanks. The X in column 7 of the second line must reach neither of them.
TEST(FormattedStatement, SectionHeaderLayout) {
    Record_Reader r;
    r.open_memory("   202 FILE INFORMATION\n    -1XEND-OF-FILE\n", formatted, 10);
    std::int32_t id = 0;
    std::string label;
    ASSERT_EQ(read_section_header(r, id, label), status_done);
    EXPECT_EQ(id, 202);
    EXPECT_EQ(label, "FILE INFORMATION" + std::string(54, ' '));
    ASSERT_EQ(read_section_header(r, id, label), status_done);
    EXPECT_EQ(id, -1); // column 7 is ignored
    EXPECT_EQ(label.substr(0, 11), "END-OF-FILE");
}

// A free list has no columns: values are parted by blanks, commas or line ends, and reading goes
// on over further lines, an empty one included, until the count is reached. The comma before the
// line end makes no extra value. Running out of text gives the end of the file, while 99999999999
// is a bad field because it does not fit in 32 bits; a fixed layout would cut the same digits at
// its column edge.
TEST(FormattedStatement, FreeListSpansLinesAndCommas) {
    Record_Reader r;
    r.open_memory("  4,\n\n 5   6\n", formatted, 10);
    std::int32_t v[3];
    ASSERT_EQ(r.read_statement(Layout::free_list, {integers(v, 3)}), status_done);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 6);
    r.open_memory("  4 x\n", formatted, 10);
    EXPECT_EQ(r.read_statement(Layout::free_list, {integers(v, 2)}), status_bad_field);
    r.open_memory("  4\n", formatted, 10);
    EXPECT_EQ(r.read_statement(Layout::free_list, {integers(v, 2)}), status_end_of_file);
    r.open_memory("  99999999999\n", formatted, 10);
    EXPECT_EQ(r.read_statement(Layout::free_list, {integers(v, 1)}), status_bad_field);
}

// The first line supplies ten values and the eleventh needs a second line, which is not there. Ten
// good values do not make the statement a success.
TEST(FormattedStatement, EndOfFileInTheMiddleOfAStatement) {
    Record_Reader r;
    r.open_memory(
        "       1       2       3       4       5       6       7       8       9      10\n",
        formatted, 10);
    std::vector<std::int32_t> v(11);
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers(v.data(), 11)}),
              status_end_of_file);
}

TEST(FormattedStatement, StridedTargetFillsRowsAndPlanes) {
    // Two rows of two values per plane, two planes, into a 3 x 3 x 3 table
    // starting at its second cell.
    Record_Reader r;
    r.open_memory(" 1.00000000e+00 2.00000000e+00 3.00000000e+00 4.00000000e+00 5.00000000e+00\n"
                  " 6.00000000e+00 7.00000000e+00 8.00000000e+00\n",
                  formatted, 10);
    std::vector<float> table(27, 0.0f);
    // Index 13 is 9 + 3 + 1, one step in along each direction of the table. Rows start 3 apart and
    // planes 9 apart, so the eight values go to 13, 14, 16, 17 and then 22, 23, 25, 26.
    Value_Target t = reals(table.data() + 13, 8);
    t.row_length = 2;
    t.row_stride = 3;
    t.plane_rows = 2;
    t.plane_stride = 9;
    ASSERT_EQ(r.read_statement(Layout::real_lines, {t}), status_done);
    EXPECT_EQ(table[13], 1.0f);
    EXPECT_EQ(table[14], 2.0f);
    EXPECT_EQ(table[16], 3.0f);
    EXPECT_EQ(table[17], 4.0f);
    EXPECT_EQ(table[22], 5.0f);
    EXPECT_EQ(table[26], 8.0f);
    // Rows of two leave a gap of one cell before the next row at 16, and that cell must keep its
    // old value.
    EXPECT_EQ(table[15], 0.0f);
}

// ---------------------------------------------------------------------------
// Unformatted records.

TEST(UnformattedStatement, OneRecordPerStatementLeftoverBytesIgnored) {
    // The first payload is 12 bytes of integers, 4 of a real and 7 of text. Its 23 bytes are no
    // multiple of four, so the next record begins at an uneven place.
    std::string bytes =
        record(words({1, 2, 3}) + real_word(2.5f) + "ABCDEFG") + record(words({42}));
    Record_Reader r;
    r.open_memory(bytes, unformatted, 10);
    std::int32_t v[2];
    float x = 0;
    // Two integers are taken and the other 15 bytes of the record passed over, so the next
    // statement starts at the record holding 42.
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(v, 2)}), status_done);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(v, 1)}), status_done);
    EXPECT_EQ(v[0], 42);
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers(v, 1)}), status_end_of_file);
    r.open_memory(bytes, unformatted, 10);
    std::string text;
    // Targets of different kinds share one record and follow one another by bytes: 12 bytes are
    // dropped, the real is read at offset 12 and the text at offset 16. The text layout named here
    // has no effect on a record, which is why integers, a real and text can be read under it.
    ASSERT_EQ(r.read_statement(Layout::integer_lines,
                               {integers_dropped(3), reals(&x, 1), texts(&text, 1, 4)}),
              status_done);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(text, "ABCD");
}

struct Broken_Record_Case {
    const char *name;
    std::string bytes;
    int expected;
};

void PrintTo(const Broken_Record_Case &c, std::ostream *os) {
    *os << c.name;
}

class Unformatted_Failures : public ::testing::TestWithParam<Broken_Record_Case> {};

// Each case asks for three integers, 12 bytes. A bad length has to end in a status before it is
// used as a size.
TEST_P(Unformatted_Failures, EndWithAStatusAndNoCrash) {
    const Broken_Record_Case &c = GetParam();
    Record_Reader r;
    r.open_memory(c.bytes, unformatted, 10);
    std::int32_t v[3] = {};
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers(v, 3)}), c.expected) << c.name;
}

// No bytes at all is a plain end of the file, but two bytes of a length word are a broken record.
// The short case is well framed and holds 8 bytes where 12 are needed. A length of 1 << 30
// promises far more than the 12 bytes present. In the last case the three values are complete, yet
// the record is refused for want of its closing length. The explicit size 2 keeps the zero byte,
// which would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Records, Unformatted_Failures,
    ::testing::Values(
        Broken_Record_Case{"empty", "", status_end_of_file},
        Broken_Record_Case{"short", record(words({1, 2})), status_short_record},
        Broken_Record_Case{"half length", std::string("\x0c\x00", 2), status_broken_record},
        Broken_Record_Case{"negative length", words({-8}) + words({1, 2}) + words({-8}),
                           status_broken_record},
        Broken_Record_Case{"length beyond the file", words({1 << 30}) + words({1, 2, 3}),
                           status_broken_record},
        Broken_Record_Case{"no trailing length", words({12}) + words({1, 2, 3}),
                           status_broken_record}),
    [](const auto &info) {
        std::string n = info.param.name;
        // Blanks are not allowed in test names, so they become underscores.
        for (char &ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// After a short record the reader stands at the start of the next one, so a caller can go on: the
// second statement gets 7 and 8 and not a mix of both records.
TEST(UnformattedStatement, ShortRecordIsSkippedWhole) {
    Record_Reader r;
    r.open_memory(record(words({1})) + record(words({7, 8})), unformatted, 10);
    std::int32_t v[2] = {};
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers(v, 2)}), status_short_record);
    ASSERT_EQ(r.read_statement(Layout::integer_lines, {integers(v, 2)}), status_done);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[1], 8);
}

TEST(UnformattedStatement, HugeDroppedCountFailsWithoutAllocating) {
    Record_Reader r;
    r.open_memory(record(words({1, 2})), unformatted, 10);
    // 2^40 integers would need 2^42 bytes, and the record holds 8. The status has to come from
    // comparing sizes in 64 bits, before room is made for the values. INT64_C is needed because a
    // plain int cannot be shifted by 40.
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers_dropped(INT64_C(1) << 40)}),
              status_short_record);
}

// ---------------------------------------------------------------------------
// Section framing in both forms.

class Framing : public ::testing::TestWithParam<Form> {};

// The order of calls matters: the file marker comes first, then the header, and skip_section
// starts in the body behind it. An unknown id such as 300 can be passed over because the body is
// not interpreted. The next header having id 1 shows that the end marker was used up as well.
TEST_P(Framing, SkipSectionConsumesUpToItsMarker) {
    using namespace fixtures;
    Case_Description d;
    d.sections.push_back(
        section(300, "UNKNOWN", {integer_statement({1, 2, 3}), real_statement({4.0f})}));
    d.sections.push_back(title_section("AFTER"));
    Record_Reader r;
    r.open_memory(render(d, GetParam()), GetParam(), 10);
    bool found = false;
    ASSERT_EQ(read_file_marker(r, found), status_done);
    ASSERT_TRUE(found);
    std::int32_t id = 0;
    std::string label;
    ASSERT_EQ(read_section_header(r, id, label), status_done);
    EXPECT_EQ(id, 300);
    ASSERT_EQ(skip_section(r), status_done);
    ASSERT_EQ(read_section_header(r, id, label), status_done);
    EXPECT_EQ(id, 1);
}

TEST_P(Framing, SkipSectionStopsAtTheEndOfTheFile) {
    using namespace fixtures;
    Case_Description d;
    Section s = section(300, "UNKNOWN", {integer_statement({1, 2, 3})});
    // With this marker and the closing part of the file both left out, nothing but the end of the
    // data can stop the skip. It must report that end and neither loop nor claim success.
    s.end_marker = false;
    d.sections.push_back(s);
    d.end_of_file = false;
    Record_Reader r;
    r.open_memory(render(d, GetParam()), GetParam(), 10);
    bool found = false;
    ASSERT_EQ(read_file_marker(r, found), status_done);
    std::int32_t id = 0;
    std::string label;
    ASSERT_EQ(read_section_header(r, id, label), status_done);
    EXPECT_EQ(skip_section(r), status_end_of_file);
}

// The second call meets an X and returns 2, the same status the settings tests expect for a
// missing marker. The third call reaches the end of the file, so a refused line or record is used
// up and not offered again.
TEST_P(Framing, EndMarkerMustBeginWithHash) {
    Record_Reader r;
    if (GetParam() == formatted)
        r.open_memory("#\nX\n", formatted, 10);
    else
        r.open_memory(record("# ") + record("X"), unformatted, 10);
    EXPECT_EQ(read_end_marker(r), status_done);
    EXPECT_EQ(read_end_marker(r), 2);
    EXPECT_EQ(read_end_marker(r), status_end_of_file);
}

// Trailing blanks are accepted, a change of case or of the last digit is not. A wrong marker is no
// read failure: the status stays good and found carries the answer, so a caller has to look at
// both.
TEST_P(Framing, MarkerIsRecognisedExactly) {
    struct Case {
        std::string marker;
        bool found;
    };
    for (const Case &c : {Case{"#!korvel.1", true}, Case{"#!korvel.1      ", true},
                          Case{"#!KORVEL.1", false}, Case{"#!korvel.2", false}}) {
        fixtures::Case_Description d;
        d.marker = c.marker;
        Record_Reader r;
        r.open_memory(fixtures::render(d, GetParam()), GetParam(), 10);
        // Preset to the opposite of the answer, so a flag the call does not write fails the check.
        bool found = !c.found;
        ASSERT_EQ(read_file_marker(r, found), status_done) << c.marker;
        EXPECT_EQ(found, c.found) << c.marker;
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, Framing, ::testing::Values(formatted, unformatted),
                         [](const auto &info) { return std::string(form_name(info.param)); });

// The folder does not exist, so open returns a nonzero status and the reader stays closed. A later
// read then gives status_not_open, which lets a caller tell it from an empty file, whose status is
// the end of the file.
TEST(RecordReaderFile, OpenReportsTheSystemError) {
    Record_Reader r;
    EXPECT_NE(r.open("/nonexistent/kv42vux4/none.cas", formatted, 10), 0);
    EXPECT_FALSE(r.is_open());
    std::int32_t v;
    EXPECT_EQ(r.read_statement(Layout::integer_lines, {integers(&v, 1)}), status_not_open);
}
