// The input stream: plain files and streams read as they are (a stream's
// first bytes included), gzip-compressed ones expanded, from files and
// pipes; damaged compressed input found, never passed off as a whole one.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "converters/fileio/input_open.h"
#include "converters/fileio/input_stream.h"
#include "converters/fileio/tests/gzip_fixture.h"
#include "converters/fileio/tests/scratch_folder.h"

namespace {

using fileio::Input_Stream;
using fileio::test::cut_in_half;
using fileio::test::Fed_Fifo;
using fileio::test::gzip_member;
using fileio::test::gzip_members;
using fileio::test::Scratch_Folder;
using fileio::test::with_wrong_check_sum;

// Text that compresses as meshes do: numbered lines of numbers.
std::string mesh_text(std::size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n)
        text += "N," + std::to_string(n) + "," + std::to_string(n * 0.25) + ",0," +
                std::to_string(n % 97) + "\n";
    text.resize(bytes);
    return text;
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What reading to the end gave: the bytes, and how it ended (0 at a plain
// end, else the errno of the failed read) with the stream's damage text.
struct Read_Result {
    std::string bytes;
    int error = 0;
    std::string damage;
};

Read_Result read_all(Input_Stream &in, std::size_t chunk = 100000) {
    Read_Result r;
    std::vector<char> buffer(chunk);
    for (;;) {
        const ssize_t n = in.read(buffer.data(), buffer.size());
        if (n < 0) r.error = errno;
        if (n <= 0) break;
        r.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    r.damage = in.damage();
    return r;
}

// Opens path as a regular file, or through a named pipe fed with its bytes.
enum class Source { file, pipe };

const char *source_name(Source s) {
    return s == Source::file ? "file" : "pipe";
}

// Reads the given bytes from a file or a pipe to the end.
Read_Result read_through(Source source, const std::string &bytes, bool *compressed = nullptr) {
    Scratch_Folder dir;
    const std::string path = dir.path() + "/input";
    std::unique_ptr<Fed_Fifo> fifo;
    if (source == Source::file)
        write_file(path, bytes);
    else
        fifo = std::make_unique<Fed_Fifo>(path, bytes);
    // The stream goes before the pipe's writer, which a reader that stopped
    // early leaves waiting until then.
    Input_Stream in;
    in.open(::open(path.c_str(), O_RDONLY), true);
    const Read_Result r = read_all(in);
    if (compressed) *compressed = in.compressed();
    return r;
}

// ---- plain input ----

// The bytes of a case, or, when bytes is null, size bytes of mesh text.
struct Plain_Case {
    const char *name;
    const char *bytes;
    std::size_t size;
    std::string input() const { return bytes ? std::string(bytes, size) : mesh_text(size); }
};

void PrintTo(const Plain_Case &c, std::ostream *os) {
    *os << c.name;
}

class Plain_Input : public ::testing::TestWithParam<std::tuple<Plain_Case, Source>> {};

TEST_P(Plain_Input, ReadsAsItIsWithItsFirstBytes) {
    const auto &[c, source] = GetParam();
    bool compressed = true;
    const std::string input = c.input();
    const Read_Result r = read_through(source, input, &compressed);
    EXPECT_FALSE(compressed);
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.bytes == input) << r.bytes.size() << " bytes of " << input.size();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Plain_Input,
    ::testing::Combine(::testing::Values(Plain_Case{"empty", "", 0}, Plain_Case{"one_byte", "x", 1},
                                         Plain_Case{"magic_alone", "\x1f\x8b", 2},
                                         Plain_Case{"magic_other_method", "\x1f\x8b\x07rest", 7},
                                         Plain_Case{"text", nullptr, 300000}),
                       ::testing::Values(Source::file, Source::pipe)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               source_name(std::get<1>(info.param));
    });

TEST(Plain_Input_File, StartsAtTheDescriptorsOffsetAndPeeksWithoutTakingBytes) {
    Scratch_Folder dir;
    const std::string path = dir.path() + "/f";
    write_file(path, "skip:kept bytes");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    Input_Stream in;
    in.open(fd, true);
    EXPECT_EQ(in.plain_file(), fd);
    char first[4];
    ASSERT_EQ(in.peek(first, 4), 4u);
    EXPECT_EQ(std::string(first, 4), "kept");
    EXPECT_EQ(read_all(in).bytes, "kept bytes");
    EXPECT_TRUE(in.rewind());
    EXPECT_EQ(read_all(in).bytes, "kept bytes");
    EXPECT_EQ(in.expanded_size(), -1);
}

// Opening a stream does not wait for its first bytes (a converter opens
// its output only after its input): they are looked at when first read.
TEST(Plain_Input_Pipe, OpensWithoutWaitingForTheWriter) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        for (int k = 0; k < 200 && !opened; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(opened) << "the open waited for the writer";
        EXPECT_EQ(::write(ends[1], "late", 4), 4);
        ::close(ends[1]);
    });
    Input_Stream in;
    in.open(ends[0], true);
    opened = true;
    EXPECT_EQ(read_all(in).bytes, "late");
    writer.join();
}

// ---- compressed input ----

struct Compressed_Case {
    const char *name;
    std::size_t plain_bytes;
    int members;
    int level;
};

void PrintTo(const Compressed_Case &c, std::ostream *os) {
    *os << c.name;
}

class Compressed_Input : public ::testing::TestWithParam<std::tuple<Compressed_Case, Source>> {};

TEST_P(Compressed_Input, ReadsAsThePlainBytes) {
    SKIP_WITHOUT_ZLIB();
    const auto &[c, source] = GetParam();
    const std::string plain = mesh_text(c.plain_bytes);
    const std::string packed =
        c.members == 1 ? gzip_member(plain, c.level) : gzip_members(plain, c.members);
    bool compressed = false;
    const Read_Result r = read_through(source, packed, &compressed);
    EXPECT_TRUE(compressed);
    EXPECT_EQ(r.error, 0) << r.damage;
    EXPECT_EQ(r.damage, "");
    EXPECT_TRUE(r.bytes == plain) << r.bytes.size() << " bytes of " << plain.size();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Compressed_Input,
    ::testing::Combine(::testing::Values(Compressed_Case{"empty", 0, 1, 6},
                                         Compressed_Case{"small", 1000, 1, 6},
                                         Compressed_Case{"stored", 70000, 1, 0},
                                         // More than the ring holds, so it goes round.
                                         Compressed_Case{"beyond_the_ring", 20 << 20, 1, 1},
                                         Compressed_Case{"three_members", 3 << 20, 3, 6},
                                         Compressed_Case{"members_in_one_block", 5000, 7, 6}),
                       ::testing::Values(Source::file, Source::pipe)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               source_name(std::get<1>(info.param));
    });

// ---- damaged compressed input ----

struct Damage_Case {
    const char *name;
    std::string (*damage)(std::string packed);
    const char *reason;
};

void PrintTo(const Damage_Case &c, std::ostream *os) {
    *os << c.name;
}

std::string cut_to(std::string packed, std::size_t keep) {
    packed.resize(keep);
    return packed;
}

const Damage_Case damage_cases[] = {
    {"header_only", [](std::string p) { return cut_to(p, 10); },
     "unexpected end of the compressed data"},
    {"cut_in_the_data", cut_in_half, "unexpected end of the compressed data"},
    {"cut_in_the_trailer", [](std::string p) { return cut_to(p, p.size() - 3); },
     "unexpected end of the compressed data"},
    {"wrong_check_sum", with_wrong_check_sum, "incorrect data check"},
    {"wrong_length",
     [](std::string p) {
         p[p.size() - 1] ^= 0x01;
         return p;
     },
     "incorrect length check"},
    {"bad_block_type",
     [](std::string p) {
         p[10] = 0x07; // a final block of the reserved type 3
         return p;
     },
     "invalid block type"},
    {"bytes_after_the_data", [](std::string p) { return p + "trailing junk"; },
     "unexpected bytes after the compressed data"},
    {"one_byte_after_the_data", [](std::string p) { return p + "\n"; },
     "unexpected bytes after the compressed data"},
    {"second_member_cut", [](std::string p) { return p + cut_in_half(p); },
     "unexpected end of the compressed data"},
};

class Damaged_Input : public ::testing::TestWithParam<std::tuple<Damage_Case, Source>> {};

TEST_P(Damaged_Input, FailsWithTheReasonAfterNoMoreThanThePlainBytes) {
    SKIP_WITHOUT_ZLIB();
    const auto &[c, source] = GetParam();
    const std::string plain = mesh_text(2 << 20);
    const Read_Result r = read_through(source, c.damage(gzip_member(plain)));
    EXPECT_EQ(r.error, EIO);
    EXPECT_EQ(r.damage, c.reason);
    // What came before the damage is the plain text's start, never more.
    EXPECT_LE(r.bytes.size(), 2 * plain.size());
    EXPECT_TRUE(plain.compare(0, std::min(r.bytes.size(), plain.size()), r.bytes, 0,
                              std::min(r.bytes.size(), plain.size())) == 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Damaged_Input,
                         ::testing::Combine(::testing::ValuesIn(damage_cases),
                                            ::testing::Values(Source::file, Source::pipe)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    source_name(std::get<1>(info.param));
                         });

// A reader that stops before the end still learns of damage after it.
TEST(Damaged_Input_Rest, CheckRestFindsDamageBeyondWhereTheReaderStopped) {
    SKIP_WITHOUT_ZLIB();
    Scratch_Folder dir;
    const std::string plain = mesh_text(3 << 20);
    const std::string sound = gzip_member(plain);
    const std::string damaged = with_wrong_check_sum(sound);
    const struct {
        std::string packed;
        bool sound;
    } inputs[] = {{sound, true}, {damaged, false}};
    for (const auto &input : inputs) {
        const std::string path = dir.path() + "/in.gz";
        write_file(path, input.packed);
        Input_Stream in;
        in.open(::open(path.c_str(), O_RDONLY), true);
        char first[100];
        ASSERT_EQ(in.read(first, sizeof first), 100);
        EXPECT_EQ(std::string(first, 100), plain.substr(0, 100));
        EXPECT_EQ(in.check_rest(), input.sound);
        EXPECT_EQ(in.damage(), input.sound ? "" : "incorrect data check");
    }
}

TEST(Compressed_Input_File, RewindsAndMeasuresItsExpandedSize) {
    SKIP_WITHOUT_ZLIB();
    Scratch_Folder dir;
    const std::string plain = mesh_text(12 << 20);
    const std::string path = dir.path() + "/in.gz";
    write_file(path, gzip_members(plain, 2));
    Input_Stream in;
    in.open(::open(path.c_str(), O_RDONLY), true);
    EXPECT_EQ(in.plain_file(), -1);
    std::vector<char> part(5 << 20);
    ASSERT_GT(in.read(part.data(), part.size()), 0);
    EXPECT_EQ(in.expanded_size(), static_cast<std::int64_t>(plain.size()));
    ASSERT_TRUE(in.rewind());
    EXPECT_TRUE(read_all(in).bytes == plain);

    // A damaged file has no size.
    write_file(path, cut_to(gzip_member(plain), 1000));
    Input_Stream cut;
    cut.open(::open(path.c_str(), O_RDONLY), true);
    EXPECT_EQ(cut.expanded_size(), -1);
}

TEST(Compressed_Input_Pipe, CannotRewindButPeeksTheExpandedBytes) {
    SKIP_WITHOUT_ZLIB();
    Scratch_Folder dir;
    const std::string path = dir.path() + "/fifo";
    const Fed_Fifo fifo(path, gzip_member("#!korvel.1 and more"));
    Input_Stream in;
    in.open(::open(path.c_str(), O_RDONLY), true);
    char first[4];
    ASSERT_EQ(in.peek(first, 4), 4u);
    EXPECT_EQ(std::string(first, 4), "#!ko");
    EXPECT_EQ(read_all(in).bytes, "#!korvel.1 and more");
    EXPECT_FALSE(in.rewind());
    EXPECT_EQ(in.expanded_size(), -1);
}

// Peak resident memory of the process, in bytes.
std::int64_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// Input that expands far beyond the ring is read within the ring: the peak
// memory grows by a small part of what it expands to.
TEST(Compressed_Input_Memory, ExpandsWithoutBoundWithinTheRing) {
    SKIP_WITHOUT_ZLIB();
    constexpr std::size_t EXPANDED = 256u << 20;
    std::string packed;
    {
        const std::string zeros(16u << 20, '\0');
        const std::string member = gzip_member(zeros, 9);
        for (std::size_t k = 0; k < EXPANDED / zeros.size(); ++k)
            packed += member;
    }
    Scratch_Folder dir;
    const std::string path = dir.path() + "/bomb.gz";
    write_file(path, packed);
    const std::int64_t before = peak_resident_bytes();
    Input_Stream in;
    in.open(::open(path.c_str(), O_RDONLY), true);
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (ssize_t n; (n = in.read(buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::uint64_t>(n);
    EXPECT_EQ(total, EXPANDED);
    ASSERT_GT(before, 0);
    EXPECT_LT(peak_resident_bytes() - before, std::int64_t(48) << 20);
}

// The size the progress line is given: a plain file's bytes; unknown for a
// compressed file (its reader counts what it expands to), a pipe and a
// folder. Looking at a descriptor leaves its offset where it was.
TEST(Plain_Input_Size, IsThePlainFilesSizeOnly) {
    Scratch_Folder dir;
    const std::string plain = dir.path() + "/plain", packed = dir.path() + "/packed.gz";
    write_file(plain, mesh_text(5000));
    write_file(packed, gzip_member(mesh_text(5000)));
    const std::int64_t packed_size =
        fileio::reads_compressed_input()
            ? -1
            : static_cast<std::int64_t>(gzip_member(mesh_text(5000)).size());
    EXPECT_EQ(fileio::plain_input_size(plain.c_str()), 5000);
    EXPECT_EQ(fileio::plain_input_size(packed.c_str()), packed_size);
    EXPECT_EQ(fileio::plain_input_size(dir.path().c_str()), -1);
    EXPECT_EQ(fileio::plain_input_size((dir.path() + "/missing").c_str()), -1);
    // A named pipe is not opened: its writer still feeds the reader after.
    {
        const std::string fifo = dir.path() + "/fifo";
        Fed_Fifo fed(fifo, "abc");
        EXPECT_EQ(fileio::plain_input_size(fifo.c_str()), -1);
        Input_Stream in;
        in.open(fileio::open_for_reading(fifo.c_str()), true);
        EXPECT_EQ(read_all(in).bytes, "abc");
    }
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(fileio::plain_input_size(ends[0]), -1);
    ::close(ends[0]);
    ::close(ends[1]);
    for (const std::string &path : {plain, packed}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
        fileio::plain_input_size(fd);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7) << path;
        ::close(fd);
    }
}

} // namespace
