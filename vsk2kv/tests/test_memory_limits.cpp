// The program under memory limits: a session too large for the memory ends
// with the program's own message and status 1, never a signal, the old
// outputs kept and no temporary file left; an input that cannot be held in
// memory is refused before the outputs are made; and the outputs are made
// only once the reading is done.
#include "converters/fileio/tests/limited_run.h"
#include "converters/fileio/tests/signalled_run.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace vsk2kv_test;
namespace fs = std::filesystem;

namespace {

using fileio::test::describe;
using fileio::test::hidden_files;
using fileio::test::last_line;
using fileio::test::Limited_Result;
using fileio::test::megabyte;
using fileio::test::run_limited;

std::string limited_program() {
    return fileio::test::limited_program(bin_dir(), "vsk2kv");
}

// A field file for a session of `elements` three-dimensional elements: one
// dump of n x n x n points per element with velocity and pressure.
std::string field_text(int elements, int n) {
    std::string header = format("%6d %2d %2d %2d %13.6E %6d", elements, n, n, n, 0.5, 7);
    header.resize(36, ' ');
    std::string letters(13, ' ');
    letters[43 - 37] = 'U';
    letters[45 - 37] = 'P';
    std::string text = header + letters + "\n";
    for (int k = 0; k < (elements - 1) / 6 + 1; ++k)
        text += "  1.0 2.0 3.0\n";
    const int points = n * n * n;
    for (int e = 0; e < elements; ++e)
        for (int p = 0; p < points; ++p)
            text += format(" %14.7E %14.7E %14.7E %14.7E\n", 0.01 * e, 0.02 * p, -0.5 * e,
                           1.0 + p + 0.001 * e);
    return text;
}

// The names in the folder that are neither the inputs nor the outputs.
std::vector<std::string> strangers(const Temp_Dir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        if (name != "s.rea" && name != "s.fld" && name != "s.cas" && name != "s.dat")
            names.push_back(name);
    }
    return names;
}

// ---------------------------------------------------------------------------
// Address-space limits from 20 MB up: every run ends by itself, with the
// conversion or with a memory message.

TEST(Memory_Limits, EndWithTheConversionOrTheMemoryMessage) {
    Temp_Dir dir;
    const int side = 12;
    write_file(dir / "s.rea", box(3, side, side, side).text());
    write_file(dir / "s.fld", field_text(side * side * side, 3));
    const std::vector<std::string> memory_messages = {
        "Not enough memory to convert session file s.rea",
        "Cannot read session file s.rea: Cannot allocate memory",
        "Cannot read field file s.fld: Cannot allocate memory"};
    fileio::test::expect_conversion_or_memory_message(
        limited_program(), {"s.rea"}, dir.path.string(), {"s.cas", "s.dat"},
        [&](const std::string &err) {
            return std::find(memory_messages.begin(), memory_messages.end(), last_line(err)) !=
                   memory_messages.end();
        });
}

// ---------------------------------------------------------------------------
// Inputs that cannot be held in memory: an endless device, read until it
// passes the memory, and a regular file larger than the memory, refused by
// its size before anything is read.

TEST(Memory_Limits, InputsLargerThanTheMemoryAreRefused) {
    struct Case {
        const char *name;
        const char *session; // "zero" links to /dev/zero, "large" is a sparse file of 4 GB
        const char *field;   // likewise, or "ring" for the real one
        const char *error;
    };
    const Case cases[] = {
        {"endless session", "zero", "ring",
         "Cannot read session file s.rea: Cannot allocate memory\n"},
        {"endless field", "ring", "zero", "Cannot read field file s.fld: Cannot allocate memory\n"},
        {"large session", "large", "ring",
         "Cannot read session file s.rea: Cannot allocate memory\n"},
        {"large field", "ring", "large", "Cannot read field file s.fld: Cannot allocate memory\n"},
    };
    const fs::path data = fs::path(KV_SOURCE_DIR) / "tests" / "data";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (::access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero";
        Temp_Dir dir;
        auto place = [&](const char *kind, const std::string &name, const char *extension) {
            const fs::path path = dir / name;
            if (std::string(kind) == "zero") {
                fs::create_symlink("/dev/zero", path);
            } else if (std::string(kind) == "large") {
                write_file(path, "");
                fs::resize_file(path, 4ull << 30);
            } else {
                fs::copy_file(data / (std::string("ring") + extension), path);
            }
        };
        place(c.session, "s.rea", ".rea");
        place(c.field, "s.fld", ".fld");
        write_file(dir / "s.cas", "old case\n");
        write_file(dir / "s.dat", "old data\n");
        Limited_Result r =
            run_limited(limited_program(), {"s.rea"}, dir.path.string(), {200 * megabyte, 0});
        EXPECT_EQ(r.status, 1) << describe(r);
        EXPECT_EQ(r.err, c.error) << describe(r);
        EXPECT_EQ(read_file(dir / "s.cas"), "old case\n");
        EXPECT_EQ(read_file(dir / "s.dat"), "old data\n");
        EXPECT_TRUE(strangers(dir).empty());
    }
}

// ---------------------------------------------------------------------------
// The outputs are made only once the reading is done: while the program
// waits for the rest of its session, no temporary file exists.

TEST(Memory_Limits, OutputsAreMadeOnlyOnceTheInputsAreRead) {
    Temp_Dir dir;
    const fs::path data = fs::path(KV_SOURCE_DIR) / "tests" / "data";
    const std::string session = read_file(data / "ring.rea");
    fs::copy_file(data / "ring.fld", dir / "s.fld");
    ASSERT_EQ(::mkfifo((dir / "s.rea").c_str(), 0600), 0);
    fileio::test::Signalled_Run run(program(), {"s.rea"}, dir.path.string());
    const int writer = ::open((dir / "s.rea").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::size_t half = session.size() / 2;
    ASSERT_EQ(::write(writer, session.data(), half), static_cast<ssize_t>(half));
    // The program has read the first half by now and waits for the rest.
    ::usleep(300000);
    EXPECT_EQ(hidden_files(dir.path.string()), "");
    ASSERT_EQ(::write(writer, session.data() + half, session.size() - half),
              static_cast<ssize_t>(session.size() - half));
    ::close(writer);
    const int status = run.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(dir / "s.cas"),
              read_file(fs::path(KV_SOURCE_DIR) / "tests" / "golden" / "ring.cas"));
    EXPECT_EQ(read_file(dir / "s.dat"),
              read_file(fs::path(KV_SOURCE_DIR) / "tests" / "golden" / "ring.dat"));
}

} // namespace
