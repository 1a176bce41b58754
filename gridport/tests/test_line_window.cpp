// Lines parsed in place: the integer scanner that reads eight digits at a
// time against the plain digit-by-digit rule, the walk over the lines of a
// piece that read_line hands out whole, and the window of buffered lines
// with the line count and position it leaves.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "gridport/readers/input.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

// ---- integers ----

// The "%d" rule, one character at a time, clamped to the int range.
const char *plain_scan_int(const char *p, const char *end, int &value) {
    while (p < end && is_white(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // A sign without a digit after it is no number; value is left as the caller set it.
    if (p >= end || *p < '0' || *p > '9') return nullptr;
    // Digits stop being added once v is above 2147483648, so v stays below 21474836490 and cannot
    // overflow. The loop still steps over the remaining digits, so the returned pointer is behind
    // the whole number. The bound is one more than INT_MAX so that -2147483648 is built exactly.
    long long v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    // 2147483648 gives INT_MAX and -2147483649 gives INT_MIN.
    value = static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
    return p;
}

// Both scanners must agree on the value and on where they stop. Both values start at 12345, so a
// scanner that writes to its value while refusing the text is noticed too.
void expect_as_plain(const std::string &text) {
    int fast = 12345, plain = 12345;
    const char *a = scan_int(text.data(), text.data() + text.size(), fast);
    const char *b = plain_scan_int(text.data(), text.data() + text.size(), plain);
    // Offsets are compared rather than pointers, with -1 for a refusal, which no real offset can
    // equal.
    EXPECT_EQ(a ? a - text.data() : -1, b ? b - text.data() : -1) << '"' << text << '"';
    EXPECT_EQ(fast, plain) << '"' << text << '"';
}

TEST(Line_Window_Integers, FixedWidthFieldsReadAsDigitByDigit) {
    // Runs of 7, 8, 12, 16 and 20 digits fall short of, fill and pass a step of eight. '/' and ':'
    // are the characters right before '0' and right after '9', and bytes above 0x7f are no digits
    // either. Texts without a number must be refused by both.
    const char *cases[] = {"         1",
                           "         1         2",
                           "  12345678",
                           "123456789012",
                           "12345678",
                           "1234567",
                           "-2147483648",
                           "-2147483649",
                           "2147483647",
                           "2147483648",
                           "99999999999999999999",
                           "+00000000000000000042",
                           "      -12,5",
                           "\t \r\n 77",
                           "00000000",
                           "0000000012345678",
                           "-",
                           "+x",
                           "",
                           "        ",
                           "12\x80\xff\xfa\xfb 9",
                           "1234567\xfa",
                           "9/:;0123",
                           "12 34 56 78"};
    for (const char *c : cases)
        expect_as_plain(c);
}

TEST(Line_Window_Integers, RandomTextReadsAsDigitByDigit) {
    const char alphabet[] = "0123456789 +-\t\n,./:;\xfa\xff";
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    unsigned state = 7;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. Lengths run from 0 to 23, so empty texts occur as well.
        const int length = static_cast<int>((state >> 16) % 24);
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            // Mostly digits and blanks, as in the fields of a block.
            const unsigned pick = (state >> 16) % 40;
            text += pick < 20 ? static_cast<char>('0' + pick % 10)
                              : (pick < 30 ? ' ' : alphabet[pick % (sizeof alphabet - 1)]);
        }
        expect_as_plain(text);
    }
}

// ---- the walk over a piece's lines ----

std::vector<std::string> walked(const std::string &text, bool &declined) {
    parallel_lines::Line_Walk walk(text.data(), text.data() + text.size());
    std::vector<std::string> lines;
    const char *line = nullptr, *end = nullptr;
    // Each line comes back with its line end included, as the expected lists below show.
    while (walk.next(line, end))
        lines.emplace_back(line, end);
    // Asked after the walk has ended: it tells a stop before a line that must be left to read_line
    // from simply running out of text.
    declined = walk.declined();
    return lines;
}

TEST(Line_Window_Walk, StopsBeforeLinesReadLineCuts) {
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> lines;
        bool declined;
    };
    // With its line end this makes 255 bytes, the longest line still handed out whole; one more
    // 'x' makes 256 and the walk declines.
    const std::string full(254, 'x');
    std::string many_lines; // more than the bytes looked at for NUL at once
    for (int k = 0; k < 3000; ++k)
        many_lines += "b\n";
    // After a declined line the walk does not go on: neither "c\n" after the long line nor "d\n"
    // after the NUL is handed out.
    const Case cases[] = {
        {"plain", "a\nb\n", {"a\n", "b\n"}, false},
        {"last_line_without_end", "a\nb", {"a\n", "b"}, false},
        {"255_bytes_is_one_piece", full + "\nc\n", {full + "\n", "c\n"}, false},
        {"256_bytes_is_two", "a\n" + full + "x\nc\n", {"a\n"}, true},
        {"nul_byte", std::string("a\nb\0c\nd\n", 8), {"a\n"}, true},
        {"nul_at_the_last_line_of_many", many_lines + std::string("c\0\n", 3),
         std::vector<std::string>(3000, "b\n"), true},
    };
    for (const Case &c : cases) {
        bool declined = false;
        EXPECT_EQ(walked(c.text, declined), c.lines) << c.name;
        EXPECT_EQ(declined, c.declined) << c.name;
    }
}

TEST(Line_Window_Walk, NulBeyondTheLinesDoesNotStopThem) {
    std::string text;
    for (int k = 0; k < 400; ++k)
        text += "line " + std::to_string(k) + "\n";
    // The NUL is in the last line only; the 400 lines before it must still come out, and only then
    // does the walk decline.
    text += std::string(1, '\0') + "\n";
    bool declined = false;
    EXPECT_EQ(walked(text, declined).size(), 400u);
    EXPECT_TRUE(declined);
}

// ---- the window ----

TEST(Line_Window_Input, TakenLinesCountAsReadLines) {
    Reader_Input in;
    in.open_text("one\ntwo\nthree\nfour");
    EXPECT_TRUE(in.at_line_start());
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_TRUE(in.at_line_start());
    const std::string_view window = in.line_window(1 << 20);
    // The window starts behind the line already read. The last line has no line end, yet belongs
    // to the window because the input ends there.
    EXPECT_EQ(window, "two\nthree\nfour");
    // Takes the 4 bytes of "two\n" as one line. The caller supplies the line count, so it must
    // match the bytes for later line numbers to be right.
    in.take_lines(4, 1);
    EXPECT_EQ(in.line_number(), 2);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "three\n");
    EXPECT_EQ(in.line_number(), 3);
}

TEST(Line_Window_Input, WindowEndsAtALineEndAndLongLinesAreNotAtALineStart) {
    Reader_Input in;
    in.open_text("ab\ncd\nef\n" + std::string(300, 'z') + "\n");
    // Seven bytes would reach into "ef", so the window is cut back to the 6 bytes of two whole
    // lines. With a limit of 2 not even one line fits, and the window is empty.
    EXPECT_EQ(in.line_window(7), "ab\ncd\n");
    EXPECT_EQ(in.line_window(2), "");
    in.take_lines(9, 3);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_FALSE(in.at_line_start()); // 255 of the 300 characters
    // The remaining 45 characters and the line end; only now does the next read begin a new line.
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_TRUE(in.at_line_start());
    EXPECT_EQ(in.line_window(100), "");
}

TEST(Line_Window_Input, WindowsOfAFileMoveTheBufferAndKeepTheBytes) {
    gp_test::Scratch scratch;
    std::string text;
    // About 1.29 million bytes, more than the megabyte that a first read brings in.
    for (int k = 0; k < 200000; ++k)
        text += std::to_string(k) + "\n";
    gp_test::write_file(scratch.file("lines"), text);
    Reader_Input in;
    ASSERT_TRUE(in.open(scratch.file("lines")));
    std::string seen;
    int lines = 0;
    std::uint64_t stamp = in.buffer_stamp();
    int moves = 0;
    // Sizes go 100, 310, 940 and so on, and the remainder keeps them from 10 to 700009. The
    // longest line has 7 bytes, so even the smallest window holds a whole one and cannot be empty.
    for (std::size_t bytes = 100; seen.size() < text.size(); bytes = bytes * 3 % 700000 + 10) {
        const std::string_view window = in.line_window(bytes);
        if (in.buffer_stamp() != stamp) ++moves;
        stamp = in.buffer_stamp();
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(window.back(), '\n');
        // Half of it taken, up to a line end.
        std::size_t half = window.size() / 2;
        // Moves forward to just behind a line end, as lines are taken whole: in "0\n1\n2\n" half
        // is 3 and becomes 4. The window's last byte is a line end, so the search stops inside it.
        while (half > 0 && window[half - 1] != '\n')
            ++half;
        if (half == 0) half = window.size();
        int count = 0;
        for (std::size_t i = 0; i < half; ++i)
            count += window[i] == '\n';
        // The window is a view, so its bytes are copied before the input moves on.
        seen.append(window.substr(0, half));
        in.take_lines(half, count);
        lines += count;
        EXPECT_EQ(in.line_number(), lines);
        EXPECT_EQ(in.position(), seen.size());
    }
    EXPECT_EQ(seen, text);
    // Makes sure the loop really met a moved buffer; otherwise the comparison of the bytes would
    // prove little.
    EXPECT_GT(moves, 1);
    EXPECT_EQ(in.read_line(), nullptr);
    // read_line gives null at the end as well, so this tells the end of the file from a failed
    // read.
    EXPECT_FALSE(in.read_failed());
}

} // namespace
