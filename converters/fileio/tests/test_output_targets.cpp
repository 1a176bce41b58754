// Outputs that are not plain names: symbolic links, dangling ones included,
// and named pipes, which wait for a reader as long as an input pipe waits
// for a writer.
#include "converters/fileio/input_open.h"
#include "converters/fileio/output_file.h"

#include "converters/fileio/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool is_link(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The names in a folder, sorted, each followed by a blank.
std::string names_in(const std::string &folder) {
    std::vector<std::string> all;
    for (const fs::directory_entry &e : fs::directory_iterator(folder))
        all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    std::string names;
    for (const std::string &n : all)
        names += n + " ";
    return names;
}

class Output_Links : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string dir = scratch.path();
    void SetUp() override {
        fs::create_directory(dir + "/links");
        fs::create_directory(dir + "/real");
    }
    // Writes "new" through the link and commits.
    ::testing::AssertionResult write_through(const std::string &link) {
        fileio::Output_File out;
        if (!out.open(link))
            return ::testing::AssertionFailure() << "open: " << std::strerror(out.error());
        out.put("new");
        if (!out.commit())
            return ::testing::AssertionFailure() << "commit: " << std::strerror(out.error());
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Output_Links, dangling_absolute_link_makes_the_file_it_names) {
    const std::string link = dir + "/links/out.cas", target = dir + "/real/out.cas";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(write_through(link));
    EXPECT_TRUE(is_link(link));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(dir + "/real"), "out.cas ");
    EXPECT_EQ(names_in(dir + "/links"), "out.cas ");
}

TEST_F(Output_Links, dangling_relative_link_is_taken_in_the_link_folder) {
    const std::string link = dir + "/links/out.cas";
    ASSERT_EQ(symlink("../real/made.cas", link.c_str()), 0);
    ASSERT_TRUE(write_through(link));
    EXPECT_TRUE(is_link(link));
    EXPECT_EQ(read_file(dir + "/real/made.cas"), "new");
    EXPECT_EQ(names_in(dir + "/real"), "made.cas ");
}

TEST_F(Output_Links, chain_of_links_ending_dangling) {
    const std::string first = dir + "/links/first.cas";
    ASSERT_EQ(symlink("second.cas", first.c_str()), 0);
    ASSERT_EQ(symlink("../real/end.cas", (dir + "/links/second.cas").c_str()), 0);
    ASSERT_TRUE(write_through(first));
    EXPECT_EQ(read_file(dir + "/real/end.cas"), "new");
    EXPECT_EQ(names_in(dir + "/links"), "first.cas second.cas ");
}

TEST_F(Output_Links, dangling_link_into_a_missing_folder_fails_to_open) {
    const std::string link = dir + "/links/out.cas";
    ASSERT_EQ(symlink("../none/out.cas", link.c_str()), 0);
    fileio::Output_File out;
    EXPECT_FALSE(out.open(link));
    EXPECT_EQ(out.error(), ENOENT);
    EXPECT_FALSE(fs::exists(dir + "/none"));
    EXPECT_EQ(names_in(dir + "/links"), "out.cas ");
}

TEST_F(Output_Links, loop_of_links_fails_to_open) {
    const std::string a = dir + "/links/a.cas", b = dir + "/links/b.cas";
    ASSERT_EQ(symlink("b.cas", a.c_str()), 0);
    ASSERT_EQ(symlink("a.cas", b.c_str()), 0);
    fileio::Output_File out;
    EXPECT_FALSE(out.open(a));
    EXPECT_EQ(out.error(), ELOOP);
    EXPECT_EQ(names_in(dir + "/links"), "a.cas b.cas ");
}

class Output_Pipe : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string fifo = scratch.path() + "/out.cas";
    void SetUp() override { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); }
};

TEST_F(Output_Pipe, without_a_reader_fails_to_open_after_the_wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    fileio::Output_File out;
    EXPECT_FALSE(out.open(fifo));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(out.error(), ENXIO);
    EXPECT_GE(waited, fileio::READER_WAIT_MS - 50);
    EXPECT_LT(waited, fileio::READER_WAIT_MS + 3000);
    EXPECT_EQ(names_in(scratch.path()), "out.cas ");
}

TEST_F(Output_Pipe, a_reader_that_comes_during_the_wait_gets_everything) {
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        received = read_file(fifo);
    });
    fileio::Output_File out;
    const bool opened = out.open(fifo);
    if (opened) {
        out.put(std::string(200000, 'x'));
        out.put("end\n");
    }
    const bool committed = opened && out.commit();
    if (!opened) ::close(::open(fifo.c_str(), O_RDWR | O_CLOEXEC)); // lets the reader end
    reader.join();
    ASSERT_TRUE(opened) << std::strerror(out.error());
    EXPECT_TRUE(committed);
    EXPECT_EQ(received, std::string(200000, 'x') + "end\n");
    EXPECT_EQ(names_in(scratch.path()), "out.cas ");
}

} // namespace
