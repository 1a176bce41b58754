// The output file on Windows, with paths as Windows users write them: both
// separators, drive letters, blanks and relative subfolders. The temporary
// file is made in the target's own folder and renamed over the target.
#include "converters/fileio/file_services.h"
#include "converters/fileio/output_file.h"

#include "converters/fileio/tests/file_text.h"
#include "converters/fileio/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fileio::test::names_in;
using fileio::test::read_file;
using fileio::test::write_file;

// Runs the test in a scratch folder as the current folder, holding the
// folder "sub dir" with the file "b.cas" in it ("old contents").
class Windows_Paths : public ::testing::TestWithParam<const char *> {
  protected:
    fileio::test::Scratch_Folder scratch;
    fs::path before = fs::current_path();
    fs::path folder = fs::path(scratch.path()) / "sub dir";
    void SetUp() override {
        fs::create_directories(folder);
        write_file(folder / "b.cas", "old contents");
        fs::current_path(scratch.path());
    }
    void TearDown() override { fs::current_path(before); }
    // The text of a path form: {root} is the scratch folder with
    // backslashes, {drive} its drive ("C:"), {rooted} the scratch folder
    // without its drive.
    std::string path_of(std::string form) const {
        const std::string root = fs::path(scratch.path()).make_preferred().string();
        replace(form, "{root}", root);
        replace(form, "{drive}", root.substr(0, 2));
        replace(form, "{rooted}", root.substr(2));
        return form;
    }
    static void replace(std::string &text, const std::string &token, const std::string &by) {
        for (std::size_t at; (at = text.find(token)) != std::string::npos;)
            text.replace(at, token.size(), by);
    }
};

TEST_P(Windows_Paths, temporary_beside_the_target_then_renamed_over_it) {
    const std::string path = path_of(GetParam());
    fileio::Output_File out;
    ASSERT_TRUE(out.open(path)) << path << ": " << std::strerror(out.error());
    const std::string during = names_in(folder);
    EXPECT_EQ(during.rfind(".b.cas.", 0), 0u) << during;
    EXPECT_NE(during.find(" b.cas "), std::string::npos) << during;
    out.put("new\ncontents\x1a\n");
    ASSERT_TRUE(out.commit()) << std::strerror(out.error());
    EXPECT_EQ(read_file(folder / "b.cas"), "new\ncontents\x1a\n");
    EXPECT_EQ(names_in(folder), "b.cas ");
    EXPECT_EQ(names_in(scratch.path()), "sub dir ");
}

// Relative subfolders, drive letters with both separators, a
// drive-relative name (the current folder of the drive) and a name from the
// root of the current drive.
INSTANTIATE_TEST_SUITE_P(forms, Windows_Paths,
                         ::testing::Values("sub dir\\b.cas", "sub dir/b.cas", ".\\sub dir\\b.cas",
                                           "{root}\\sub dir\\b.cas", "{root}/sub dir/b.cas",
                                           "{drive}sub dir\\b.cas", "{rooted}\\sub dir\\b.cas"));

TEST(Windows_Devices, nul_is_written_directly) {
    fileio::Output_File out;
    ASSERT_TRUE(out.open("NUL"));
    out.put("discarded");
    EXPECT_TRUE(out.commit());
    EXPECT_TRUE(fileio::is_special_file("NUL"));
    EXPECT_TRUE(fileio::is_special_file("nul.cas"));
    EXPECT_FALSE(fileio::is_special_file("null.cas"));
}

TEST(Windows_Devices, a_missing_folder_fails_to_open) {
    fileio::test::Scratch_Folder scratch;
    fileio::Output_File out;
    EXPECT_FALSE(out.open(scratch.path() + "\\no such\\a.cas"));
    EXPECT_EQ(out.error(), ENOENT);
    EXPECT_EQ(names_in(scratch.path()), "");
}

TEST(Windows_Files, two_names_of_one_file_are_the_same_file) {
    fileio::test::Scratch_Folder scratch;
    const fs::path a = fs::path(scratch.path()) / "a.cas", b = fs::path(scratch.path()) / "a.dat";
    write_file(a, "a");
    write_file(b, "b");
    EXPECT_TRUE(fileio::same_regular_file(a.string(), a.string()));
    EXPECT_TRUE(fileio::same_regular_file(a.string(), scratch.path() + "/./A.CAS"));
    EXPECT_FALSE(fileio::same_regular_file(a.string(), b.string()));
    EXPECT_FALSE(fileio::same_regular_file(a.string(), scratch.path() + "\\none.cas"));
}

TEST(Windows_Files, sizes_and_offsets_past_two_gigabytes) {
    fileio::test::Scratch_Folder scratch;
    const std::string path = scratch.path() + "\\large.bin";
    const long long past = (3ll << 30) + 5;
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(past);
        out.put('x');
        ASSERT_TRUE(out.good());
    }
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<long long>(info.st_size), past + 1);
    const int fd = fileio::open_read_only(path.c_str());
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_EQ(fileio::read_at(fd, &byte, 1, past), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(static_cast<long long>(::lseek(fd, 0, SEEK_END)), past + 1);
    ::close(fd);
}

} // namespace
