// Conversion of field dumps into the sections of the data file.
#include "converters/fileio/output_file.h"
#include "converters/parallel/thread_count.h"
#include "vsk2kv/tests/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>

using namespace vsk2kv_test;

namespace {

// A dump header with the field letters at their columns.
std::string header(int elements, int nx, int ny, int nz, double time, const std::string &letters) {
    // The widths and the blanks between them add up to 36 characters: 6 + 1 + 2 + 1 + 2 + 1 + 2 +
    // 1 + 13 + 1 + 6. The letters therefore start at column 37.
    std::string text = format("%6d %2d %2d %2d %13.6E %6d", elements, nx, ny, nz, time, 7);
    // Also cuts a longer text to 36, so the letters keep their columns. With three sizes of 100000
    // the sizes take the first 27 characters and survive, while the time is cut and the last
    // number is lost.
    text.resize(36, ' ');
    std::string flags(13, ' ');
    const char *order = "XUPT1";
    // Columns counted from 1: X stands at 37, which is index 0 of flags, and 1 at 49, which is
    // index 12, the last of the 13.
    const int columns[5] = {37, 43, 45, 47, 49};
    for (int k = 0; k < 5; ++k)
        if (letters.find(order[k]) != std::string::npos)
            flags[static_cast<std::size_t>(columns[k] - 37)] = order[k];
    return text + flags + "\n";
}

// Value v of point p of element e in dump d: distinct for every one.
double value(int d, int e, int p, int v) {
    // Dump 1, element 2, point 3, variable 4 gives 1000 + 200 + 40 + 1.5 = 1241.5. Values stay
    // distinct with fewer than 20 points and 10 variables, and across dumps with fewer than 10
    // elements.
    return 1000.0 * d + 100.0 * e + 10.0 * v + p * 0.5;
}

// A dump whose values follow value(); one line per point.
std::string dump(int d, int elements, int points_per_side, int dimension, double time,
                 const std::string &letters, int variables) {
    int nz = dimension == 3 ? points_per_side : 1;
    std::string text = header(elements, points_per_side, points_per_side, nz, time, letters);
    // One line for every six elements begun: 6 elements give one line, 7 give two. The converter
    // has to pass over these lines before the values.
    for (int k = 0; k < (elements - 1) / 6 + 1; ++k)
        text += "  1.0 2.0 3.0\n";
    int points = points_per_side * points_per_side * nz;
    for (int e = 0; e < elements; ++e)
        for (int p = 0; p < points; ++p) {
            // A line holds all variables of one point, while the data file lists one variable for
            // all points. The tests therefore check the reordering as well.
            for (int v = 0; v < variables; ++v)
                text += format(" %14.7E", value(d, e, p, v));
            text += "\n";
        }
    return text;
}

struct Field_Run {
    bool ok = false;
    std::string data, error;
};

// Runs convert_field on an open descriptor; the name f.fld is passed beside it. The standard error
// is captured around that call alone, and the output is committed before it is read back, also
// when the conversion failed.
Field_Run run_field(const vsk2kv::Session &s, const std::string &field) {
    Temp_Dir dir;
    write_file(dir / "f.fld", field);
    Field_Run r;
    int fd = ::open((dir / "f.fld").c_str(), O_RDONLY);
    fileio::Output_File out;
    out.open((dir / "f.dat").string());
    testing::internal::CaptureStderr();
    r.ok = vsk2kv::convert_field(s, fd, "f.fld", out);
    r.error = testing::internal::GetCapturedStderr();
    ::close(fd);
    out.commit();
    r.data = read_file(dir / "f.dat");
    return r;
}

// Builds a row of nx elements and reads it back through the session converter, with group choosing
// each element's group. The check is an EXPECT because googletest's ASSERT macros cannot be used
// in a function that returns a value.
vsk2kv::Session session(int dimension, int nx, int (*group)(int) = nullptr, double scale = 1.0) {
    vsk2kv::Session s;
    EXPECT_TRUE(convert(box(dimension, nx, 1, 1, group).text(), s, scale));
    return s;
}

// The expected values of variable v of the listed elements, scaled.
std::string values_text(int d, const std::vector<int> &elements, int points, int v, double scale) {
    std::string text;
    for (int e : elements)
        for (int p = 0; p < points; ++p)
            text += format("%16.8e\n", scale * static_cast<float>(value(d, e, p, v)));
    return text;
}

// Sections of a session with one subdomain start with this line and the number 191; with several,
// many_header and 193 are used, and the subdomain and their count come after the step.
const char *one_header = "(0      \"Label    Time       Step Components Points \" )\n";
const char *many_header =
    "(0      \"Label    Time       Step  Subdomain nSubdomains Components Points \" )\n";

// Two elements of 3 x 3 points give 18 points, and X, U and P take 2 + 2 + 1 = 5 variables. The
// step in the sections is 0, although header() writes 7 as its last number.
TEST(Field, TwoDimensionalGeometryVelocityPressure) {
    vsk2kv::Session s = session(2, 2);
    Field_Run r = run_field(s, dump(0, 2, 3, 2, 0.25, "XUP", 5));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<int> all = {0, 1};
    std::string expected = std::string(one_header) + "(191 (Geometry 0.250000 0 2 18)(\n" +
                           values_text(0, all, 9, 0, 1) + values_text(0, all, 9, 1, 1) + "))\n\n" +
                           one_header + "(191 (Velocity 0.250000 0 2 18)(\n" +
                           values_text(0, all, 9, 2, 1) + values_text(0, all, 9, 3, 1) + "))\n\n" +
                           one_header + "(191 (Pressure 0.250000 0 1 18)(\n" +
                           values_text(0, all, 9, 4, 1) + "))\n\n";
    EXPECT_EQ(r.data, expected);
}

// In three dimensions X and U take three variables each, so P, T and 1 are variables 6, 7 and 8.
// The letter 1 gives the label Passive-Scalar-1.
TEST(Field, ThreeDimensionalLettersAndLabels) {
    vsk2kv::Session s = session(3, 1);
    Field_Run r = run_field(s, dump(0, 1, 2, 3, 1.5, "XUPT1", 9));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<int> all = {0};
    std::string expected = std::string(one_header) + "(191 (Geometry 1.500000 0 3 8)(\n";
    for (int v = 0; v < 3; ++v)
        expected += values_text(0, all, 8, v, 1);
    expected += "))\n\n" + std::string(one_header) + "(191 (Velocity 1.500000 0 3 8)(\n";
    for (int v = 3; v < 6; ++v)
        expected += values_text(0, all, 8, v, 1);
    expected += "))\n\n" + std::string(one_header) + "(191 (Pressure 1.500000 0 1 8)(\n" +
                values_text(0, all, 8, 6, 1) + "))\n\n" + one_header +
                "(191 (Temperature 1.500000 0 1 8)(\n" + values_text(0, all, 8, 7, 1) + "))\n\n" +
                one_header + "(191 (Passive-Scalar-1 1.500000 0 1 8)(\n" +
                values_text(0, all, 8, 8, 1) + "))\n\n";
    EXPECT_EQ(r.data, expected);
}

TEST(Field, SeveralSubdomains) {
    // Groups 0, 1, 0: subdomain 1 holds elements 1 and 3.
    vsk2kv::Session s = session(2, 3, [](int i) { return i % 2; });
    ASSERT_EQ(s.subdomain_count, 2);
    Field_Run r = run_field(s, dump(0, 3, 2, 2, 2.0, "TP", 2));
    ASSERT_TRUE(r.ok) << r.error;
    // Counted from 0, unlike the element numbers above. With 4 points each, the first subdomain
    // has 8 points and the second 4. All sections of one subdomain come before those of the next.
    std::vector<int> first = {0, 2}, second = {1};
    std::string expected =
        std::string(many_header) + "(193 (Pressure 2.000000 0 0 2 1 8)(\n" +
        values_text(0, first, 4, 0, 1) + "))\n\n" + many_header +
        "(193 (Temperature 2.000000 0 0 2 1 8)(\n" + values_text(0, first, 4, 1, 1) + "))\n\n" +
        many_header + "(193 (Pressure 2.000000 0 1 2 1 4)(\n" + values_text(0, second, 4, 0, 1) +
        "))\n\n" + many_header + "(193 (Temperature 2.000000 0 1 2 1 4)(\n" +
        values_text(0, second, 4, 1, 1) + "))\n\n";
    EXPECT_EQ(r.data, expected);
}

TEST(Field, ScalesWithCentimetreInput) {
    vsk2kv::Session s = session(2, 1, nullptr, 0.01);
    Field_Run r = run_field(s, dump(0, 1, 2, 2, 0.0, "XUPT1", 7));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<int> all = {0};
    // Lengths and velocities scale by 0.01, pressure by 0.1 (one dyne per square centimetre is 0.1
    // pascal), temperature and the scalar not at all. The first pressure, 40, must be written as
    // 4.
    const double scales[7] = {0.01, 0.01, 0.01, 0.01, 0.1, 1, 1};
    for (int v = 0; v < 7; ++v)
        EXPECT_NE(r.data.find(values_text(0, all, 4, v, scales[v])), std::string::npos) << v;
    // The unscaled pressures must not appear anywhere, neither instead of the scaled ones nor
    // beside them.
    EXPECT_EQ(r.data.find(values_text(0, all, 4, 4, 1)), std::string::npos);
}

TEST(Field, EveryDumpInFileOrder) {
    vsk2kv::Session s = session(2, 1);
    // The dump number is part of each value, 1000, 2000 and 3000 for the first point, so a
    // repeated or swapped dump would show.
    Field_Run r = run_field(s, dump(1, 1, 2, 2, 0.5, "P", 1) + dump(2, 1, 2, 2, 1.0, "P", 1) +
                                   dump(3, 1, 2, 2, 1.5, "P", 1));
    ASSERT_TRUE(r.ok) << r.error;
    std::string expected;
    const char *times[3] = {"0.500000", "1.000000", "1.500000"};
    for (int d = 1; d <= 3; ++d)
        expected += std::string(one_header) + "(191 (Pressure " + times[d - 1] + " 0 1 4)(\n" +
                    values_text(d, {0}, 4, 0, 1) + "))\n\n";
    EXPECT_EQ(r.data, expected);
}

TEST(Field, LaterDumpsMayBeLarger) {
    // The second dump has more points per element and more variables.
    vsk2kv::Session s = session(2, 2);
    // The points grow from 8 to 18 and the variables from 1 to 3, so nothing sized for the first
    // dump may be kept for the second.
    Field_Run r = run_field(s, dump(1, 2, 2, 2, 0.5, "P", 1) + dump(2, 2, 3, 2, 1.0, "UP", 3));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<int> all = {0, 1};
    std::string expected = std::string(one_header) + "(191 (Pressure 0.500000 0 1 8)(\n" +
                           values_text(1, all, 4, 0, 1) + "))\n\n" + one_header +
                           "(191 (Velocity 1.000000 0 2 18)(\n" + values_text(2, all, 9, 0, 1) +
                           values_text(2, all, 9, 1, 1) + "))\n\n" + one_header +
                           "(191 (Pressure 1.000000 0 1 18)(\n" + values_text(2, all, 9, 2, 1) +
                           "))\n\n";
    EXPECT_EQ(r.data, expected);
}

// A short line where a header is due ends the reading without an error, and a good dump after it
// is not converted. A longer line that is no header is an error, as BadDumpsFailWithAMessage
// checks.
TEST(Field, EndOfDumps) {
    vsk2kv::Session s = session(2, 1);
    struct Case {
        const char *what;
        std::string text;
        std::size_t sections;
    };
    const Case cases[] = {
        {"empty file", "", 0},
        {"short first header", "1 2 2 1\n" + dump(1, 1, 2, 2, 0.5, "P", 1), 0},
        {"short line after a dump",
         dump(1, 1, 2, 2, 0.5, "P", 1) + "end\n" + dump(2, 1, 2, 2, 0.5, "P", 1), 1},
        {"text after the last value on its line is skipped",
         [] {
             std::string t = dump(1, 1, 2, 2, 0.5, "P", 1);
             // Goes in before the final newline, on the line of the last value. If the rest of
             // that line were not skipped, it would be taken for the next header and the second
             // section would be missing.
             t.insert(t.size() - 1, "   rest of the line");
             return t + dump(2, 1, 2, 2, 0.5, "P", 1);
         }(),
         2},
    };
    for (const Case &c : cases) {
        Field_Run r = run_field(s, c.text);
        EXPECT_TRUE(r.ok) << c.what << r.error;
        std::size_t sections = 0;
        for (std::size_t at = r.data.find("(191 "); at != std::string::npos;
             at = r.data.find("(191 ", at + 1))
            ++sections;
        EXPECT_EQ(sections, c.sections) << c.what << "\n" << r.data;
    }
}

TEST(Field, ValuesBeyondTheRangeOfFourByteReals) {
    // Values too small or too large for a 4-byte real are read as the C
    // library reads them (zero, a subnormal or an infinity), not refused.
    vsk2kv::Session s = session(2, 1);
    struct Case {
        const char *text;
        std::string written;
    };
    const Case cases[] = {
        {"1.0E-50", "  0.00000000e+00"},
        {"-1.0E-50", " -0.00000000e+00"},
        {"1.0E-40", format("%16.8e", static_cast<double>(std::strtof("1.0E-40", nullptr)))},
        {"1.0E+50", "             inf"},
        {"-1.0E+50", "            -inf"},
    };
    for (const Case &c : cases) {
        std::string field = header(1, 2, 2, 1, 0.5, "P") + "  1.0 2.0 3.0\n";
        // All four values stand on one line here, where dump() writes a line per point: line ends
        // between values do not matter. The values around the extreme one show that reading goes
        // on correctly after it.
        field += std::string(" 1.5 ") + c.text + " 2.5 3.5\n";
        Field_Run r = run_field(s, field);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.data, std::string(one_header) + "(191 (Pressure 0.500000 0 1 4)(\n" +
                              "  1.50000000e+00\n" + c.written + "\n  2.50000000e+00\n" +
                              "  3.50000000e+00\n))\n\n")
            << c.text;
    }
}

TEST(Field, BadDumpsFailWithAMessage) {
    vsk2kv::Session s = session(2, 2);
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    };
    // Two elements of 4 points with 3 variables hold 24 values, the count in the message for the
    // garbage value. A value line has 46 characters, so cutting 40 from the end leaves 6 of the
    // last line.
    std::string good = dump(1, 2, 2, 2, 0.5, "XP", 3);
    const Case cases[] = {
        {"element count differs", dump(1, 3, 2, 2, 0.5, "P", 1),
         "dump 1 has 3 elements, the session has 2"},
        {"unreadable header", "this is not a header line\n", "the header of dump 1 cannot be read"},
        {"zero points", header(2, 0, 2, 1, 0.5, "P") + "x\n",
         "dump 1 has 0 x 2 x 1 points per element"},
        {"negative points", header(2, -4, 2, 1, 0.5, "P") + "x\n", "points per element"},
        {"sizes beyond the file", header(2, 100000, 100000, 100000, 0.5, "P") + "x\n1 2 3\n",
         "dump 1 is shorter than its sizes say"},
        {"truncated values", good.substr(0, good.size() - 40), "dump 1 has no readable value"},
        {"second dump truncated", good + good.substr(0, good.size() / 2),
         "dump 2 has no readable value"},
        {"garbage value",
         [&] {
             std::string t = good;
             // Two elements have a single line to skip, so the second newline ends it and the
             // values start right after.
             std::size_t at = t.find('\n', t.find('\n') + 1) + 1; // the first value line
             at = t.find_first_not_of(' ', at);
             t[at] = 'z';
             return t;
         }(),
         "dump 1 has no readable value 1 of 24"},
        {"skipped lines missing", header(2, 2, 2, 1, 0.5, "P"), "dump 1 ends before its values"},
    };
    for (const Case &c : cases) {
        Field_Run r = run_field(s, c.text);
        EXPECT_FALSE(r.ok) << c.what;
        // Only a part of the message is looked for, so the text around it may change without
        // breaking the test.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    }
}

// A field file large enough to be read and written in several pieces, in
// two subdomains: the same data file on one thread and on several.
TEST(Field_Threads, SameDataFileOnAnyNumberOfThreads) {
    // 3000 elements with 9 points and 5 variables are 135000 values. At 17 bytes a line that is
    // 2295000 bytes, above the 2000000 checked below.
    const int elements = 3000;
    vsk2kv::Session s = session(2, elements, [](int i) { return i >= 1500 ? 1 : 0; });
    const std::string field = dump(1, elements, 3, 2, 0.5, "XUP", 5);
    // The run on one thread is the reference for the others. The setting stays in force for later
    // calls until it is set again.
    parallel::set_formatting_threads_for_tests(1);
    const Field_Run one = run_field(s, field);
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_GT(one.data.size(), 2'000'000u);
    for (int threads : {2, 3, 4}) {
        parallel::set_formatting_threads_for_tests(threads);
        const Field_Run many = run_field(s, field);
        EXPECT_TRUE(many.ok) << threads << " threads";
        // Compared as a truth value, so a difference prints the number of threads and not two
        // files of over two million bytes.
        EXPECT_TRUE(many.data == one.data) << threads << " threads";
    }
    parallel::set_formatting_threads_for_tests(0);
}

} // namespace
