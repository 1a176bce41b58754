// Outputs that are not plain names: symbolic links, dangling ones included,
// and named pipes, which wait for a reader as long as an input pipe waits
// for a writer.
#include "converters/fileio/input_open.h"
#include "converters/fileio/output_file.h"

#include "converters/fileio/tests/file_text.h"
#include "converters/fileio/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fileio::test::names_in;
using fileio::test::read_file;

// lstat looks at the link itself; stat would follow it, and would fail on a dangling one.
bool is_link(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Links made in the folder "links" (link name, link text, where "@" stands
// for the scratch folder), the link written through, and the file that must
// be made in the folder "real" (none when the open must fail with `error`).
struct Link_Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links;
    const char *written;
    // An empty string marks a case whose open must fail; error is compared in those cases alone.
    const char *made;
    int error;
};

void PrintTo(const Link_Case &c, std::ostream *os) {
    *os << c.name;
}

class Output_Links : public ::testing::TestWithParam<Link_Case> {
  protected:
    fileio::test::Scratch_Folder scratch;
    // Initialized from scratch, so it must stay declared after it.
    std::string dir = scratch.path();
};

TEST_P(Output_Links, a_dangling_link_makes_the_file_where_it_points) {
    const Link_Case &c = GetParam();
    fs::create_directory(dir + "/links");
    fs::create_directory(dir + "/real");
    std::string link_names;
    // The expected listing grows in the order the case gives its links, so a case must list them
    // in the order names_in returns them.
    for (const auto &[name, text] : c.links) {
        // "@/real/out.cas" becomes the scratch path plus "/real/out.cas"; other text goes into the
        // link unchanged and is resolved from the folder "links".
        const std::string full_text = text[0] == '@' ? dir + text.substr(1) : text;
        ASSERT_EQ(symlink(full_text.c_str(), (dir + "/links/" + name).c_str()), 0);
        link_names += name + " ";
    }
    fileio::Output_File out;
    const bool opened = out.open(dir + "/links/" + c.written);
    // This runs even after a failed open, so the failing cases also check that error() still
    // reports the open's error afterwards.
    out.put("new");
    const bool committed = opened && out.commit();
    if (*c.made == '\0') {
        EXPECT_FALSE(opened);
        EXPECT_EQ(out.error(), c.error);
        EXPECT_EQ(names_in(dir + "/real"), "");
    } else {
        EXPECT_TRUE(committed) << std::strerror(out.error());
        EXPECT_EQ(read_file(dir + "/real/" + c.made), "new");
        // A single name here also shows that no temporary file is left in the folder the link
        // leads to.
        EXPECT_EQ(names_in(dir + "/real"), std::string(c.made) + " ");
    }
    // The links stay links, and nothing else is made beside them.
    EXPECT_EQ(names_in(dir + "/links"), link_names);
    for (const auto &link : c.links)
        EXPECT_TRUE(is_link(dir + "/links/" + link.first)) << link.first;
    EXPECT_EQ(names_in(dir), "links real ");
}

// In "chain", first.cas leads to second.cas in the same folder, whose text "../real/end.cas" then
// leads to real/end.cas, so both links must be followed before the file is made. In "loop" the two
// links name each other and no file is ever reached, hence ELOOP.
INSTANTIATE_TEST_SUITE_P(
    kinds, Output_Links,
    ::testing::Values(
        Link_Case{"absolute", {{"out.cas", "@/real/out.cas"}}, "out.cas", "out.cas", 0},
        Link_Case{"relative", {{"out.cas", "../real/made.cas"}}, "out.cas", "made.cas", 0},
        Link_Case{"chain",
                  {{"first.cas", "second.cas"}, {"second.cas", "../real/end.cas"}},
                  "first.cas",
                  "end.cas",
                  0},
        Link_Case{"into_a_missing_folder", {{"out.cas", "../none/out.cas"}}, "out.cas", "", ENOENT},
        Link_Case{"loop", {{"a.cas", "b.cas"}, {"b.cas", "a.cas"}}, "a.cas", "", ELOOP}),
    [](const ::testing::TestParamInfo<Link_Case> &info) { return std::string(info.param.name); });

class Output_Pipe : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string fifo = scratch.path() + "/out.cas";
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a path that is
    // not a pipe.
    void SetUp() override { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); }
};

TEST_F(Output_Pipe, without_a_reader_fails_to_open_after_the_wait) {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the measured wait right even if the system time is changed meanwhile.
    const Clock::time_point start = Clock::now();
    fileio::Output_File out;
    EXPECT_FALSE(out.open(fifo));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(out.error(), ENXIO);
    // The lower bound allows 50 ms for timer rounding, the upper one 3 seconds for a busy machine.
    EXPECT_GE(waited, fileio::READER_WAIT_MS - 50);
    EXPECT_LT(waited, fileio::READER_WAIT_MS + 3000);
    EXPECT_EQ(names_in(scratch.path()), "out.cas ");
}

TEST_F(Output_Pipe, a_reader_that_comes_during_the_wait_gets_everything) {
    std::string received;
    std::thread reader([&] {
        // The delay lets the open begin before there is a reader; it must stay below
        // READER_WAIT_MS, or the open would give up first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        received = read_file(fifo);
    });
    fileio::Output_File out;
    const bool opened = out.open(fifo);
    if (opened) {
        // More than the 65536 bytes a Linux pipe holds by default, so the writing has to carry on
        // while the reader drains it.
        out.put(std::string(200000, 'x'));
        out.put("end\n");
    }
    const bool committed = opened && out.commit();
    // On Linux, O_RDWR opens a pipe without waiting for the other end. It serves as the writer the
    // blocked reader needs, and closing it at once gives that reader end of file, so join can
    // return.
    if (!opened) ::close(::open(fifo.c_str(), O_RDWR | O_CLOEXEC)); // lets the reader end
    reader.join();
    // Fatal checks come after the join: returning earlier would destroy a joinable thread, which
    // ends the whole test program.
    ASSERT_TRUE(opened) << std::strerror(out.error());
    EXPECT_TRUE(committed);
    EXPECT_EQ(received, std::string(200000, 'x') + "end\n");
    EXPECT_EQ(names_in(scratch.path()), "out.cas ");
}

} // namespace
