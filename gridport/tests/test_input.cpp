// The readers' input helpers: lines in pieces and whole with their counter,
// fields, tokens and words, comparisons, number scanning and binary records.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gridport/readers/input.h"
#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

// A fixed sequence of pseudo-random numbers from its seed.
struct Random_Numbers {
    // The whole state of the generator, so equal seeds give equal sequences and a failing round
    // can be run again exactly as it was.
    unsigned seed;
    unsigned operator()() {
        // Unsigned arithmetic wraps around instead of overflowing, which this step relies on.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped. Callers reduce the result with %, which would otherwise expose them.
        return seed >> 8;
    }
};

// Runs f and returns what it wrote to stderr. Google Test allows one stderr capture at a time, so
// f must not call captured itself. Expectations inside f still count for the running test.
template <class F> std::string captured(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// ---- lines ----

TEST(Lines, CountedFromOneAndSplitIntoPiecesOf255) {
    Reader_Input in;
    std::string long_line(300, 'x');
    // The middle line is 301 characters with its line end, so it comes as a piece of 255 and one
    // of 46. The counter counts pieces: the tail is number 3 although it is on the second line of
    // the text.
    in.open_text("first\n" + long_line + "\nlast");
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "first\n");
    EXPECT_EQ(in.line_number(), 1);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(std::string(in.line()), std::string(255, 'x'));
    EXPECT_EQ(in.line_number(), 2);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(std::string(in.line()), std::string(45, 'x') + "\n");
    EXPECT_EQ(in.line_number(), 3);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "last");
    EXPECT_EQ(in.read_line(), nullptr);
}

TEST(Lines, ExactlyFullPieceLeavesItsLineEndForTheNextCall) {
    Reader_Input in;
    // The 255 characters fill the piece and leave no room for the line end, which then comes as a
    // piece of its own. That piece is counted too, so "z" is number 3.
    in.open_text(std::string(255, 'y') + "\nz\n");
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(in.line_length(), 255);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "\n");
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "z\n");
    EXPECT_EQ(in.line_number(), 3);
}

TEST(Lines, EmptyInputHasNoLine) {
    Reader_Input in;
    in.open_text("");
    EXPECT_EQ(in.read_line(), nullptr);
}

TEST(Lines, TextEndsAtANulByte) {
    Reader_Input in;
    // The length is given because the literal holds a NUL byte, at which a plain C string would
    // end: 11 bytes are two lines, "ab\0cd\n" and "next\n".
    in.open_text(std::string("ab\0cd\nnext\n", 11));
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(in.line_length(), 2);
    std::string word;
    in.read_word(word);
    EXPECT_EQ(word, "ab");
    in.read_word(word);
    EXPECT_EQ(word, "");
    // The rest of the line after the NUL byte is passed over: the next read starts after the real
    // line end, not at "cd".
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "next\n");
}

TEST(Lines, FileReadAcrossBufferBoundaries) {
    // Lines of many lengths, more than one buffer of input, read back from a file.
    gp_test::Scratch s;
    std::string text;
    std::vector<std::string> expected;
    // The lengths run from a few characters to just over 300, so the pieces fall at many different
    // offsets from the buffer's edges and some lines need splitting.
    for (int i = 0; text.size() < 3u * 1024 * 1024; ++i) {
        std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'q');
        text += line + "\n";
        // The + 1 is the line end. A line of exactly 255 characters is therefore split as well,
        // leaving a piece that is only "\n"; 302 characters (i = 299) give pieces of 255 and 48.
        while (line.size() + 1 > 255) {
            expected.push_back(line.substr(0, 255));
            line = line.substr(255);
        }
        expected.push_back(line + "\n");
    }
    gp_test::write_file(s.file("big.txt"), text);
    Reader_Input in;
    ASSERT_TRUE(in.open(s.file("big.txt")));
    std::size_t n = 0;
    while (const char *line = in.read_line()) {
        // Stops the test before expected is indexed past its end, should the reader give too many
        // pieces.
        ASSERT_LT(n, expected.size());
        ASSERT_EQ(std::string(line), expected[n]) << "piece " << n;
        ++n;
    }
    EXPECT_EQ(n, expected.size());
    // A null line alone does not tell the end of the file from a failed read, so the failure flag
    // is checked as well.
    EXPECT_FALSE(in.read_failed());
}

TEST(Lines, OpenRefusesMissingFilesAndDirectories) {
    gp_test::Scratch s;
    Reader_Input in;
    EXPECT_FALSE(in.open(s.file("missing")));
    EXPECT_FALSE(in.open(s.path()));
}

TEST(Lines, LineErrorCarriesTheLineNumber) {
    Reader_Input in;
    in.open_text("a\nb\nc\n");
    // Two lines are read so that the message must name the current line, 2, and neither the first
    // nor the last.
    in.read_line();
    in.read_line();
    std::string err = captured([&] { in.line_error("bad value %d in %s", 7, "field"); });
    EXPECT_EQ(err, "Error at line 2: bad value 7 in field.\n");
    // The closing ".\n" is added whatever the text ends with, so a message that brings its own
    // comes out with both.
    err = captured([&] { in.line_error("Error adding nodes.\n"); });
    EXPECT_EQ(err, "Error at line 2: Error adding nodes.\n.\n");
}

// ---- whole lines ----

// Reads every line of in and returns them with their line numbers.
std::vector<std::pair<std::string, int>> all_lines(Reader_Input &in) {
    std::vector<std::pair<std::string, int>> lines;
    // Each string is built from line_length(), so a length that disagrees with the text shows up
    // as a difference in the comparison.
    while (const char *line = in.read_line())
        lines.emplace_back(std::string(line, static_cast<std::size_t>(in.line_length())),
                           in.line_number());
    return lines;
}

TEST(Whole_Lines, ALongLineIsOneLineAndTheCounterGoesOnFromIt) {
    const std::string long_line(300, 'x');
    struct Case {
        Line_Rule rule;
        std::vector<std::pair<std::string, int>> lines;
    };
    // The same text under both rules: the long line takes numbers 2 and 3 in pieces, making "last"
    // number 4, but only number 2 when whole, making "last" number 3.
    const Case cases[] = {
        {LINES_IN_PIECES,
         {{"first\n", 1},
          {std::string(255, 'x'), 2},
          {std::string(45, 'x') + "\n", 3},
          {"last", 4}}},
        {LINES_WHOLE, {{"first\n", 1}, {long_line + "\n", 2}, {"last", 3}}},
    };
    for (const Case &c : cases) {
        Reader_Input in;
        // The rule is set before the text is opened, and the check after the loop's reads shows
        // that opening and reading leave it as it was.
        in.set_line_rule(c.rule);
        in.open_text("first\n" + long_line + "\nlast");
        EXPECT_EQ(all_lines(in), c.lines) << c.rule;
        EXPECT_EQ(in.line_rule(), c.rule);
    }
}

TEST(Whole_Lines, BytesAndWindowsAfterALongLineStartAfterItsLineEnd) {
    Reader_Input in;
    in.set_line_rule(LINES_WHOLE);
    in.open_text(std::string(300, 'a') + "\nnext\nb");
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(in.line_length(), 301);
    // The position counts bytes consumed from the start of the input: 300 characters and the line
    // end.
    EXPECT_EQ(in.position(), 301u);
    EXPECT_TRUE(in.at_line_start());
    // More bytes are asked for than remain, so the window holds just the six that are left.
    // Looking at it consumes nothing, since take_lines then starts from the same place.
    EXPECT_EQ(in.line_window(100), "next\nb");
    // Takes the five bytes of "next\n" and counts them as one line, so the counter goes from 1 to
    // 2 without a call of read_line.
    in.take_lines(5, 1);
    EXPECT_EQ(in.line_number(), 2);
    EXPECT_EQ(in.peek_byte(), 'b');
}

TEST(Whole_Lines, NumbersAndFieldsAnywhereOnALongLine) {
    // A number that crosses the 255th column, and fields longer than a
    // piece: the D exponent of a long token, a real field of 600 columns.
    const std::string padding(250, ' ');
    Reader_Input in;
    in.set_line_rule(LINES_WHOLE);
    // The first number takes columns 251 to 259, across the edge of a piece. The second has 300
    // leading zeros before 1.5D2, which is 150.
    in.open_text(padding + "1.2345678 " + std::string(300, '0') + "1.5D2,x\n" +
                 std::string(590, ' ') + "1.5-3\n");
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_DOUBLE_EQ(in.read_word_real(), 1.2345678);
    EXPECT_DOUBLE_EQ(in.read_comma_real(), 150.0);
    std::string token;
    in.read_comma_token(token);
    EXPECT_EQ(token, "x");
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_DOUBLE_EQ(in.read_field_real(600), 1.5e-3);
    // The field is 600 wide but the line has 596 characters with its end (590 blanks, 5 of the
    // number, 1 line end), so the cursor stops at 596.
    EXPECT_EQ(in.cursor(), in.line_length());
}

TEST(Whole_Lines, ALineOfMegabytesFromAFile) {
    gp_test::Scratch s;
    std::string numbers;
    // Over three megabytes of numbers without a line end, so the line has to be put together from
    // more than one read of the file.
    for (int k = 0; numbers.size() < 3u * 1024 * 1024; ++k)
        numbers += std::to_string(k) + ".5 ";
    gp_test::write_file(s.file("long.txt"), "head\n" + numbers + "\ntail\n");
    Reader_Input in;
    in.set_line_rule(LINES_WHOLE);
    ASSERT_TRUE(in.open(s.file("long.txt")));
    const auto lines = all_lines(in);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].first, numbers + "\n");
    EXPECT_EQ(lines[2], (std::pair<std::string, int>{"tail\n", 3}));
    EXPECT_FALSE(in.read_failed());
}

// A stream of unknown size holds a line up to STREAM_LINE_LIMIT characters:
// an endless one without a line end is refused there, and the input then
// counts as failed and gives no more lines.
TEST(Whole_Lines, AStreamLineBeyondTheLimitIsRefused) {
    // One byte more than the limit, all of them NUL, so no line end is met before the limit is
    // passed.
    const std::string command =
        "head -c " + std::to_string(Line_Reader::STREAM_LINE_LIMIT + 1) + " /dev/zero";
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    Reader_Input in;
    in.set_line_rule(LINES_WHOLE);
    // Opening the pipe through its descriptor's path gives open() a name, as it expects, for an
    // input whose size can't be known beforehand. The pipe has to stay open until the reads are
    // done, so pclose comes last.
    ASSERT_TRUE(in.open("/dev/fd/" + std::to_string(::fileno(pipe))));
    const std::string err = captured([&] { EXPECT_EQ(in.read_line(), nullptr); });
    EXPECT_EQ(err, "Error at line 1: line of more than 67108864 characters from a stream (a file "
                   "given by name can hold longer ones).\n");
    EXPECT_TRUE(in.read_failed());
    EXPECT_EQ(in.read_errno(), EFBIG);
    // Asking again after the refusal must not pick up the rest of the stream as a new line.
    EXPECT_EQ(in.read_line(), nullptr);
    ::pclose(pipe);
}

TEST(Whole_Lines, AStreamLineAtTheLimitIsHeld) {
    // echo adds the line end, so the line with its end is exactly as long as the limit: the
    // largest one a stream may hold.
    const std::string command =
        "head -c " + std::to_string(Line_Reader::STREAM_LINE_LIMIT - 1) + " /dev/zero; echo";
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    Reader_Input in;
    in.set_line_rule(LINES_WHOLE);
    ASSERT_TRUE(in.open("/dev/fd/" + std::to_string(::fileno(pipe))));
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(in.line_length(), 0); // the text ends at its first NUL byte
    // The text is empty because its first byte is NUL, yet every byte of the line has been
    // consumed.
    EXPECT_EQ(in.position(), Line_Reader::STREAM_LINE_LIMIT);
    EXPECT_EQ(in.read_line(), nullptr);
    EXPECT_FALSE(in.read_failed());
    ::pclose(pipe);
}

// ---- fixed-column fields ----

TEST(Fields, FixedColumnsStopAtTheLineEnd) {
    Reader_Input in;
    // The second field has only two of its eight columns, "1" and the line end. The line end is
    // cut from the field, and fields asked for after it are empty, or 0 as a number.
    in.open_text("GRID    1\n");
    in.read_line();
    std::string f;
    in.read_field(8, f);
    EXPECT_EQ(f, "GRID    ");
    in.read_field(8, f);
    EXPECT_EQ(f, "1");
    in.read_field(8, f);
    EXPECT_EQ(f, "");
    EXPECT_EQ(in.read_field_int(8), 0);
}

TEST(Fields, CarriageReturnIsCut) {
    Reader_Input in;
    in.open_text("12\r\n");
    in.read_line();
    std::string f;
    // copy_field hands out the columns as they stand, line end included, whereas read_field cuts
    // both the carriage return and the line feed.
    in.copy_field(8, f);
    EXPECT_EQ(f, "12\r\n");
    in.read_field(8, f);
    EXPECT_EQ(f, "12");
}

TEST(Fields, CopyFieldDoesNotMove) {
    Reader_Input in;
    in.open_text("abcdefgh\n");
    in.read_line();
    std::string f;
    in.copy_field(3, f);
    EXPECT_EQ(f, "abc");
    in.copy_field(3, f);
    EXPECT_EQ(f, "abc");
    // Only read_field moves the cursor: it takes "abc" here, so the next field starts at "d".
    in.read_field(3, f);
    in.read_field(2, f);
    EXPECT_EQ(f, "de");
}

TEST(Fields, IntegersInColumns) {
    Reader_Input in;
    // Cut by the widths below, the fields are "   12", "  -3x", "  +7" and four blanks. A number
    // ends at the first character that can't belong to it, and a blank field is 0.
    in.open_text("   12  -3x  +7       \n");
    in.read_line();
    EXPECT_EQ(in.read_field_int(5), 12);
    EXPECT_EQ(in.read_field_int(5), -3);
    EXPECT_EQ(in.read_field_int(4), 7);
    EXPECT_EQ(in.read_field_int(4), 0);
}

struct Real_Case {
    // The field's text, whose size is also the width the test reads.
    std::string field;
    double value;
};

// Google Test finds this by argument-dependent lookup and prints the field in its messages instead
// of the bytes of the struct.
void PrintTo(const Real_Case &c, std::ostream *os) {
    *os << '"' << c.field << '"';
}

class Field_Real : public ::testing::TestWithParam<Real_Case> {};

TEST_P(Field_Real, RepairsTheExponent) {
    Reader_Input in;
    in.open_text(GetParam().field + "\n");
    in.read_line();
    EXPECT_DOUBLE_EQ(in.read_field_real(static_cast<int>(GetParam().field.size())),
                     GetParam().value);
}

// A minus sign after the digits is read as an exponent without its letter (1.5-3 is 1.5e-3), but
// the leading sign is not (-2.5-1 is -0.25). A plus sign isn't repaired, so 1.5+3 stays 1.5. Only
// a capital D stands for E: 1.5d-3 stops at 1.5. A field that has its exponent already keeps it,
// as 1.0E-2-3 shows.
INSTANTIATE_TEST_SUITE_P(Values, Field_Real,
                         ::testing::Values(Real_Case{"1.5-3", 1.5e-3}, Real_Case{"1.5D-3", 1.5e-3},
                                           Real_Case{"-1.5", -1.5}, Real_Case{"1.5+3", 1.5},
                                           Real_Case{"        ", 0.0}, Real_Case{"-2.5-1", -0.25},
                                           Real_Case{"1.0E-2", 1.0e-2}, Real_Case{"1.0e-2", 1.0e-2},
                                           Real_Case{"  3.25  ", 3.25}, Real_Case{"7", 7.0},
                                           Real_Case{"abc", 0.0}, Real_Case{"2D2", 200.0},
                                           Real_Case{"-.5-1", -0.05}, Real_Case{"1.5d-3", 1.5},
                                           Real_Case{"1.0E-2-3", 1.0e-2}));

// The fields of a line in place read as the line reader reads them, over
// random lines of at most 255 characters (what read_line hands out whole)
// and random widths and cursor moves.
TEST(Fields, InPlaceAgreeWithTheLineReader) {
    Random_Numbers next{99};
    const char alphabet[] = "0123456789  +-.eEdD\t\rx";
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        // At most 253 characters, so that with "\r\n" the line has at most 255 and still comes as
        // one piece.
        const unsigned length = next() % 254;
        for (unsigned k = 0; k < length; ++k)
            line += alphabet[next() % (sizeof alphabet - 1)];
        // An empty line is given a line end in any case, because an empty input has no line and
        // read_line would return null. Of the others about a quarter go without one, as the last
        // line of a file may.
        if (line.empty() || next() % 4 != 0) line += next() % 2 ? "\n" : "\r\n";
        Reader_Input in;
        in.open_text(line);
        ASSERT_NE(in.read_line(), nullptr) << round;
        Line_Fields fields(line.data(), line.data() + line.size());
        for (int step = 0; step < 10; ++step) {
            // Widths from -4 to 35, so negative and zero widths are compared too.
            const int width = static_cast<int>(next() % 40) - 4;
            if (next() % 5 == 0) {
                // Up to 299, which is often beyond the end of the line: both readers must treat
                // such a cursor alike.
                const int to = static_cast<int>(next() % 300);
                in.set_cursor(to);
                fields.set_cursor(to);
            } else if (next() % 2) {
                EXPECT_EQ(fields.read_field_int(width), in.read_field_int(width)) << line;
            } else {
                const double a = fields.read_field_real(width), b = in.read_field_real(width);
                // A NaN is unequal to itself, so two NaNs are accepted as agreeing.
                EXPECT_TRUE(a == b || (a != a && b != b)) << line;
            }
            // Checked after every step, since readers that stand at different columns would make
            // all later comparisons meaningless.
            ASSERT_EQ(fields.cursor(), in.cursor()) << line;
        }
    }
}

// ---- comma tokens ----

TEST(Commas, TokensOfALine) {
    Reader_Input in;
    in.open_text(" N , 12,,3.5 \n");
    in.read_line();
    std::string t;
    // Blanks around a token are trimmed, two commas in a row hold an empty token, and reading on
    // after the last token gives empty ones without an error.
    const char *expected[] = {"N", "12", "", "3.5", "", ""};
    for (const char *e : expected) {
        in.read_comma_token(t);
        EXPECT_EQ(t, e);
    }
}

TEST(Commas, PeekDoesNotSkipOrTrim) {
    Reader_Input in;
    in.open_text("N, R5.3 ,LOC\r\n");
    in.read_line();
    std::string t;
    in.read_comma_token(t);
    // The peeked token keeps the blanks on both sides, and the read that follows gives the same
    // token trimmed. For the last token the peek does leave out the line end.
    in.peek_comma_token(t);
    EXPECT_EQ(t, " R5.3 ");
    in.read_comma_token(t);
    EXPECT_EQ(t, "R5.3");
    in.peek_comma_token(t);
    EXPECT_EQ(t, "LOC");
    in.read_comma_token(t);
    EXPECT_EQ(t, "LOC");
    in.peek_comma_token(t);
    EXPECT_EQ(t, "");
}

TEST(Commas, TabsAreKeptAtTheEndOfAToken) {
    Reader_Input in;
    // Of the tab and the blank before the comma only the blank is trimmed.
    in.open_text("a\t ,b\n");
    in.read_line();
    std::string t;
    in.read_comma_token(t);
    EXPECT_EQ(t, "a\t");
}

TEST(Commas, NumbersOfTokens) {
    Reader_Input in;
    // Each call uses up its whole token even if the number ends early: 1.0d+02 gives 1.0 and the
    // next call reads -7. "x", an empty token and the end of the line all give 0, so a caller
    // can't tell them from a written zero.
    in.open_text("1.0D+02,1.0d+02,-7,x,,2.5E1,  42abc\n");
    in.read_line();
    EXPECT_DOUBLE_EQ(in.read_comma_real(), 100.0);
    EXPECT_DOUBLE_EQ(in.read_comma_real(), 1.0);
    EXPECT_EQ(in.read_comma_int(), -7);
    EXPECT_EQ(in.read_comma_int(), 0);
    EXPECT_EQ(in.read_comma_int(), 0);
    EXPECT_DOUBLE_EQ(in.read_comma_real(), 25.0);
    EXPECT_EQ(in.read_comma_int(), 42);
    EXPECT_EQ(in.read_comma_int(), 0);
}

// ---- words ----

TEST(Words, ReadAndPeek) {
    Reader_Input in;
    in.open_text("  facet normal\t1.0D0 -2 \n");
    in.read_line();
    std::string w;
    in.peek_word(w);
    EXPECT_EQ(w, "facet");
    in.read_word(w);
    EXPECT_EQ(w, "facet");
    // A word leaves the cursor on the blank after it, not at the start of the next word; the next
    // read skips that blank itself.
    EXPECT_EQ(in.line()[in.cursor()], ' ');
    in.read_word(w);
    EXPECT_EQ(w, "normal");
    EXPECT_DOUBLE_EQ(in.read_word_real(), 1.0);
    EXPECT_EQ(in.read_word_int(), -2);
    EXPECT_EQ(in.read_word_int(), 0);
    in.read_word(w);
    EXPECT_EQ(w, "");
}

// ---- comparisons ----

struct Compare_Case {
    std::string a, b;
    int n; // -1: compare_nocase
    // The exact value returned and not just its sign.
    int expected;
};

void PrintTo(const Compare_Case &c, std::ostream *os) {
    *os << c.a << " vs " << c.b;
}

class Compare : public ::testing::TestWithParam<Compare_Case> {};

TEST_P(Compare, IgnoresCase) {
    const Compare_Case &c = GetParam();
    // A negative n can't be a length to compare, so it serves to choose the function without a
    // limit.
    int got = c.n < 0 ? compare_nocase(c.a, c.b) : compare_nocase_n(c.a, c.b, c.n);
    EXPECT_EQ(got, c.expected);
}

// A mismatch gives the difference of the characters as written, not of their lower-case forms:
// "Abc" and "aBD" give 'c' - 'D', which is 31, while 'c' - 'd' is -1. The sign thus depends on
// case and is no basis for sorting. A text that ends first counts as having a 0 there, which is
// why "abc" against "ab" gives 'c'.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compare,
    ::testing::Values(Compare_Case{"Solid", "SOLID", -1, 0},
                      Compare_Case{"abc", "abd", -1, 'c' - 'd'},
                      Compare_Case{"Abc", "aBD", -1, 'c' - 'D'}, Compare_Case{"abc", "ab", -1, 'c'},
                      Compare_Case{"ab", "abc", -1, -'c'}, Compare_Case{"", "", -1, 0},
                      Compare_Case{"facet normal", "FACET", 5, 0},
                      Compare_Case{"facet normal", "FACET", 6, ' '},
                      Compare_Case{"ab", "AB", 10, 0}, Compare_Case{"xyz", "abc", 0, 0},
                      Compare_Case{"Xyz", "Xbc", 1, 0}, Compare_Case{"Xyz", "Xbc", 2, 'y' - 'b'}));

TEST(Compare, Blank) {
    // An empty text counts as blank.
    EXPECT_EQ(is_blank(""), 1);
    EXPECT_EQ(is_blank(" \t\r\n"), 1);
    EXPECT_EQ(is_blank("  x "), 0);
}

// ---- number scanning agrees with the library's conversions ----

class Scan_Int : public ::testing::TestWithParam<std::string> {};

TEST_P(Scan_Int, AgreesWithPercentD) {
    const std::string &text = GetParam();
    int expected = 0, got = 0;
    int n = 0;
    // %n stores how many characters were used and is not counted in the result, so 1 means that an
    // integer was read. On an empty text the result is EOF, which takes the other branch.
    int converted = std::sscanf(text.c_str(), "%d%n", &expected, &n);
    const char *end = scan_int(text.data(), text.data() + text.size(), got);
    if (converted == 1) {
        ASSERT_NE(end, nullptr) << text;
        EXPECT_EQ(got, expected) << text;
        EXPECT_EQ(end - text.data(), n) << text;
    } else {
        EXPECT_EQ(end, nullptr) << text;
    }
}

// The extremes of int are the largest values here: beyond them the result of %d is undefined, so
// it can't serve as a reference and clamping has a test of its own.
INSTANTIATE_TEST_SUITE_P(Texts, Scan_Int,
                         ::testing::Values("0", "42", "-17", "+8", "   \t 12x", "\n-3 4", "-", "+",
                                           "- 3", "x1", "", "  ", "007", "2147483647",
                                           "-2147483648", "12.5", "1e3", "--1",
                                           // runs of blanks as fixed-layout fields pad them
                                           "       5", "        5", "         5",
                                           "               -5", "                +5", "        ",
                                           "                ", "       \t  9",
                                           "        \t        7", "        x"));

TEST(Scan_Int, ClampsOutOfRange) {
    std::string big = "99999999999999999999";
    int v = 0;
    ASSERT_NE(scan_int(big.data(), big.data() + big.size(), v), nullptr);
    EXPECT_EQ(v, 2147483647);
    std::string small = "-99999999999";
    ASSERT_NE(scan_int(small.data(), small.data() + small.size(), v), nullptr);
    // Written as a difference because 2147483648 doesn't fit an int before the minus sign is
    // applied.
    EXPECT_EQ(v, -2147483647 - 1);
}

class Scan_Double : public ::testing::TestWithParam<std::string> {};

TEST_P(Scan_Double, AgreesWithTheLibraryConversion) {
    // The reference is the library's conversion of the longest leading real.
    const std::string &text = GetParam();
    char *stop = nullptr;
    double expected = std::strtod(text.c_str(), &stop);
    double got = 0;
    const char *end = scan_double(text.data(), text.data() + text.size(), got);
    // strtod leaves stop at the start of the text when it converts nothing, which must correspond
    // to a null from scan_double.
    if (stop != text.c_str()) {
        ASSERT_NE(end, nullptr) << text;
        // NaNs compare unequal and may differ in their bits, so only being a NaN is required.
        if (expected != expected) {
            EXPECT_NE(got, got) << text;
        } else {
            // Comparing bytes asks for the same rounding to the last bit and tells -0.0 from 0.0,
            // which == would not.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " " << got;
        }
        EXPECT_EQ(end - text.data(), stop - text.c_str()) << text;
    } else {
        EXPECT_EQ(end, nullptr) << text;
    }
}

// Incomplete exponents end the number before the letter ("1.5e+" is 1.5), and 1e400 overflows to
// infinity. The last text is 1 with 600 zeros and e-900, so 1e-300: the digits or the exponent
// alone would be out of range.
INSTANTIATE_TEST_SUITE_P(Texts, Scan_Double,
                         ::testing::Values("0", "1.5", "-1.5", "+2.25", "  3e2", "1.5e", "1.5e+",
                                           "1.5E-3x", ".5", "5.", "-.5e1", ".", "-", "e5", "x", "",
                                           "1.0000000000000E+00-2.5", "-0.0", "1e-320", "1e400",
                                           "-1e400", "inf", "-Infinity", "nan", "0x1p3", "0x10",
                                           "0.1", "123456789012345678901234567890",
                                           "1.7976931348623157e308", "4.9406564584124654e-324",
                                           " \t\n7.25\n",
                                           // longer than any piece of a line
                                           "0x" + std::string(600, '0') + "1p0",
                                           "1" + std::string(600, '0') + "e-900 1"));

// ---- binary records ----

std::string le32(std::int32_t v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    std::string b(4, '\0');
    // Shifting puts the lowest byte first whatever the byte order of the machine: 300000, which is
    // 0x000493E0, becomes E0 93 04 00.
    for (int k = 0; k < 4; ++k)
        b[k] = static_cast<char>((u >> (8 * k)) & 0xff);
    return b;
}

std::string lef(float f) {
    // Takes the bits of the float unchanged, so 1.5f (0x3FC00000) is written as 00 00 C0 3F.
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    return le32(v);
}

// A record is its payload between two lengths of four bytes. The trailing one is passed separately
// so that a test can write one that doesn't match.
std::string record(const std::string &payload, std::int32_t trailing) {
    return le32(static_cast<std::int32_t>(payload.size())) + payload + le32(trailing);
}

std::string record(const std::string &payload) {
    return record(payload, static_cast<std::int32_t>(payload.size()));
}

TEST(Records, IntegersUntilTheRecordIsUsedUp) {
    Reader_Input in;
    in.open_text(record(le32(1) + le32(-2) + le32(300000)));
    EXPECT_EQ(in.FU_Next_Record(), 12);
    EXPECT_EQ(in.record_number(), 1);
    EXPECT_EQ(in.FU_Read_Int(), 1);
    EXPECT_EQ(in.FU_Read_Int(), -2);
    EXPECT_EQ(in.FU_Read_Int(), 300000);
    // Starts at a value other than 0, so that the 0 afterwards is known to come from the refused
    // read.
    int v = 7;
    std::string err = captured([&] { v = in.FU_Read_Int(); });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(err,
              "read error (record 1, offset 12): FU_Read_Int: not enough data left in record.\n");
    EXPECT_EQ(in.bytes_left(), 0);
}

TEST(Records, FloatsStringsAndTheNextRecord) {
    Reader_Input in;
    // Two floats of 4 bytes and 5 characters make the 13 bytes of the first record.
    in.open_text(record(lef(1.5f) + lef(-0.1f) + "ABCDE") + record(le32(9)));
    EXPECT_EQ(in.FU_Next_Record(), 13);
    EXPECT_EQ(in.FU_Read_Float(), 1.5);
    // The float nearest to -0.1 is not the double nearest to it, so the expected value has to go
    // through float as well.
    EXPECT_EQ(in.FU_Read_Float(), static_cast<double>(-0.1f));
    // Filled with zeros so that the three characters are followed by a terminator whether or not
    // the call writes one.
    char text[8] = {};
    EXPECT_EQ(in.FU_Read_String(3, text), 3);
    EXPECT_STREQ(text, "ABC");
    EXPECT_EQ(in.bytes_left(), 2);
    // The rest of the record is skipped when the next one begins.
    EXPECT_EQ(in.FU_Next_Record(), 4);
    EXPECT_EQ(in.record_number(), 2);
    EXPECT_EQ(in.FU_Read_Int(), 9);
}

TEST(Records, ShortReadsInsideTheRecord) {
    struct Case {
        const char *what;
        std::string message;
    };
    const Case cases[] = {
        {"int", "read error (record 1, offset 0): FU_Read_Int failed.\n"},
        {"float", "read error (record 1, offset 0): FU_Read_Float failed.\n"},
        {"string", "read error (record 1, offset 0): FU_Read_String failed.\n"},
    };
    for (const Case &c : cases) {
        Reader_Input in;
        in.open_text(le32(8) + "ab"); // the record claims 8 bytes, 2 follow
        ASSERT_EQ(in.FU_Next_Record(), 8);
        char buffer[8];
        // A std::string, so that == below compares the text and not the pointers.
        std::string what = c.what;
        std::string err = captured([&] {
            if (what == "int") {
                EXPECT_EQ(in.FU_Read_Int(), 0);
            } else if (what == "float") {
                EXPECT_EQ(in.FU_Read_Float(), 0.0);
            } else {
                // Six bytes fit in the eight the record claims, so the request passes the check
                // against the record and fails only when the input runs out. That gives the
                // "failed" message instead of "not enough data left".
                EXPECT_EQ(in.FU_Read_String(6, buffer), 0);
            }
        });
        EXPECT_EQ(err, c.message) << what;
        // A failed read uses up nothing of the record.
        EXPECT_EQ(in.bytes_left(), 8) << what;
    }
}

TEST(Records, NotEnoughDataMessages) {
    Reader_Input in;
    // Two bytes are too few for a float and for a string of 3. A negative count is refused with
    // the same message.
    in.open_text(record("xy"));
    ASSERT_EQ(in.FU_Next_Record(), 2);
    char buffer[8];
    std::string err = captured([&] {
        EXPECT_EQ(in.FU_Read_Float(), 0.0);
        EXPECT_EQ(in.FU_Read_String(3, buffer), 0);
        EXPECT_EQ(in.FU_Read_String(-1, buffer), 0);
    });
    EXPECT_EQ(err,
              "read error (record 1, offset 0): FU_Read_Float: not enough data left in record.\n"
              "read error (record 1, offset 0): FU_Read_String: not enough data left in record.\n"
              "read error (record 1, offset 0): FU_Read_String: not enough data left in record.\n");
    // The refused reads have not moved within the record, so both bytes can still be read.
    EXPECT_EQ(in.FU_Read_String(2, buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "xy");
}

TEST(Records, TrailingLengthMismatch) {
    Reader_Input in;
    // The first record is 4 bytes long but ends with 99. Nothing is noticed when it begins: the
    // trailing length is compared when the next record is asked for and the rest of this one is
    // flushed. The message therefore still names record 1, at offset 4 after its payload.
    in.open_text(record(le32(5), 99) + record(le32(6)));
    ASSERT_EQ(in.FU_Next_Record(), 4);
    int result = 7;
    std::string err = captured([&] { result = in.FU_Next_Record(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "read error (record 1, offset 4): flush_record: end of record size mismatch.\n");
}

TEST(Records, EndOfInputMessages) {
    struct Case {
        std::string bytes;
        std::string message;
    };
    // In order: no length, half a length, a payload cut short, a missing trailing length, and a
    // complete record with nothing after it. In the last case the message already names record 2
    // but keeps the offset 2 of the record before, as no new length was read.
    const Case cases[] = {
        {"", "read error (record 1, offset 0): FU_Next_Record: couldn't read record length.\n"},
        {"ab", "read error (record 1, offset 0): FU_Next_Record: couldn't read record length.\n"},
        {le32(4) + "ab", "read error (record 1, offset 2): flush_record failed.\n"},
        {le32(2) + "ab",
         "read error (record 1, offset 2): flush_record: couldn't read end of record marker.\n"},
        {record("ab"),
         "read error (record 2, offset 2): FU_Next_Record: couldn't read record length.\n"},
    };
    for (const Case &c : cases) {
        Reader_Input in;
        in.open_text(c.bytes);
        std::string err = captured([&] {
            // The first two inputs fail here, with their message already captured; the other three
            // begin a record and fail while moving on to the next.
            if (in.FU_Next_Record() == 0) return;
            EXPECT_EQ(in.FU_Next_Record(), 0);
        });
        EXPECT_EQ(err, c.message);
    }
}

TEST(Records, NegativeLengthHoldsNothing) {
    Reader_Input in;
    in.open_text(le32(-8) + le32(-8));
    // The length is returned as it stands, so a caller that tests only for 0 goes on into a record
    // from which nothing can be read.
    EXPECT_EQ(in.FU_Next_Record(), -8);
    std::string err = captured([&] { EXPECT_EQ(in.FU_Read_Int(), 0); });
    EXPECT_EQ(err,
              "read error (record 1, offset 0): FU_Read_Int: not enough data left in record.\n");
    // There is no payload to skip and the trailing length matches, so the flush succeeds.
    EXPECT_EQ(in.flush_record(), 1);
}

TEST(Records, FromAFile) {
    gp_test::Scratch s;
    std::string big(3 * 1024 * 1024, 'z');
    gp_test::write_file(s.file("rec.bin"), record(big) + record(le32(77)));
    Reader_Input in;
    ASSERT_TRUE(in.open(s.file("rec.bin")));
    EXPECT_EQ(in.FU_Next_Record(), static_cast<int>(big.size()));
    // None of the first payload has been read, so this call skips all three megabytes before it
    // checks the trailing length and begins the second record.
    EXPECT_EQ(in.FU_Next_Record(), 4);
    EXPECT_EQ(in.FU_Read_Int(), 77);
}

} // namespace

namespace {

// Random bytes through every line and field helper in random order: nothing
// reads beyond the line, the cursor stays inside it, and the results are
// consistent with the text.
TEST(Input_Robustness, RandomLinesAndHelpers) {
    Random_Numbers next{777};
    const char alphabet[] = "0123456789+-.,eEdD \t\r\nNRLOCxyz\v\f";
    std::string text;
    for (int k = 0; k < 200000; ++k) {
        // The alphabet has 32 characters without its terminator, so 8 values of r in 40 give an
        // arbitrary byte instead, NUL among them. A line end comes about once in 40 characters,
        // some 5000 times in this text, well over the 1000 lines asked for at the end.
        unsigned r = next() % 40;
        text += r < sizeof alphabet - 1 ? alphabet[r] : static_cast<char>(next() & 0xff);
    }
    Reader_Input in;
    in.open_text(text);
    std::string s;
    int lines = 0;
    while (in.read_line()) {
        ++lines;
        ASSERT_LE(in.line_length(), 255);
        for (int step = 0; step < 12; ++step) {
            // From -20 to 279: negative, zero and wider than any piece.
            int width = static_cast<int>(next() % 300) - 20;
            switch (next() % 12) {
            case 0:
                in.read_field(width, s);
                EXPECT_EQ(s.find('\n'), std::string::npos);
                break;
            case 1:
                in.copy_field(width, s);
                break;
            case 2:
                in.read_field_int(width);
                break;
            case 3:
                in.read_field_real(width);
                break;
            case 4:
                in.read_comma_token(s);
                EXPECT_EQ(s.find(','), std::string::npos);
                break;
            case 5:
                in.peek_comma_token(s);
                break;
            case 6:
                in.read_comma_int();
                break;
            case 7:
                in.read_comma_real();
                break;
            case 8:
                in.read_word(s);
                // is_blank is also true of an empty text, which is a valid result at the end of a
                // line, so only a word made of blanks alone is refused.
                EXPECT_EQ(is_blank(s) && !s.empty(), false);
                break;
            case 9:
                in.peek_word(s);
                break;
            case 10:
                in.read_word_int();
                break;
            default:
                in.read_word_real();
                break;
            }
            // Checked after each helper, as the next one starts from this cursor.
            ASSERT_GE(in.cursor(), 0);
            ASSERT_LE(in.cursor(), in.line_length());
        }
    }
    EXPECT_GT(lines, 1000);
    // The call that finds the end of the input advances the counter too, so it ends one above the
    // number of lines read.
    EXPECT_EQ(in.line_number(), lines + 1);
}

} // namespace
