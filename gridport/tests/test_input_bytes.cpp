// The readers' byte input: raw reads after lines, peeking, the input's size,
// and the rewind to the start (files, given bytes, pipes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "gridport/readers/input.h"
#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

// Raw bytes can follow a line directly: the line takes its own end with it and nothing beyond, so
// binary data after a text header is read from its first byte.
TEST(Bytes, ReadAfterALineStartsAfterItsLineEnd) {
    Reader_Input in;
    in.open_text("solid x\n\x01\x02\x03");
    ASSERT_NE(in.read_line(), nullptr);
    char b[8] = {};
    // Asking for 8 bytes with 3 left gives a short count, and the next call gives 0 at the end of
    // the input.
    EXPECT_EQ(in.read_bytes(b, 8), 3u);
    EXPECT_EQ(std::string(b, 3), "\x01\x02\x03");
    EXPECT_EQ(in.read_bytes(b, 1), 0u);
    // 8 bytes of "solid x\n" and 3 raw ones; the read that found nothing added nothing.
    EXPECT_EQ(in.position(), 11u);
}

TEST(Bytes, ReadAfterALongLineStartsAfterIts255Characters) {
    Reader_Input in;
    in.open_text(std::string(300, 'a') + "b");
    ASSERT_NE(in.read_line(), nullptr);
    // A line without an end in reach is handed out 255 characters at a time, and the position
    // counts only the piece handed out.
    EXPECT_EQ(in.position(), 255u);
    // 255 + 45 = 300 passes the last 'a', so the next byte must be the 'b'.
    EXPECT_EQ(in.skip_bytes(45), 45u);
    EXPECT_EQ(in.peek_byte(), 'b');
}

TEST(Bytes, LineAfterBytesStartsWhereTheyStopped) {
    Reader_Input in;
    in.open_text("abcdef\nnext\n");
    char b[3];
    ASSERT_EQ(in.read_bytes(b, 3), 3u);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "def\n");
    EXPECT_EQ(in.line_number(), 1);
}

TEST(Bytes, PeekTakesNothing) {
    Reader_Input in;
    in.open_text("xyz");
    EXPECT_EQ(in.peek_byte(), 'x');
    char b[8] = {};
    EXPECT_EQ(in.peek_bytes(b, 8), 3u);
    EXPECT_EQ(std::string(b, 3), "xyz");
    EXPECT_EQ(in.read_bytes(b, 2), 2u);
    EXPECT_EQ(in.peek_byte(), 'z');
    // Only 'z' is left after two bytes were read, so a skip of 5 reports the 1 byte it really
    // passed.
    EXPECT_EQ(in.skip_bytes(5), 1u);
    EXPECT_EQ(in.peek_byte(), -1);
    EXPECT_EQ(in.peek_bytes(b, 1), 0u);
}

TEST(Bytes, PeekAcrossTheBufferEndOfAFile) {
    gp_test::Scratch s;
    // The peeked bytes straddle the first megabyte read.
    std::string bytes(1 << 20, 'a');
    // "XY" becomes the last two bytes of the first 1048576, and "Z!" the first two after them. The
    // skip below stops right before the 'X', so one peek needs bytes from both sides.
    bytes.replace(bytes.size() - 2, 2, "XY");
    bytes += "Z!";
    gp_test::write_file(s.file("big"), bytes);
    Reader_Input in;
    ASSERT_TRUE(in.open(s.file("big")));
    ASSERT_EQ(in.skip_bytes(bytes.size() - 4), bytes.size() - 4);
    char b[8] = {};
    EXPECT_EQ(in.peek_bytes(b, 8), 4u);
    EXPECT_EQ(std::string(b, 4), "XYZ!");
    EXPECT_EQ(in.position(), bytes.size() - 4);
    EXPECT_EQ(in.read_bytes(b, 8), 4u);
    EXPECT_EQ(std::string(b, 4), "XYZ!");
}

TEST(Size, KnownForFilesAndGivenBytesUnknownForPipes) {
    gp_test::Scratch s;
    gp_test::write_file(s.file("f"), "12345");
    Reader_Input file;
    ASSERT_TRUE(file.open(s.file("f")));
    EXPECT_EQ(file.size(), 5);
    Reader_Input text;
    text.open_text("abc");
    EXPECT_EQ(text.size(), 3);
    FILE *pipe = ::popen("printf abc", "r");
    ASSERT_NE(pipe, nullptr);
    Reader_Input piped;
    // The pipe is opened again through its descriptor's path. Nothing is read through the FILE
    // itself, so stdio holds back none of the bytes.
    ASSERT_TRUE(piped.open("/dev/fd/" + std::to_string(::fileno(pipe))));
    EXPECT_EQ(piped.size(), Reader_Input::SIZE_UNKNOWN);
    char b[4] = {};
    EXPECT_EQ(piped.read_bytes(b, 4), 3u);
    ::pclose(pipe);
}

TEST(Rewind, FileStartsOverWithCountersAtZero) {
    gp_test::Scratch s;
    std::string bytes = "first\n" + std::string(3 << 20, 'x') + "\nlast\n";
    gp_test::write_file(s.file("f"), bytes);
    Reader_Input in;
    ASSERT_TRUE(in.open(s.file("f")));
    // The last five bytes are "last\n", so the skip ends exactly at the start of that line, more
    // than three megabytes from the beginning.
    ASSERT_EQ(in.skip_bytes(bytes.size() - 5), bytes.size() - 5);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "last\n");
    ASSERT_TRUE(in.rewind());
    EXPECT_EQ(in.position(), 0u);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "first\n");
    EXPECT_EQ(in.line_number(), 1);
}

TEST(Rewind, GivenBytesAndRecordsStartOver) {
    Reader_Input in;
    // The length 12 is given because the text holds NUL bytes, at which a plain literal would end.
    // The value 7 stands between two length words of 4.
    in.open_text(std::string("\x04\0\0\0\x07\0\0\0\x04\0\0\0", 12));
    ASSERT_EQ(in.FU_Next_Record(), 4);
    ASSERT_EQ(in.FU_Read_Int(), 7);
    ASSERT_TRUE(in.rewind());
    // Without this reset the record read next would be counted as the second.
    EXPECT_EQ(in.record_number(), 0);
    ASSERT_EQ(in.FU_Next_Record(), 4);
    EXPECT_EQ(in.FU_Read_Int(), 7);
    EXPECT_EQ(in.record_number(), 1);
}

// A pipe cannot seek: the start is reached again only while it is buffered.
TEST(Rewind, PipeWhileTheStartIsBufferedOnly) {
    FILE *small = ::popen("printf 'solid a\\nend\\n'", "r");
    ASSERT_NE(small, nullptr);
    Reader_Input in;
    ASSERT_TRUE(in.open("/dev/fd/" + std::to_string(::fileno(small))));
    // Reads to the end first: even then the 12 bytes are still buffered, so the rewind succeeds.
    while (in.read_line()) {
    }
    EXPECT_TRUE(in.rewind());
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_STREQ(in.line(), "solid a\n");
    ::pclose(small);

    FILE *large = ::popen("head -c 3000000 /dev/zero", "r");
    ASSERT_NE(large, nullptr);
    Reader_Input big;
    ASSERT_TRUE(big.open("/dev/fd/" + std::to_string(::fileno(large))));
    EXPECT_EQ(big.skip_bytes(2500000), 2500000u);
    EXPECT_FALSE(big.rewind());
    // A refused rewind must leave the input usable where it was: of 3000000 bytes 500000 remain,
    // which the last skip confirms.
    EXPECT_EQ(big.position(), 2500000u);
    EXPECT_EQ(big.skip_bytes(1000000), 500000u);
    ::pclose(large);
}

} // namespace
